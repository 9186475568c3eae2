/*
 * Gives settings tests an isolated place to work and the means to prepare and inspect files there.
 * SettingsFolder redirects the configuration folder through the environment, while PrivateMounts
 * gives the calling thread small file systems that can be filled or made read-only. The remaining
 * functions write, read and recognise binary properties files, or build their bytes directly. Both
 * classes undo their changes in their destructors, so their lifetimes should enclose the code
 * under test.
 */
#include "tests/helpers/SettingsTestSupport.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace services_testing
{

namespace
{
juce::PropertiesFile::Options binaryOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsBinary;
    // A negative delay turns off timed saving, so changes wait for an explicit save.
    options.millisecondsBeforeSaving = -1;
    return options;
}
} // namespace

SettingsFolder::SettingsFolder()
    : previousConfigHome (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}))
{
    setenv ("XDG_CONFIG_HOME", getFolder().getFullPathName().toRawUTF8(), 1);
}

SettingsFolder::~SettingsFolder()
{
    // Runs before the folder member is destroyed, so the variable stops naming the folder before
    // that is deleted.
    setenv ("XDG_CONFIG_HOME", previousConfigHome.toRawUTF8(), 1);
}

juce::File SettingsFolder::getSettingsFile() const
{
    return getFolder().getChildFile ("Varnel Audio/Calmor Primo/properties.bin");
}

// Both descriptors are opened before unshare(), while the old namespace and working folder are
// still the current ones. The namespace belongs to the thread, so the object must be destroyed on
// the thread that made it.
PrivateMounts::PrivateMounts()
    : originalNamespace (::open ("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC)),
      originalWorkingFolder (::open (".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (::unshare (CLONE_NEWNS) != 0)
    {
        fail ("no mount namespace of the test's own");
        return;
    }

    entered = true;

    // Mounts made from now on stay in this namespace instead of spreading to the machine's.
    // In a chroot "/" is no mount of its own (EINVAL), so nothing can be mounted there
    // without reaching the machine's mounts: as little permitted as without the right.
    if (::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    {
        fail ("the mounts cannot be made private");
        // Set here because fail() clears it for EPERM alone, and the chroot case reports EINVAL.
        permitted = false;
    }
}

PrivateMounts::~PrivateMounts()
{
    // Newest first, so a mount inside another goes before the one that holds it.
    for (auto folder = mounted.rbegin(); folder != mounted.rend(); ++folder)
        ::umount2 (folder->getFullPathName().toRawUTF8(), MNT_DETACH);

    // Entering a mount namespace moves to its root folder; the test goes on where it was.
    if (entered && originalNamespace >= 0 && ::setns (originalNamespace, CLONE_NEWNS) == 0 && originalWorkingFolder >= 0)
        juce::ignoreUnused (::fchdir (originalWorkingFolder));

    for (const auto fd : { originalNamespace, originalWorkingFolder })
        if (fd >= 0)
            ::close (fd);
}

bool PrivateMounts::mount (const juce::File& folder, int kilobytes)
{
    // The first problem sticks: after any failure no further mount is tried.
    if (problem.isNotEmpty())
        return false;

    const auto options = "size=" + juce::String (kilobytes) + "k,mode=0755";
    if (::mount ("calmor-test", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV, options.toRawUTF8()) != 0)
        return fail ("cannot mount a file system over " + folder.getFullPathName());

    mounted.push_back (folder);
    return true;
}

bool PrivateMounts::makeReadOnly (const juce::File& folder)
{
    // The remount replaces the flags of the mount, so those given in mount() are repeated to keep
    // them.
    if (::mount (nullptr, folder.getFullPathName().toRawUTF8(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) != 0)
        return fail ("cannot make " + folder.getFullPathName() + " read-only");

    return true;
}

// Reads errno, so call it right after the failing call. It returns false for callers to pass on.
bool PrivateMounts::fail (const juce::String& what)
{
    if (errno == EPERM)
        permitted = false;

    problem = what + ": " + juce::String (std::strerror (errno));
    return false;
}

bool fillFileSystem (const juce::File& folder, int bytesLeft)
{
    const auto fd = ::open (folder.getChildFile ("filler").getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;

    // Big blocks, then single bytes up to the last one that fits.
    char block[4096] = {};
    for (const auto size : { sizeof (block), (size_t) 1 })
        while (::write (fd, block, size) > 0)
        {
        }

    // errno still comes from the write that ended the loop, so it is read before the calls below
    // can change it.
    const auto full = errno == ENOSPC;
    const auto size = ::lseek (fd, 0, SEEK_END);
    // Cutting the end off gives the space back: a filler of 65536 bytes with bytesLeft 4096
    // shrinks to 61440. One shorter than bytesLeft is emptied, and the result is false.
    const auto freed = ::ftruncate (fd, juce::jmax ((off_t) 0, size - bytesLeft)) == 0;
    ::close (fd);
    return full && freed && size >= bytesLeft;
}

void writeSettings (const juce::File& file, const Settings& values)
{
    // An existing file would be loaded first and its old keys saved along with the new ones.
    file.deleteFile();
    juce::PropertiesFile properties (file, binaryOptions());

    for (const auto& [key, value] : values)
        properties.setValue (key, value);

    properties.save();
}

Settings readSettings (const juce::File& file)
{
    // The check accepts the unpacked format alone, so a packed file from makeBinaryProperties()
    // also reads as empty.
    if (! isBinaryPropertiesFile (file))
        return {};

    juce::PropertiesFile properties (file, binaryOptions());
    const auto& all = properties.getAllProperties();

    Settings values;
    for (int i = 0; i < all.size(); ++i)
        values[all.getAllKeys()[i]] = all.getAllValues()[i];

    return values;
}

bool isBinaryPropertiesFile (const juce::File& file)
{
    juce::FileInputStream stream (file);
    char magic[4] = {};
    return stream.openedOk() && stream.read (magic, 4) == 4 && juce::String (magic, 4) == "PROP";
}

juce::MemoryBlock makeBinaryProperties (const Entries& entries, bool packed)
{
    juce::MemoryOutputStream values;
    // The count covers repeated keys too, since each entry is written as it stands.
    values.writeInt ((int) entries.size());

    for (const auto& [key, value] : entries)
    {
        values.writeString (key);
        values.writeString (value);
    }

    juce::MemoryOutputStream file;
    // makeInt and writeInt both put the low byte first, so the file begins with the letters in the
    // order given.
    file.writeInt ((int) (packed ? juce::ByteOrder::makeInt ('C', 'P', 'R', 'P')
                                 : juce::ByteOrder::makeInt ('P', 'R', 'O', 'P')));

    if (! packed)
    {
        file << values.getMemoryBlock();
        return file.getMemoryBlock();
    }

    {
        // The inner scope matters: destroying the compressor flushes its last bytes into file
        // before they are taken below.
        juce::GZIPCompressorOutputStream zipped (file, 9);
        zipped << values.getMemoryBlock();
    }

    return file.getMemoryBlock();
}

} // namespace services_testing
