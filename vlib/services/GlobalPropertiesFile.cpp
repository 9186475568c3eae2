#include "vlib/services/GlobalPropertiesFile.h"

#include "vlib/services/SharedInstance.h"

#include <filesystem>

namespace vlib
{

namespace
{
// The framework's two binary forms start with these.
constexpr auto binaryMagic = (int) juce::ByteOrder::makeInt ('P', 'R', 'O', 'P');
constexpr auto compressedMagic = (int) juce::ByteOrder::makeInt ('C', 'P', 'R', 'P');

juce::PropertiesFile::Options makeOptions (juce::InterProcessLock* lock)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsBinary;
    options.millisecondsBeforeSaving = -1;
    options.processLock = lock;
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

bool unpacksWithin (juce::InputStream& packed, juce::int64 limit)
{
    juce::GZIPDecompressorInputStream unpacked (packed);
    char buffer[4096];
    juce::int64 total = 0;

    for (int numRead; (numRead = unpacked.read (buffer, (int) sizeof (buffer))) > 0;)
        if ((total += numRead) > limit)
            return false;

    return true;
}

// Whether the framework may read what lies at the settings' place: nothing at all, or
// a regular file (a link to one is fine) of a size the plug-in could have written, that
// neither unpacks to more nor is an XML document with a type declaration, through which
// the framework's XML reader would read other files and expand entities without bound.
bool mayBeRead (const juce::File& file)
{
    std::error_code error;
    const auto status = std::filesystem::status (file.getFullPathName().toStdString(), error);
    if (status.type() == std::filesystem::file_type::not_found)
        return true;

    if (! std::filesystem::is_regular_file (status) || file.getSize() > GlobalPropertiesFile::maximumFileBytes)
        return false;

    // A file that cannot be opened after all: the framework fails as quickly, and starts empty.
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return true;

    juce::MemoryBlock data;
    if (in.readIntoMemoryBlock (data, GlobalPropertiesFile::maximumFileBytes + 1) > (size_t) GlobalPropertiesFile::maximumFileBytes)
        return false;

    juce::MemoryInputStream stream (data, false);
    const auto magic = stream.readInt();

    if (magic == binaryMagic)
        return true;

    if (magic == compressedMagic)
        return unpacksWithin (stream, GlobalPropertiesFile::maximumFileBytes);

    return ! juce::String::createStringFromData (data.getData(), (int) data.getSize()).containsIgnoreCase ("<!DOCTYPE");
}
} // namespace

struct GlobalPropertiesFile::SharedInternal
{
    SharedInternal()
    {
        if (lockedToLoad)
            lock.exit();
    }

    ~SharedInternal()
    {
        // Nothing is stored unless the file was read here, and nothing waits for the lock
        // longer than to load. The framework's own save, in its destructor, would wait for
        // the lock for ever, so it is left nothing to do.
        if (file.needsToBeSaved() && source != juce::File() && lock.enter (lockTimeoutMs))
        {
            file.saveIfNeeded();
            lock.exit();
        }

        file.setNeedsToBeSaved (false);
    }

    juce::InterProcessLock lock { lockName };
    const bool lockedToLoad = lock.enter (lockTimeoutMs);

    // The settings file, when it was free to load and fit to read; otherwise none, and the
    // values live in memory only. The framework takes the lock again while loading from
    // it, which this process already holds.
    const juce::File source = lockedToLoad && mayBeRead (getLocation()) ? getLocation() : juce::File();
    juce::PropertiesFile file { source, makeOptions (source != juce::File() ? &lock : nullptr) };

    JUCE_DECLARE_NON_COPYABLE (SharedInternal)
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
