#pragma once

#include <juce_events/juce_events.h>

namespace testing_helpers
{

/** Delivers the messages and timer callbacks that fall due within the given time. */
inline void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Runs the message loop until the condition holds or the time runs out; true when it held. */
template <typename Condition>
bool runMessageLoopUntil (Condition&& condition, int timeoutMilliseconds = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        runMessageLoop (5);
    }

    return true;
}

} // namespace testing_helpers
