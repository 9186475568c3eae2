#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace vlib
{

/** One GET of a short text, made on the calling thread, that another thread can abandon
    at any moment, whatever the server or the name lookup is doing.

    Only a 200 answer whose body arrived whole and within the size limit counts; up to
    five redirects are followed.
*/
class UpdateRequest
{
public:
    UpdateRequest (const juce::URL& address, int maximumBodyBytes, int timeoutMs);

    /** The body of a successful answer; empty when there was none, or when cancelled. */
    juce::String perform();

    /** Any thread: ends a perform under way within moments, and makes later ones fail. */
    void cancel();

private:
    const juce::String address;
    const int maximumBodyBytes;
    const int timeoutMs;

    std::atomic<bool> cancelled { false };

    // The request's wait set while perform runs, so cancel can wake it.
    juce::CriticalSection lock;
    void* waitingMulti = nullptr;

    JUCE_DECLARE_NON_COPYABLE (UpdateRequest)
};

} // namespace vlib
