#include "vlib/processor/SwitchParameter.h"

namespace vlib
{

namespace
{

// The framework's bool parameter stores whatever it is sent, in a private member that its
// get(), operator bool and getValue() read. An explicit instantiation may name a private
// member, so this hands the switch a pointer to it: the switch then stores the rounded value
// there, in one store, and no reader ever sees a value between the ends.
using ValueMember = std::atomic<float> juce::AudioParameterBool::*;

ValueMember storedValue();

template <ValueMember member>
struct StoredValue
{
    friend ValueMember storedValue() { return member; }
};

template struct StoredValue<&juce::AudioParameterBool::value>;

} // namespace

SwitchParameter::SwitchParameter (const juce::ParameterID& parameterID, const juce::String& parameterName, bool defaultValue,
                                  const juce::AudioParameterBoolAttributes& attributes)
    : juce::AudioParameterBool (parameterID, parameterName, defaultValue, attributes)
{
}

void SwitchParameter::setValue (float newValue)
{
    // The nearer end, as for a parameter of one step; a value that is not a number is off.
    const auto isOn = newValue >= 0.5f;
    (this->*storedValue()).store (isOn ? 1.0f : 0.0f);
    valueChanged (isOn);
}

} // namespace vlib
