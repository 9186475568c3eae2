/*
 * Declares the processor that ties the plug-in's parameters to a pair of band limits. The limits
 * live beside the parameters rather than in them, because the ratio rule can make a limit differ
 * from the value its parameter shows. They are therefore saved and restored separately from the
 * parameter values.
 */
#pragma once

#include "vlib/processor/AAXClientExtensions.h"
#include "vlib/processor/MyAudioProcessor.h"

/** The plug-in's processor: its buses, parameters, band limits, state and editor. */
class CalmorAudioProcessor : public vlib::MyAudioProcessor
{
public:
    CalmorAudioProcessor();
    ~CalmorAudioProcessor() override;

    void reset() override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    const vlib::AAXClientExtensions& getAAXClientExtensions() const;

    juce::int32 getAAXPluginIDForMainBusConfig (const juce::AudioChannelSet& mainInputLayout,
                                                const juce::AudioChannelSet& mainOutputLayout,
                                                bool idForAudioSuite) const override;

    void prepareAudio (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using vlib::MyAudioProcessor::processAudio;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    struct AAXExt : public vlib::AAXClientExtensions
    {
        juce::String getPageFileName() const override;
    };

    // The band limits under the factor-10 rule: the high limit is always at least
    // frequencyRatio times the low one.
    AAXExt aaxExtensions;
    // Atomic because the setters write the limits while a host may be saving them from another
    // thread.
    vlib::RelaxedAtomic<float> actualLowFreq { 25.0f };
    vlib::RelaxedAtomic<float> actualHighFreq { juce::jmax (16000.0f, 25.0f * 10.0f) };
    // The high setter multiplies by this and the low setter by its inverse below, so the two
    // constants must change together.
    const float frequencyRatio = 10.0f;
    const float inverseFrequencyRatio = 0.1f;

    // Restored limits are clamped to these bounds: a stored 5 becomes 25 and a stored 20000
    // becomes 16000.
    static constexpr float minimumFrequency = 25.0f;
    static constexpr float maximumFrequency = 16000.0f;

private:
    // Static: the constructor evaluates it before the base exists.
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    void setLowFrequencyLimit (float frequency);
    void setHighFrequencyLimit (float frequency);
    void restoreBandLimits (const juce::ValueTree& state);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CalmorAudioProcessor)
};
