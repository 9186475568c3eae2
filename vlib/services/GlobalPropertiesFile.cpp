#include "vlib/services/GlobalPropertiesFile.h"

#include "vlib/services/SharedInstance.h"

namespace vlib
{

namespace
{
juce::PropertiesFile::Options makeOptions (juce::InterProcessLock& lock)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsBinary;
    options.millisecondsBeforeSaving = -1;
    options.processLock = &lock;
    return options;
}

juce::File getSettingsBaseFolder()
{
   #if JUCE_MAC
    return juce::File ("~/Music/Audio Music Apps/");
   #elif JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
   #else
    // The framework looks the configuration folder up in user-dirs.dirs only; the
    // variable that users and sandboxes set is the one to honour first.
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    if (juce::File::isAbsolutePath (configHome))
        return juce::File (configHome);

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
   #endif
}
} // namespace

struct GlobalPropertiesFile::SharedInternal
{
    // Declared first: the file saves in its destructor, under this lock.
    juce::InterProcessLock lock { lockName };
    juce::PropertiesFile file { GlobalPropertiesFile::getLocation(), makeOptions (lock) };
};

juce::File GlobalPropertiesFile::getLocation()
{
    return getSettingsBaseFolder().getChildFile ("Varnel Audio/Calmor Primo/properties.bin");
}

GlobalPropertiesFile::GlobalPropertiesFile()
    : shared (getOrCreateSharedInstance<SharedInternal>())
{
}

juce::PropertiesFile& GlobalPropertiesFile::getFile() const noexcept
{
    return shared->file;
}

} // namespace vlib
