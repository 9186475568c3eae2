#pragma once

#include <juce_events/juce_events.h>

#include "vlib/services/GlobalPropertiesFile.h"
#include "vlib/services/UpdateRequest.h"

#include <atomic>

namespace vlib
{

/** Asks the maker's server, at most every six hours, for the latest version, and tells
    its listeners on the message thread when one newer than the built-in version is known.

    One per process (getInstance), deleted when the framework shuts down; deleting it
    ends a request under way at once, so a host unloading the plug-in never waits for a
    slow server. The time of the last check and the newest version learned are kept in
    the global settings, so a notice shows from the moment an editor opens, before any
    request.

    A footer registers as a change listener; then, when it swaps shouldCheck from true to
    false, it starts delayedStarter with 500 ms, so only the first footer starts the one
    request of the checker's life. It reads getStatus() when it is built and on every
    change message.
*/
class VersionChecker : public juce::DeletedAtShutdown,
                       public juce::Thread,
                       public juce::ChangeBroadcaster
{
public:
    explicit VersionChecker (const juce::URL& updateAddress = getDefaultUpdateAddress());
    ~VersionChecker() override;

    /** The request, on the checker's own thread. */
    void run() override;

    /** Takes a version text from the settings or the server; anything that is not a plain
        version, and the built-in version itself, leave everything as it was.
    */
    void setLatestVersion (const juce::String& text);

    struct Status
    {
        bool updateAvailable = false;
        juce::String latestVersion;
    };

    /** The latest version learned, read as one pair: the request's thread may be writing it. */
    Status getStatus() const;

    /** Whether more than six hours have passed since the check time stored in the settings. */
    static bool isCheckDue (const juce::PropertySet& settings, juce::Time now);

    static void storeCheckTime (juce::PropertySet& settings, juce::Time now);

    /** Compares the dot-separated numbers from the left: true when the first pair that
        differs has the greater number in text. A missing or empty number counts as 0, and
        numbers of any length compare by their value.
    */
    static bool isNewerVersion (const juce::String& text, const juce::String& reference);

    /** A version as the maker writes one: one to maximumVersionNumbers numbers joined by
        single dots, each of one to maximumVersionDigits digits and without a leading zero.
        Nothing else is stored or shown, so the footer's label stays short.
    */
    static bool isPlainVersion (const juce::String& text);

    static constexpr int maximumVersionNumbers = 4;
    static constexpr int maximumVersionDigits = 5;
    static constexpr int maximumVersionLength = maximumVersionNumbers * (maximumVersionDigits + 1) - 1;

    static juce::URL getDefaultUpdateAddress();
    static juce::String getBuiltInVersion();

    static constexpr juce::int64 checkIntervalMs = 6 * 60 * 60 * 1000;

    // The request reads no more of a reply than this; a plain version is far shorter.
    static constexpr int maximumReplyBytes = 256;

    // Bounds the whole request, to a server that accepts but stalls too; deleting the
    // checker abandons a request at once.
    static constexpr int requestTimeoutMs = 10000;

    struct DelayedStarter : public juce::Timer
    {
        explicit DelayedStarter (VersionChecker& checkerToStart) : checker (checkerToStart) {}
        void timerCallback() override;

        VersionChecker& checker;
    };

    std::atomic<bool> shouldCheck { false };
    DelayedStarter delayedStarter { *this };

    JUCE_DECLARE_SINGLETON (VersionChecker, false)

private:
    mutable juce::CriticalSection statusLock;
    juce::String latestVersion;
    bool updateAvailable = false;

    GlobalPropertiesFile properties;

    // The one request of the checker's life; the destructor cancels it.
    UpdateRequest request;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VersionChecker)
};

} // namespace vlib
