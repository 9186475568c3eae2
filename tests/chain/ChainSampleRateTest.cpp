#include <gtest/gtest.h>

#include "tests/chain/ChainTestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace chain_test;

namespace
{

constexpr int numBands = CalmorCoreProcessor::numBands;
constexpr int blockSize = 512;

// How far above the input's peak any stage's output may lie. The shelf triples the detector's
// highs, and lifted bands add up to a few times the input where they overlap. A filter
// outside its range runs off by many orders of magnitude.
constexpr float largestGain = 8.0f;

struct RateCase
{
    double sampleRate;
    bool supported;
};

// Rates a host may offer, from below a hertz to far above the supported range: the ones
// where the shelf's tangent turns negative (below 3 kHz), where the high-pass's cut-off
// passes Nyquist, and those just above the lowest supported rate, where the high limit
// lies far above Nyquist.
const RateCase rateCases[] {
    { 0.5, false },
    { 1.0, false },
    { 100.0, false },
    { 1000.0, false },
    { 1550.0, false },
    { 2000.0, false },
    { 2900.0, false },
    { 3000.0, false },
    { 4000.0, false },
    { 7999.0, false },
    { 8000.0, true },
    { 8001.0, true },
    { 8500.0, true },
    { 11025.0, true },
    { 22050.0, true },
    { 44100.0, true },
    { 96000.0, true },
    { 384000.0, true },
    { 384001.0, false },
    { 400000.0, false },
    { 768000.0, false },
    // Ramp lengths in samples would overflow here.
    { 1.0e12, false },
    { std::numeric_limits<double>::max(), false },
};

// The band limits at their extremes: both at the bottom, both at the top, as far apart as they go.
const BandLimits limitCases[] { { 25.0f, 250.0f }, { 1600.0f, 16000.0f }, { 25.0f, 16000.0f } };

juce::String describe (double sampleRate, BandLimits limits, int channels, float range)
{
    return juce::String (sampleRate) + " Hz, limits " + juce::String (limits.low) + "/" + juce::String (limits.high)
         + ", " + juce::String (channels) + " channels, ranges " + juce::String (range) + " dB";
}

// Every stage on, every range at `range`, and the band limits at `limits`.
std::unique_ptr<CalmorAudioProcessor> makeProcessor (BandLimits limits, float range)
{
    auto processor = std::make_unique<CalmorAudioProcessor>();
    setEveryStageOn (*processor);
    for (auto* id : ParameterIDs::ranges)
        setPlain (*processor, id, range);

    // The high limit first, so that the low one is never held at a tenth of it.
    setPlain (*processor, ParameterIDs::highFrequency, limits.high);
    setPlain (*processor, ParameterIDs::lowFrequency, limits.low);
    return processor;
}

// A quarter of loud noise, one of a full-scale tone at Nyquist, one of silence, in which
// every band closes, and one of quiet noise below the threshold; a quarter of a second, but
// at least 16384 samples and at most 192000.
juce::AudioBuffer<float> makeSignal (int channels, double sampleRate)
{
    const auto n = (int) juce::jlimit (16384.0, 192000.0, sampleRate / 4.0);
    auto signal = makeNoise (channels, n, 0.3f, 3);
    const auto quiet = makeNoise (channels, n, 1.0e-4f, 4);
    const auto quarter = n / 4;

    for (int c = 0; c < channels; ++c)
    {
        for (int i = quarter; i < 2 * quarter; ++i)
            signal.setSample (c, i, (i % 2 == 0) ? 0.9f : -0.9f);

        signal.clear (c, 2 * quarter, quarter);
        signal.copyFrom (c, 3 * quarter, quiet, c, 3 * quarter, n - 3 * quarter);
    }

    return signal;
}

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = juce::jmax (peak, buffer.getMagnitude (c, 0, buffer.getNumSamples()));
    return peak;
}

::testing::AssertionResult isFiniteAndBounded (const float* samples, size_t count, float bound)
{
    for (size_t i = 0; i < count; ++i)
        if (! std::isfinite (samples[i]) || std::abs (samples[i]) > bound)
            return ::testing::AssertionFailure() << "sample " << i << " is " << samples[i] << ", the bound " << bound;

    return ::testing::AssertionSuccess();
}

