#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace vlib
{

/** An on/off parameter that holds exactly 0 or 1, whatever normalised value it is sent.

    A host may send any value to a switch; like a parameter of one step it takes the
    nearer end (0.24 is off), so what the host reads back, saves and restores agree. The
    framework's format client does not pass on a change a parameter makes while the host
    is setting it, so when a value had to be rounded the switch tells its listeners (and
    through them the host) its value again, from the message thread.

    The framework's texts, parsing and default stay. Read the value through getValue():
    the base's get() and assignment do not see it.
*/
class SwitchParameter : public juce::AudioParameterBool,
                        private juce::Timer
{
public:
    SwitchParameter (const juce::ParameterID& parameterID, const juce::String& parameterName, bool defaultValue,
                     const juce::AudioParameterBoolAttributes& attributes = {});
    ~SwitchParameter() override;

    float getValue() const override;
    void setValue (float newValue) override;

private:
    void timerCallback() override;

    std::atomic<float> value;
    std::atomic<bool> roundedSinceAnnounced { false };

    static_assert (std::atomic<float>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
                   "a host may set parameters from its audio thread");

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchParameter)
};

} // namespace vlib
