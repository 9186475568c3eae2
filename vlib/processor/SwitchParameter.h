#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vlib
{

/** An on/off parameter that holds exactly 0 or 1, whatever normalised value it is sent.

    A host may send any value to a switch; like a parameter of one step it takes the
    nearer end (0.24 is off, 0.5 is on, a value that is not a number is off), so what the
    host reads back, saves and restores agree. The value lives where the framework's bool
    parameter keeps it, so get(), operator bool, assignment and getValue() all read it.

    The framework's texts, parsing and default stay.
*/
class SwitchParameter : public juce::AudioParameterBool
{
public:
    SwitchParameter (const juce::ParameterID& parameterID, const juce::String& parameterName, bool defaultValue,
                     const juce::AudioParameterBoolAttributes& attributes = {});

private:
    void setValue (float newValue) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchParameter)
};

} // namespace vlib
