/*
 * Builds the parameters that hosts see, each with its range, default and text conversion. The
 * processor's constructor calls this for a base-class argument, before its own members exist, so
 * nothing here may read them. Values stay in display units, and parameterChanged converts them for
 * the audio code.
 */
#include "plugin/processor/CalmorAudioProcessor.h"

#include "plugin/parameters/ParameterIDs.h"
#include "plugin/parameters/ValueTexts.h"
#include "vlib/processor/MakeLogRange.h"
#include "vlib/processor/SwitchParameter.h"

juce::AudioProcessorValueTreeState::ParameterLayout CalmorAudioProcessor::createParameterLayout()
{
    using FloatAttributes = juce::AudioParameterFloatAttributes;
    using BoolAttributes = juce::AudioParameterBoolAttributes;

    const auto decibels = FloatAttributes()
                              .withStringFromValueFunction (ValueTexts::decibelsToText)
                              .withValueFromStringFunction (ValueTexts::textToDecibels);
    const auto hertz = FloatAttributes()
                           .withStringFromValueFunction (ValueTexts::frequencyToText)
                           .withValueFromStringFunction (ValueTexts::textToFrequency);
    const auto percent = FloatAttributes()
                             .withStringFromValueFunction (ValueTexts::percentToText)
                             .withValueFromStringFunction (ValueTexts::textToPercent);

    const auto frequencyRange = vlib::makeLogRange (BandLimits::minimumFrequency, BandLimits::maximumFrequency, 1.0f);

    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;

    // Both helpers append to the one vector, so the order of the calls below is the order of the
    // layout.
    const auto addFloat = [&parameters] (const juce::String& id, const juce::String& name,
                                         juce::NormalisableRange<float> range, float defaultValue,
                                         const FloatAttributes& attributes) {
        parameters.push_back (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                                           range, defaultValue, attributes));
    };

    const auto addSwitch = [&parameters] (const juce::String& id, const juce::String& name,
                                          const BoolAttributes& attributes = {}) {
        parameters.push_back (std::make_unique<vlib::SwitchParameter> (juce::ParameterID { id, 1 }, name,
                                                                       false, attributes));
    };

    // Skew 1.8 gives the upper levels more travel: the midpoint lies at 0.5^(1/1.8) = 0.68 of the
    // span, about -44.7 dB.
    addFloat (ParameterIDs::threshold, "Threshold", { -140.0f, 0.0f, 0.1f, 1.8f }, -140.0f, decibels);

    // Groups count from 0 but names from 1: group 0 is "R1", shown as "Range 1".
    for (int group = 0; group < (int) ParameterIDs::ranges.size(); ++group)
        addFloat (ParameterIDs::range (group), "Range " + juce::String (group + 1),
                  { -24.0f, 6.0f, 0.1f, 1.0f }, 0.0f, decibels);

    // Both limits share one range, so the two parameters may cross; the processor keeps its own
    // pair apart by holding back the limit that changed.
    addFloat (ParameterIDs::lowFrequency, "Low Freq", frequencyRange, BandLimits::minimumFrequency, hertz);
    addFloat (ParameterIDs::highFrequency, "High Freq", frequencyRange, BandLimits::maximumFrequency, hertz);
    addSwitch (ParameterIDs::highPass, "HPF Enable");
    addSwitch (ParameterIDs::lowPass, "LPF Enable");
    addSwitch (ParameterIDs::hfBias, "HF Bias");
    // The processor multiplies this by -0.01, so 50 becomes a link target of -0.5.
    addFloat (ParameterIDs::stereoLink, "Stereo Link", { 0.0f, 100.0f, 1.0f, 1.0f }, 0.0f, percent);
    addSwitch (ParameterIDs::bypass, "Bypass", BoolAttributes().withStringFromValueFunction (ValueTexts::bypassToText));

    // The layout takes ownership by moving each pointer out of the vector.
    return { parameters.begin(), parameters.end() };
}
