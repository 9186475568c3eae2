// Stands first in the search path of sources built as where the framework's networking
// is not libcurl: reaching it means such a source still needs libcurl.
#error "libcurl is used where the framework does not use it"
