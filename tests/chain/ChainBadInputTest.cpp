// One bad sample from upstream (not a number, infinite, or finite but far beyond any sane
// level) spoils at most the block that carries it: from the next block on the output and the
// band meter record are sane, and after 1.5 s they are what the clean input gives.

#include <gtest/gtest.h>

#include "tests/chain/ChainTestSupport.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace chain_test;

namespace
{
constexpr int blockSize = 512;
constexpr double recoverySeconds = 1.5;

// After the recovery time the output and the meter record may differ from the clean input's
// by these amounts. That is the chain's own rounding floor, not a remainder of the bad sample:
// a change of one unit in the last place of the same sample leaves differences of up to 1.6e-4
// in the output (rounding in the 25 Hz high-pass, worst at 96 kHz) and 3e-6 in the meters for
// good. Against the loud stretches' RMS of 0.1, 5e-4 is -46 dB.
constexpr float outputTolerance = 5.0e-4f;
constexpr float meterTolerance = 1.0e-5f;

// From the block after the bad sample, the output stays within this factor of the input's
// peak: a filter left ringing with a huge value would not.
constexpr float outputBound = 4.0f;

// Noise that keeps crossing the threshold of setEveryStageOn: 0.1 s stretches at -20 dB and
// at -50 dB RMS in turn.
juce::AudioBuffer<float> makeBurstyNoise (int channels, double sampleRate, int numSamples)
{
    auto noise = makeNoise (channels, numSamples, 0.1f, 5);
    const auto stretch = (int) (sampleRate / 10.0);

    for (int c = 0; c < channels; ++c)
        for (int i = stretch; i < numSamples; i += 2 * stretch)
            noise.applyGain (c, i, juce::jmin (stretch, numSamples - i), 0.0316f);

    return noise;
}

/** The output of a run, and the band meter record after each of its blocks. */
struct Run
{
    juce::AudioBuffer<float> output;
    std::vector<std::vector<float>> levels, minGains;
};

Run render (double sampleRate, int channels, bool hfBias, const juce::AudioBuffer<float>& input)
{
    auto processor = std::make_unique<CalmorAudioProcessor>();
    setEveryStageOn (*processor);
    setPlain (*processor, ParameterIDs::hfBias, hfBias ? 1.0f : 0.0f);
    prepare (*processor, sampleRate, blockSize, channels);

    Run run { copyOf (input), {}, {} };

    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (run.output.getArrayOfWritePointers(), channels, start, blockSize);
        process (*processor, block);
        run.levels.push_back (bandLevels (*processor));
        run.minGains.push_back (bandMinGains (*processor));
    }

    return run;
}

bool isSaneMeterRecord (const std::vector<float>& levels, const std::vector<float>& minGains)
{
    for (const auto level : levels)
        if (! (std::isfinite (level) && level >= 0.0f && level < 10.0f))
            return false;

    // The floors lie between -14.4 dB and +2.4 dB; 2.0 marks a block without samples.
    for (const auto gain : minGains)
        if (! (gain >= 0.1f && gain <= 2.0f))
            return false;

    return true;
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float largest = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        largest = juce::jmax (largest, std::abs (a[i] - b[i]));
    return largest;
}
} // namespace