// One stage of a prepared processor on its own, over the signal packed as the chain packs
// it with the stereo link off, block by block.
void runStageInBlocks (CalmorAudioProcessor& processor, Stage stage, std::vector<vlib::simd<16, float>>& packed)
{
    for (size_t start = 0; start < packed.size(); start += blockSize)
    {
        auto* channel = packed.data() + start;
        const auto n = (uint32_t) juce::jmin ((size_t) blockSize, packed.size() - start);
        const vlib::ProcessContext context { false, { &channel, 1, 0, n } };

        runStage (processor, stage, context);
    }
}

} // namespace

TEST (ChainSampleRates, OutsideTheSupportedRatesBlocksPassUntouchedAndInsideTheOutputIsFiniteAndBounded)
{
    for (const auto& rate : rateCases)
    {
        for (const auto limits : limitCases)
        {
            for (const int channels : { 1, 2 })
            {
                for (const float range : { -24.0f, 6.0f })
                {
                    SCOPED_TRACE (describe (rate.sampleRate, limits, channels, range));
                    auto processor = makeProcessor (limits, range);
                    ASSERT_TRUE (prepare (*processor, rate.sampleRate, blockSize, channels));
                    ASSERT_FLOAT_EQ (processor->bandLimits.load().low, limits.low);
                    ASSERT_FLOAT_EQ (processor->bandLimits.load().high, limits.high);

                    for (auto& level : processor->core.bandLevels)
                        level = -1.0f;
                    for (auto& gain : processor->core.bandMinGains)
                        gain = -1.0f;

                    const auto input = makeSignal (channels, rate.sampleRate);
                    auto output = copyOf (input);
                    processInBlocks (*processor, output, blockSize);

                    for (int c = 0; c < channels; ++c)
                        EXPECT_TRUE (isFiniteAndBounded (output.getReadPointer (c), (size_t) output.getNumSamples(),
                                                         largestGain * peakOf (input)))
                            << "channel " << c;

                    EXPECT_EQ (bitIdentical (output, input), ! rate.supported);
                    EXPECT_EQ (bandLevels (*processor) == std::vector<float> (numBands, -1.0f), ! rate.supported);
                    EXPECT_EQ (bandMinGains (*processor) == std::vector<float> (numBands, -1.0f), ! rate.supported);
                }
            }
        }
    }
}

// The chain's output alone would hide a detector that runs off: the engine clamps its
// power ratio at 1. So every stage runs here on its own, and all four lanes are checked.
TEST (ChainSampleRates, EveryStageOnItsOwnStaysFiniteAndBoundedAtEverySupportedRate)
{
    const Stage stages[] { Stage::bias, Stage::engine, Stage::highPass, Stage::lowPass };
    const char* stageNames[] { "shelf", "engine", "high-pass", "low-pass" };

    for (const auto& rate : rateCases)
    {
        if (! rate.supported)
            continue;

        const auto signal = makeSignal (2, rate.sampleRate);
        std::vector<vlib::simd<16, float>> input;
        for (int i = 0; i < signal.getNumSamples(); ++i)
        {
            const auto left = signal.getSample (0, i);
            const auto right = signal.getSample (1, i);
            input.push_back ({ left, right, left, right });
        }

        for (const auto limits : limitCases)
        {
            for (const float range : { -24.0f, 6.0f })
            {
                for (size_t s = 0; s < std::size (stages); ++s)
                {
                    SCOPED_TRACE (describe (rate.sampleRate, limits, 2, range) + ", " + stageNames[s]);
                    auto processor = makeProcessor (limits, range);
                    ASSERT_TRUE (prepare (*processor, rate.sampleRate, blockSize, 2));

                    auto packed = input;
                    runStageInBlocks (*processor, stages[s], packed);

                    EXPECT_TRUE (isFiniteAndBounded (reinterpret_cast<const float*> (packed.data()), 4 * packed.size(),
                                                     largestGain * peakOf (signal)));
                    EXPECT_NE (std::memcmp (packed.data(), input.data(), sizeof (input[0]) * input.size()), 0)
                        << "the stage ran";
                }
            }
        }
    }
}
