/*
 * Gives tests a concrete processor with stereo input and output and four parameters, whose audio,
 * parameter and editor callbacks do nothing, so what a test observes comes from the base class.
 */
#pragma once

#include "vlib/processor/MyAudioProcessor.h"

namespace services_testing
{

/** A small product on the processor base: a few parameters of each kind, stereo buses,
    no audio processing of its own.
*/
class TestProcessor : public vlib::MyAudioProcessor
{
public:
    TestProcessor()
        : vlib::MyAudioProcessor (makeLayout(),
                                  BusesProperties()
                                      .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                      .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    void prepareAudio (double, int) override {}
    // Declaring this override hides the base's other overloads of the same name, so the
    // using-declaration below brings them back into scope.
    void processAudio (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using vlib::MyAudioProcessor::processAudio;
    void parameterChanged (const juce::String&, float) override {}

    /** Prepares with the given layout, as a host does when it changes the buses. */
    void prepareWith (double sampleRate, const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
    {
        // One input and one output bus, the same count the constructor declares, since JUCE
        // expects a layout to match the processor's buses.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (input);
        layout.outputBuses.add (output);
        // The layout goes first because JUCE changes buses only while unprepared, and preparation
        // should see the new channel counts.
        setBusesLayout (layout);
        prepareToPlay (sampleRate, 512);
    }

private:
    // Static because it runs while the base is still being constructed.
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        // Hosts see normalised values: GAIN's default of 3 in 0 to 10 reads as 0.3.
        return { std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "GAIN", 1 }, "Gain",
                                                              juce::NormalisableRange<float> (0.0f, 10.0f), 3.0f),
                 std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "MIX", 1 }, "Mix",
                                                              juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f),
                 std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "LINK", 1 }, "Link", false),
                 std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "BYPASS", 1 }, "Bypass", false) };
    }
};

} // namespace services_testing
