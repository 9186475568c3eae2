#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace vlib
{

/** A handle to the one settings file of the process, shared by every instance of the
    plug-in that the user runs.

    The file is loaded when the first handle is made and written when the last one goes,
    both under an inter-process lock; nothing is saved on a timer. Neither waits long for
    the lock, and only a regular file of a sane size is read. A save that cannot be
    written whole leaves the old file as it was. Use it on the message thread.
*/
class GlobalPropertiesFile
{
public:
    GlobalPropertiesFile();

    juce::PropertiesFile& getFile() const noexcept;

    /** Where the settings live for the current user. */
    static juce::File getLocation();

    static constexpr const char* lockName = "Calmor PrimoGlobalPropertiesFile";

    /** The name the inter-process lock is taken under. On Linux it is the full path of a
        file called lockName beside the settings, so the lock is the user's own: the
        framework would otherwise keep it in a temporary folder that every user shares.
    */
    static juce::String getLockName();

    // Another process may hold the lock for as long as it likes: loading and saving wait
    // for it no longer than this. Settings loaded without it stay in memory, never stored.
    static constexpr int lockTimeoutMs = 1000;

    // The plug-in writes a few hundred bytes. A larger file, or one that unpacks to more,
    // is not read but replaced at the next save: the framework's reading time grows with
    // the square of the number of keys, on the message thread.
    static constexpr juce::int64 maximumFileBytes = 16 * 1024;

private:
    struct SharedInternal;
    std::shared_ptr<SharedInternal> shared;
};

} // namespace vlib
