// Stands first in the search path of sources built as where the framework's networking
// is not libcurl: the dynamic loader's interface is needed only beside libcurl.
#error "dlfcn.h is used where the framework does not use libcurl"
