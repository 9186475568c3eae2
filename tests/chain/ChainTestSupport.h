#pragma once

#include "plugin/parameters/ParameterIDs.h"
#include "plugin/processor/CalmorAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace chain_test
{

/** Sets a parameter from its plain value, as a host's automation does. */
inline void setPlain (CalmorAudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto* parameter = processor.parameters.getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

/** Settings under which every stage changes the sound. */
inline void setEveryStageOn (CalmorAudioProcessor& processor)
{
    setPlain (processor, ParameterIDs::threshold, -30.0f);
    for (auto* id : ParameterIDs::ranges)
        setPlain (processor, id, -24.0f);
    setPlain (processor, ParameterIDs::highPass, 1.0f);
    setPlain (processor, ParameterIDs::lowPass, 1.0f);
    setPlain (processor, ParameterIDs::hfBias, 1.0f);
    setPlain (processor, ParameterIDs::stereoLink, 50.0f);
}

/** Sets the main buses to `channels` in and out and prepares, as a host does on activation. */
inline bool prepare (CalmorAudioProcessor& processor, double sampleRate, int blockSize, int channels = 2)
{
    auto layout = processor.getBusesLayout();
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (channels);
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (channels);

    if (! processor.setBusesLayout (layout))
        return false;

    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    return true;
}

inline std::unique_ptr<CalmorAudioProcessor> makePrepared (double sampleRate, int blockSize, int channels = 2)
{
    auto processor = std::make_unique<CalmorAudioProcessor>();
    prepare (*processor, sampleRate, blockSize, channels);
    return processor;
}

inline void process (CalmorAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

/** Processes a long buffer in host blocks of `blockSize` samples. */
inline void processInBlocks (CalmorAudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        processor.processBlock (block, midi);
    }
}

/** White noise of the given RMS level, independent per channel. */
inline juce::AudioBuffer<float> makeNoise (int channels, int samples, float rms, unsigned seed = 1)
{
    std::mt19937 random (seed);
    std::normal_distribution<float> normal (0.0f, rms);
    juce::AudioBuffer<float> buffer (channels, samples);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, normal (random));

    return buffer;
}

/** The band meter record as the editor reads it. */
inline std::vector<float> bandLevels (const CalmorAudioProcessor& processor)
{
    std::vector<float> levels;
    for (const auto& level : processor.core.bandLevels)
        levels.push_back (level.load());
    return levels;
}

inline std::vector<float> bandMinGains (const CalmorAudioProcessor& processor)
{
    std::vector<float> gains;
    for (const auto& gain : processor.core.bandMinGains)
        gains.push_back (gain.load());
    return gains;
}

inline juce::AudioBuffer<float> copyOf (const juce::AudioBuffer<float>& buffer)
{
    juce::AudioBuffer<float> copy;
    copy.makeCopyOf (buffer);
    return copy;
}

/** The largest difference between two buffers over the first `channels` channels. */
inline float maximumDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channels)
{
    float largest = 0.0f;

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));

    return largest;
}

inline bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}

// The chain's stages, for tests that run them by hand.
enum class Stage
{
    bias,
    engine,
    highPass,
    lowPass
};

// One stage of a prepared processor on a packed block, as the chain runs it when the stage
// does not share the unpacking pass.
inline void runStage (CalmorAudioProcessor& processor, Stage stage, const vlib::ProcessContext& context)
{
    switch (stage)
    {
        case Stage::bias:
            processor.hfBias.processWithBypass (context.view);
            break;
        case Stage::engine:
            processor.core.beginBlock();
            processor.core.processSmoothed (context);
            processor.core.writeBandMeters();
            break;
        case Stage::highPass:
            if (! processor.highPass.crossfade.beginBlock (context.view, [&] { processor.highPass.resetSmoothed(); }))
            {
                processor.highPass.processSmoothed (context);
                processor.highPass.crossfade.endBlock (context.view);
            }
            break;
        case Stage::lowPass:
            processor.lowPass.processWithBypass (context);
            break;
    }
}

} // namespace chain_test