TEST (ChainBadInput, OneBadSampleSpoilsAtMostItsBlockAndTheCleanOutputReturnsWithinOneAndAHalfSeconds)
{
    struct Bad
    {
        const char* name;
        float value;
    };
    const Bad badValues[] { { "NaN", std::numeric_limits<float>::quiet_NaN() },
                            { "+Inf", std::numeric_limits<float>::infinity() },
                            { "-Inf", -std::numeric_limits<float>::infinity() },
                            { "+1e30", 1.0e30f },
                            { "-1e30", -1.0e30f },
                            // Just beyond a sane level, and where no filter state grows as
                            // large as the sample: the states alone would not tell.
                            { "+1.01e8", 1.01e8f },
                            { "-1e10", -1.0e10f },
                            { "+3.4e38", 3.4e38f },
                            { "-3.4e38", -3.4e38f } };

    // Where the bad sample sits. With the shelf on and off the input passes different
    // loops, each of which must check every lane of every sample: each row below has a
    // bad sample that only the input check can find in one of them.
    enum class Channel
    {
        first,
        second,
        both
    };
    struct Placement
    {
        int channels;
        Channel channel;
        bool hfBias;
        int position; // in its block
    };
    constexpr int middle = blockSize / 2 + 1;
    // clang-format off
    const Placement placements[] {
        { 1, Channel::first, true, 0 },               { 1, Channel::first, false, middle },
        { 2, Channel::first, true, blockSize - 1 },   { 2, Channel::first, false, 0 },
        { 2, Channel::second, true, middle },         { 2, Channel::second, true, 0 },
        { 2, Channel::second, false, blockSize - 1 }, { 2, Channel::second, false, middle },
        { 2, Channel::both, false, 0 },               { 2, Channel::both, true, middle },
    };
    // clang-format on
    const char* channelNames[] { "the first channel", "the second channel", "both channels" };

    for (const double sampleRate : { 44100.0, 96000.0 })
    {
        // A quarter of a second of clean input before the carrying block, the recovery time
        // after it, then a quarter of a second in which everything must match.
        const auto carrier = (int) (0.25 * sampleRate) / blockSize;
        const auto afterCarrier = (carrier + 1) * blockSize;
        const auto recovered = afterCarrier + (int) (recoverySeconds * sampleRate);
        const auto numBlocks = (recovered + (int) (0.25 * sampleRate)) / blockSize + 1;
        const auto recoveredBlock = (recovered + blockSize - 1) / blockSize;

        for (const auto& placement : placements)
        {
            const auto channels = placement.channels;
            const auto input = makeBurstyNoise (channels, sampleRate, numBlocks * blockSize);
            const auto clean = render (sampleRate, channels, placement.hfBias, input);
            const auto inputPeak = input.getMagnitude (0, input.getNumSamples());

            for (const auto& bad : badValues)
            {
                SCOPED_TRACE (juce::String (sampleRate) + " Hz, " + juce::String (channels) + " channels, HF bias "
                              + (placement.hfBias ? "on, " : "off, ") + bad.name + " in "
                              + channelNames[(int) placement.channel] + " at sample " + juce::String (placement.position)
                              + " of its block");

                auto spoiled = copyOf (input);
                const auto sample = carrier * blockSize + placement.position;
                if (placement.channel != Channel::second)
                    spoiled.setSample (0, sample, bad.value);
                if (placement.channel != Channel::first)
                    spoiled.setSample (1, sample, bad.value);

                const auto run = render (sampleRate, channels, placement.hfBias, spoiled);

                float largestOutput = 0.0f, largestError = 0.0f;
                bool finite = true;

                for (int c = 0; c < channels; ++c)
                {
                    for (int i = afterCarrier; i < run.output.getNumSamples(); ++i)
                    {
                        const auto y = run.output.getSample (c, i);
                        finite = finite && std::isfinite (y);
                        largestOutput = juce::jmax (largestOutput, std::abs (y));

                        if (i >= recovered)
                            largestError = juce::jmax (largestError, std::abs (y - clean.output.getSample (c, i)));
                    }
                }

                EXPECT_TRUE (finite) << "output after the carrying block";
                EXPECT_LE (largestOutput, outputBound * inputPeak) << "output after the carrying block";
                EXPECT_LE (largestError, outputTolerance) << "output " << recoverySeconds << " s after the carrying block";

                bool metersSane = true;
                float meterError = 0.0f;

                for (int b = carrier + 1; b < numBlocks; ++b)
                {
                    metersSane = metersSane && isSaneMeterRecord (run.levels[(size_t) b], run.minGains[(size_t) b]);

                    if (b >= recoveredBlock)
                    {
                        meterError = juce::jmax (meterError, largestDifference (run.levels[(size_t) b], clean.levels[(size_t) b]),
                                                 largestDifference (run.minGains[(size_t) b], clean.minGains[(size_t) b]));
                    }
                }

                EXPECT_TRUE (metersSane) << "band meter record after the carrying block";
                EXPECT_LE (meterError, meterTolerance) << "band meter record " << recoverySeconds << " s after";
            }
        }
    }
}

TEST (ChainBadInput, LoudButSaneInputIsProcessedWithoutAnyReset)
{
    // Noise at +40 dBFS RMS with stretches 30 dB quieter, every stage on: were any stage reset
    // at the end of a block, blocks of 64 samples would give a different output from blocks
    // of 4096, which start afresh at other places.
    struct Case
    {
        double sampleRate;
        int channels;
    };

    for (const auto& c : { Case { 44100.0, 1 }, Case { 96000.0, 2 } })
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, " + juce::String (c.channels) + " channels");
        auto input = makeBurstyNoise (c.channels, c.sampleRate, (int) c.sampleRate);
        input.applyGain (1000.0f);

        juce::AudioBuffer<float> outputs[2];
        const int blockSizes[] { 64, 4096 };

        for (int k = 0; k < 2; ++k)
        {
            auto processor = std::make_unique<CalmorAudioProcessor>();
            setEveryStageOn (*processor);
            prepare (*processor, c.sampleRate, blockSizes[k], c.channels);
            outputs[k] = copyOf (input);
            processInBlocks (*processor, outputs[k], blockSizes[k]);
        }

        EXPECT_TRUE (bitIdentical (outputs[0], outputs[1]));
        EXPECT_GT (maximumDifference (outputs[0], input, c.channels), 1.0f) << "the stages change the sound";
    }
}
