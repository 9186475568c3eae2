/*
 * Drives the audio processor with a range of channel layouts, block sizes and parameter changes,
 * and checks what it accepts and what it leaves in the buffer. One test asks for layouts and reads
 * back the channel counts. Another prepares a processor even after a refused layout, then
 * alternates random automation, random signal and a processed block. The last hands over more
 * channels than were prepared and compares the extra ones bit by bit. The random helpers share one
 * generator passed by reference, so the order of calls decides the values drawn.
 */
#include <gtest/gtest.h>

#include "tests/chain/ChainTestSupport.h"

#include <random>

using namespace chain_test;

namespace
{

// A count of zero still adds a bus, one without channels, so 0 in, 2 out has one bus on each side
// like the other cases.
juce::AudioProcessor::BusesLayout layoutOf (int inputs, int outputs)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputs));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outputs));
    return layout;
}

// Noise with loud stretches, silence and values near the bottom of the float range.
void fillSignal (juce::AudioBuffer<float>& buffer, std::mt19937& random)
{
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const float levels[] { 1.0f, 0.01f, 0.0f, 1.0e-30f, 4.0f };
    // The level is drawn once per call, so a block is loud, quiet or silent as a whole. At 1.0e-30
    // the samples are mostly still normal floats, but a product of two, about 1.0e-60, underflows
    // to zero.
    const auto level = levels[random() % 5];

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, level * noise (random));
}

::testing::AssertionResult allFinite (const juce::AudioBuffer<float>& buffer)
{
    // Stops at the first NaN or infinity, so the message names the earliest bad sample of the
    // lowest bad channel.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return ::testing::AssertionFailure() << "channel " << c << " sample " << i;

    return ::testing::AssertionSuccess();
}

void automateEverything (CalmorAudioProcessor& processor, std::mt19937& random)
{
    std::uniform_real_distribution<float> normalised (0.0f, 1.0f);
    // Each parameter moves with a chance of about one in three, so several can change ahead of the
    // same block. Values are normalised, 0 to 1, whatever the parameter's own range.
    for (auto* parameter : processor.getParameters())
        if (random() % 3 == 0)
            parameter->setValueNotifyingHost (normalised (random));
}

} // namespace

TEST (ChainLayouts, OnlyOneOrTwoChannelsInAsManyOutAreAccepted)
{
    struct Case
    {
        int inputs;
        int outputs;
        bool supported;
    };
    const Case cases[] {
        { 1, 1, true },
        { 2, 2, true },
        { 1, 2, false },
        { 2, 1, false },
        { 8, 8, false },
        { 3, 3, false },
        { 0, 2, false },
        { 2, 0, false },
        { 0, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.inputs) + " in, " + juce::String (c.outputs) + " out");
        CalmorAudioProcessor processor;
        EXPECT_EQ (processor.checkBusesLayoutSupported (layoutOf (c.inputs, c.outputs)), c.supported);

        // A refused layout leaves the one the processor had.
        EXPECT_EQ (processor.setBusesLayout (layoutOf (c.inputs, c.outputs)), c.supported);
        // A new processor is stereo, so a refused 8 in, 8 out must still read 2 and 2, while an
        // accepted 1 in, 1 out reads 1 and 1. The output count serves both sides because accepted
        // cases have equal sides.
        const auto expected = c.supported ? c.outputs : 2;
        EXPECT_EQ (processor.getTotalNumInputChannels(), expected);
        EXPECT_EQ (processor.getTotalNumOutputChannels(), expected);
    }
}

TEST (ChainLayouts, EveryLayoutBlockSizeAndAutomationStaysInsideTheBuffers)
{
    // The fixed seed repeats the same run each time. The generator runs on through all the loops,
    // so adding or reordering a case changes the values the later ones get.
    std::mt19937 random (99);
    constexpr int maximumBlock = 512;

    struct Layout
    {
        int inputs;
        int outputs;
    };
    const Layout layouts[] { { 1, 1 }, { 1, 2 }, { 2, 1 }, { 2, 2 }, { 8, 8 }, { 0, 2 }, { 2, 0 } };
    // The last two, 513 and 1543 samples, are longer than the 512 announced to prepareToPlay.
    const int blockSizes[] { 1, 2, 3, 17, 64, 255, 511, maximumBlock, maximumBlock + 1, 3 * maximumBlock + 7 };

    for (const double sampleRate : { 44100.0, 48000.0, 96000.0, 400000.0 })
    {
        for (const auto& layout : layouts)
        {
            SCOPED_TRACE (juce::String (layout.inputs) + " in, " + juce::String (layout.outputs) + " out at "
                          + juce::String (sampleRate) + " Hz");
            CalmorAudioProcessor processor;
            // The result is not checked: after a refusal, as for 1 in, 2 out, the run goes on with
            // the stereo layout the processor kept.
            processor.setBusesLayout (layoutOf (layout.inputs, layout.outputs));
            processor.setRateAndBufferSizeDetails (sampleRate, maximumBlock);
            processor.prepareToPlay (sampleRate, maximumBlock);

            // A host hands over as many channels as the larger side of the layout it has;
            // one also hands over as many as it asked for, whatever was accepted.
            const auto channels = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());

            // For 8 in, 8 out this gives 2 and then 8 channels; for 1 in, 1 out both passes use 1.
            for (const auto bufferChannels : { channels, juce::jmax (layout.inputs, layout.outputs, 1) })
            {
                for (const auto blockSize : blockSizes)
                {
                    juce::AudioBuffer<float> buffer (bufferChannels, blockSize);

                    // The processor is not prepared again between rounds or block sizes, so its
                    // state carries over from one length to the next.
                    for (int round = 0; round < 4; ++round)
                    {
                        automateEverything (processor, random);
                        fillSignal (buffer, random);
                        process (processor, buffer);
                        ASSERT_TRUE (allFinite (buffer)) << "blocks of " << blockSize << ", " << bufferChannels << " channels";
                    }
                }
            }
        }
    }
}

TEST (ChainLayouts, ChannelsBeyondThePreparedOnesPassUntouched)
{
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        auto processor = std::make_unique<CalmorAudioProcessor>();
        setPlain (*processor, ParameterIDs::threshold, -20.0f);
        setPlain (*processor, ParameterIDs::range (2), -24.0f);
        setPlain (*processor, ParameterIDs::highPass, 1.0f);
        prepare (*processor, 48000.0, 256, channels);

        const auto input = makeNoise (8, 1024, 0.01f);
        auto output = copyOf (input);
        processInBlocks (*processor, output, 256);

        // Comparing bytes is stricter than comparing floats: it would also tell -0.0 from 0.0.
        for (int c = channels; c < 8; ++c)
            EXPECT_EQ (std::memcmp (output.getReadPointer (c), input.getReadPointer (c), 1024 * sizeof (float)), 0) << "channel " << c;

        // Without this, a chain that did nothing at all would pass the comparison above.
        EXPECT_GT (maximumDifference (output, input, channels), 1.0e-4f);
    }
}
