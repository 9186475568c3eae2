#include "vlib/processor/SwitchParameter.h"

namespace vlib
{

SwitchParameter::SwitchParameter (const juce::ParameterID& parameterID, const juce::String& parameterName, bool defaultValue,
                                  const juce::AudioParameterBoolAttributes& attributes)
    : juce::AudioParameterBool (parameterID, parameterName, defaultValue, attributes),
      value (defaultValue ? 1.0f : 0.0f)
{
    // Polls a flag, since setValue may run on the audio thread, where nothing may be
    // posted to the message thread.
    startTimerHz (20);
}

SwitchParameter::~SwitchParameter()
{
    stopTimer();
}

float SwitchParameter::getValue() const
{
    return value.load (std::memory_order_relaxed);
}

void SwitchParameter::setValue (float newValue)
{
    // The nearer end, as for a parameter of one step; a value that is not a number is off.
    const auto rounded = newValue >= 0.5f ? 1.0f : 0.0f;
    value.store (rounded, std::memory_order_relaxed);

    if (rounded != newValue)
        roundedSinceAnnounced.store (true, std::memory_order_relaxed);
}

void SwitchParameter::timerCallback()
{
    if (roundedSinceAnnounced.exchange (false, std::memory_order_relaxed))
        sendValueChangedMessageToListeners (getValue());
}

} // namespace vlib
