#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "tests/helpers/LocalHttpServer.h"
#include "tests/helpers/TemporaryFolder.h"
#include "vlib/services/PersistentGlobalScaleFactor.h"
#include "vlib/services/VersionChecker.h"

#include <map>
#include <vector>

namespace services_testing
{

/** Points the user's configuration folder at a fresh folder for one test, so the global
    settings of that test start from nothing and land where the test can look at them.
*/
class SettingsFolder
{
public:
    SettingsFolder();
    ~SettingsFolder();

    const juce::File& getFolder() const noexcept { return folder.getFolder(); }

    /** The settings file the global properties use, inside this folder. */
    juce::File getSettingsFile() const;

private:
    testing_helpers::TemporaryFolder folder;
    juce::String previousConfigHome;

    JUCE_DECLARE_NON_COPYABLE (SettingsFolder)
};

using Settings = std::map<juce::String, juce::String>;

/** A bound on the time opening or closing the settings takes, in milliseconds. Either
    waits for another process's lock for GlobalPropertiesFile::lockTimeoutMs at most, and
    the rest takes milliseconds, even under a sanitizer on a loaded machine; so the bound
    is far from what the code needs. What it must catch, a wait until a lock holder lets
    go or until a blocked read is released, lasts longer than the bound in these tests.
*/
constexpr juce::uint32 maximumSettingsWaitMs = 15000;

/** Small file systems of a test's own: empty tmpfs mounts seen only by the calling thread
    and the processes it starts, since the thread moves into a mount namespace of its own
    and leaves it again when this goes. Mounting needs the right to (root, as on CI) and a
    root folder that is a mount (not a chroot); without them, isPermitted() is false and
    getProblem() says why.
*/
class PrivateMounts
{
public:
    PrivateMounts();
    ~PrivateMounts();

    /** Mounts an empty file system of the given size over the folder; false on failure. */
    bool mount (const juce::File& folder, int kilobytes);

    /** Makes the file system mounted over the folder read-only; false on failure. */
    bool makeReadOnly (const juce::File& folder);

    bool isPermitted() const noexcept { return permitted; }
    const juce::String& getProblem() const noexcept { return problem; }

private:
    bool fail (const juce::String& what);

    const int originalNamespace;
    const int originalWorkingFolder;
    bool entered = false;
    bool permitted = true;
    juce::String problem;
    std::vector<juce::File> mounted;

    JUCE_DECLARE_NON_COPYABLE (PrivateMounts)
};

/** Fills the file system that holds the folder with a file of its own, up to the given
    number of bytes from full; false when it could not.
*/
bool fillFileSystem (const juce::File& folder, int bytesLeft);

/** Writes the values as a binary properties file, as another run of the plug-in would. */
void writeSettings (const juce::File& file, const Settings& values);

/** The values a binary properties file holds; empty when it is absent or unreadable. */
Settings readSettings (const juce::File& file);

/** True when the file starts with the binary properties format's magic number. */
bool isBinaryPropertiesFile (const juce::File& file);

/** What an opening editor reaches of the settings: the interface scale, then the update
    checker of its footer, which asks no server here.
*/
struct EditorSettings
{
    vlib::PersistentGlobalScaleFactor scale;
    vlib::VersionChecker checker { makeRefusingUrl() };
};

using Entries = std::vector<std::pair<juce::String, juce::String>>;

/** The bytes of a binary properties file, packed or not, made directly: quick however
    many keys it holds, and keys may repeat.
*/
juce::MemoryBlock makeBinaryProperties (const Entries& entries, bool packed = false);

} // namespace services_testing
