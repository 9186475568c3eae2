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

// What a load finds at the settings' place, which decides whether the next save may
// replace it.
enum class Found
{
    nothing,    // no file yet
    settings,   // a regular file the framework may read; one it cannot read starts empty
    damage,     // a regular file refused unread: it starts empty, and a save replaces it
    otherThing, // not a regular file (a FIFO, a device, a folder): never read nor replaced
    lockedOut   // another process held the lock: nothing read, nothing stored
};

// A file the framework may read is a regular file (a link to one is fine) of a size
// the plug-in could have written, that neither unpacks to more nor is an XML document
// with a type declaration, through which the framework's XML reader would read other
// files and expand entities without bound.
Found lookAt (const juce::File& file)
{
    std::error_code error;
    const auto status = std::filesystem::status (file.getFullPathName().toStdString(), error);
    if (status.type() == std::filesystem::file_type::not_found)
        return Found::nothing;

    if (! std::filesystem::is_regular_file (status))
        return Found::otherThing;

    if (file.getSize() > GlobalPropertiesFile::maximumFileBytes)
        return Found::damage;

    // A file that cannot be opened after all: the framework fails as quickly, and starts empty.
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return Found::settings;

    juce::MemoryBlock data;
    if (in.readIntoMemoryBlock (data, GlobalPropertiesFile::maximumFileBytes + 1) > (size_t) GlobalPropertiesFile::maximumFileBytes)
        return Found::damage;

    juce::MemoryInputStream stream (data, false);
    const auto magic = stream.readInt();

    if (magic == binaryMagic)
        return Found::settings;

    if (magic == compressedMagic)
        return unpacksWithin (stream, GlobalPropertiesFile::maximumFileBytes) ? Found::settings : Found::damage;

    const auto text = juce::String::createStringFromData (data.getData(), (int) data.getSize());
    return text.containsIgnoreCase ("<!DOCTYPE") ? Found::damage : Found::settings;
}

// The framework's binary form: its magic number, the number of values, then each key
// and value as text.
juce::MemoryBlock toBinary (const juce::StringPairArray& values)
{
    juce::MemoryOutputStream out;
    out.writeInt (binaryMagic);
    out.writeInt (values.size());

    for (int i = 0; i < values.size(); ++i)
    {
        out.writeString (values.getAllKeys()[i]);
        out.writeString (values.getAllValues()[i]);
    }

    return out.getMemoryBlock();
}

// Writes the data into a new file beside the target and renames it over the target
// only once every byte has reached the disk, so a full or read-only file system leaves
// the old file as it was. The framework's own save loses write errors in its stream's
// buffer and renames the file all the same.
bool replaceWhole (const juce::File& target, const juce::MemoryBlock& data)
{
    const juce::TemporaryFile temporary (target);
    {
        // Unbuffered, so that the write itself tells whether every byte went out; the
        // flush syncs the file and keeps a failure in the stream's status.
        juce::FileOutputStream out (temporary.getFile(), 0);
        if (! out.openedOk() || ! out.write (data.getData(), data.getSize()))
            return false;

        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    return temporary.getFile().getSize() == (juce::int64) data.getSize()
        && temporary.overwriteTargetFileWithTemporary();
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
        if (file.needsToBeSaved() && found != Found::otherThing && found != Found::lockedOut)
            save();

        // The framework's own save, in the file's destructor, would wait for the lock for
        // ever and might rename a file it failed to write over the good one.
        file.setNeedsToBeSaved (false);
    }

    void save()
    {
        const auto target = getLocation();

        // The folder first, as the lock file lives in it; and nothing waits for the lock
        // longer than to load. A save that fails keeps the old file, and this run's values
        // are lost with the object.
        if (target.getParentDirectory().createDirectory().failed() || ! lock.enter (lockTimeoutMs))
            return;

        replaceWhole (target, toBinary (file.getAllProperties()));
        lock.exit();
    }

    juce::InterProcessLock lock { getLockName() };

    // Without the folder there is nothing to read, and taking the lock would create it
    // before any save has something to write.
    const bool hasFolder = getLocation().getParentDirectory().isDirectory();
    const bool lockedToLoad = hasFolder && lock.enter (lockTimeoutMs);
    const Found found = lockedToLoad ? lookAt (getLocation()) : (hasFolder ? Found::lockedOut : Found::nothing);

    // The framework reads the settings file only when it is fit to read; otherwise the
    // values start empty. It takes the lock again while loading, which this process
    // already holds.
    juce::PropertiesFile file { found == Found::settings ? getLocation() : juce::File(),
                                makeOptions (found == Found::settings ? &lock : nullptr) };

    JUCE_DECLARE_NON_COPYABLE (SharedInternal)
};

juce::File GlobalPropertiesFile::getLocation()
{
    return getSettingsBaseFolder().getChildFile ("Varnel Audio/Calmor Primo/properties.bin");
}

juce::String GlobalPropertiesFile::getLockName()
{
#if JUCE_MAC || JUCE_WINDOWS
    return lockName;
#else
    // The framework takes a name that is a full path as the path of its lock file.
    return getLocation().getSiblingFile (lockName).getFullPathName();
#endif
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
