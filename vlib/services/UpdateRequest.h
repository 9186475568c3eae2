#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// Where the framework's own networking is libcurl, the request drives libcurl itself, so
// that a cancel can wake it whatever it waits for; elsewhere it reads the framework's
// stream, which calls only the framework.
#if (JUCE_LINUX || JUCE_BSD) && JUCE_USE_CURL
#define VLIB_UPDATE_REQUEST_USES_CURL 1
#else
#define VLIB_UPDATE_REQUEST_USES_CURL 0
#endif

namespace vlib
{

/** One GET of a short text, made on the calling thread, that another thread can abandon
    at any moment, whatever the server is doing; over libcurl, whatever the name lookup
    is doing too.

    Only a 200 answer whose body arrived whole, within the size limit and the time-out,
    counts; up to five redirects are followed.
*/
class UpdateRequest
{
public:
    UpdateRequest (const juce::URL& address, int maximumBodyBytes, int timeoutMs);

    /** The body of a successful answer; empty when there was none, when it holds a zero
        byte (no text), or when cancelled. */
    juce::String perform();

    /** Any thread: ends a perform under way within moments, and makes later ones fail. */
    void cancel();

private:
    const juce::String address;
    const int maximumBodyBytes;
    const int timeoutMs;

    std::atomic<bool> cancelled { false };

    // What the request waits in while perform runs, so cancel can wake it.
    juce::CriticalSection lock;
#if VLIB_UPDATE_REQUEST_USES_CURL
    void* waitingMulti = nullptr;
#else
    juce::WebInputStream* waitingStream = nullptr;
#endif

    JUCE_DECLARE_NON_COPYABLE (UpdateRequest)
};

} // namespace vlib
