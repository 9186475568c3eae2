#include <gtest/gtest.h>

#include "tests/helpers/MessageLoop.h"
#include "tests/integration/TestBundle.h"

#include <cmath>
#include <random>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct Move
{
    const char* name;
    const char* text;
};

void apply (host::HostedPlugin& plugin, const std::vector<Move>& moves)
{
    for (const auto& move : moves)
        ASSERT_TRUE (plugin.setParameterText (move.name, move.text)) << move.name;
}

// Every stage acts, so that the band limits and both cut-offs shape the output.
// clang-format off
const std::vector<Move> everyStageOn { { "Threshold", "-50 dB" }, { "Range 1", "-24 dB" }, { "Range 2", "-24 dB" },
                                       { "Range 3", "-24 dB" }, { "Range 4", "-24 dB" }, { "Range 5", "-24 dB" },
                                       { "Range 6", "-24 dB" }, { "HPF Enable", "On" }, { "LPF Enable", "On" } };
// clang-format on

// Stereo pink noise (a sum of three first-order lowpassed white noises and white) at an
// RMS level of -30 dB.
juce::AudioBuffer<float> pinkNoise (int numSamples, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> white (-1.0f, 1.0f);
    juce::AudioBuffer<float> noise (2, numSamples);

    for (int c = 0; c < 2; ++c)
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
        for (int i = 0; i < numSamples; ++i)
        {
            const auto w = white (random);
            b0 = 0.99765f * b0 + w * 0.0990460f;
            b1 = 0.96300f * b1 + w * 0.2965164f;
            b2 = 0.57000f * b2 + w * 1.0526913f;
            noise.setSample (c, i, b0 + b1 + b2 + w * 0.1848f);
        }
    }

    const auto rms = std::hypot (noise.getRMSLevel (0, 0, numSamples), noise.getRMSLevel (1, 0, numSamples))
                   / std::sqrt (2.0f);
    noise.applyGain (juce::Decibels::decibelsToGain (-30.0f) / rms);
    return noise;
}

juce::AudioBuffer<float> tail (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    juce::AudioBuffer<float> end (buffer.getNumChannels(), numSamples);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        end.copyFrom (c, 0, buffer, c, buffer.getNumSamples() - numSamples, numSamples);
    return end;
}

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto sample = std::abs (buffer.getSample (c, i));
            if (! std::isfinite (sample))
                return std::numeric_limits<float>::infinity();
            peak = juce::jmax (peak, sample);
        }
    return peak;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return largest;
}

} // namespace

// A host restores a state into an instance that plays pink noise, whatever its band limits
// were: the output stays bounded, and once the glides and the band gains have settled it
// is what a new instance restored with the same state makes of the same input.
TEST (StateRestore, MidStreamRestoresSoundAsInANewInstance)
{
    struct Case
    {
        const char* what;
        std::vector<Move> source;
        std::vector<Move> destination;
    };

    const Case cases[] {
        { "25 / 250 into 1600 / 16000", { { "High Freq", "250 Hz" }, { "Low Freq", "2.0 kHz" } }, { { "Low Freq", "2.0 kHz" } } },
        { "800 / 8000 into 1600 / 16000", { { "High Freq", "8.0 kHz" }, { "Low Freq", "2.0 kHz" } }, { { "Low Freq", "2.0 kHz" } } },
        { "narrow, exactly the factor 10", { { "Low Freq", "1.0 kHz" }, { "High Freq", "10.0 kHz" } }, {} },
        { "wide, into limits moved high first", {}, { { "High Freq", "1.0 kHz" }, { "Low Freq", "500 Hz" } } },
        { "wide, into limits moved low first", {}, { { "Low Freq", "500 Hz" }, { "High Freq", "1.0 kHz" } } },
        // clang-format off
        { "high limit held by the rule, into limits moved low first",
          { { "Low Freq", "1.6 kHz" }, { "High Freq", "100 Hz" } }, { { "Low Freq", "100 Hz" }, { "High Freq", "16 kHz" } } },
        { "800 / 16000 into a high limit of 1000",
          { { "High Freq", "8.0 kHz" }, { "Low Freq", "800 Hz" }, { "High Freq", "16 kHz" } }, { { "High Freq", "1.0 kHz" } } },
        // clang-format on
    };

    const auto before = pinkNoise ((int) (0.5 * sampleRate), 1);
    const auto after = pinkNoise ((int) (2.0 * sampleRate), 2);
    const auto settled = (int) (0.5 * sampleRate);
    const auto inputPeak = peakOf (after);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        auto source = loadTestBundle();
        ASSERT_NE (source, nullptr);
        apply (*source, everyStageOn);
        apply (*source, c.source);
        const auto state = source->saveState();

        // Half a second of noise, then the restore between two blocks.
        auto playing = loadTestBundle();
        ASSERT_NE (playing, nullptr);
        apply (*playing, c.destination);
        ASSERT_TRUE (playing->prepare (sampleRate, blockSize));
        auto first = before;
        playing->process (first);

        playing->restoreState (state);
        auto restored = after;
        playing->process (restored);

        auto fresh = loadTestBundle();
        ASSERT_NE (fresh, nullptr);
        fresh->restoreState (state);
        ASSERT_TRUE (fresh->prepare (sampleRate, blockSize));
        auto reference = after;
        fresh->process (reference);

        EXPECT_LE (peakOf (restored), 2.0f * inputPeak);
        const auto difference = largestDifference (tail (restored, settled), tail (reference, settled));
        EXPECT_LE (difference, 1.0e-3f * inputPeak);
    }
}

// A host may send a switch any normalised value. It reads back 0 or 1, the nearer end,
// and a saved state gives back exactly what it read, as pluginval's randomised state
// test expects of every parameter.
TEST (StateRestore, SwitchesReadBackAndRestoreAsTheNearerEnd)
{
    auto plugin = loadTestBundle();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->prepare (sampleRate, blockSize));

    std::vector<juce::AudioProcessorParameter*> switches;
    for (auto* name : { "HPF Enable", "LPF Enable", "HF Bias", "Bypass" })
        switches.push_back (plugin->findParameter (name));
    ASSERT_EQ (std::count (switches.begin(), switches.end(), nullptr), 0);

    std::mt19937 random (23757);
    std::uniform_real_distribution<float> inBetween (0.001f, 0.999f);
    juce::AudioBuffer<float> audio (2, blockSize);

    const auto sendInBetweenValues = [&] {
        std::vector<float> nearerEnds;
        for (auto* parameter : switches)
        {
            const auto sent = inBetween (random);
            parameter->setValue (sent);
            nearerEnds.push_back (sent >= 0.5f ? 1.0f : 0.0f);
        }

        // The values reach the plug-in through its controller and with the next block.
        audio.clear();
        plugin->process (audio);
        return nearerEnds;
    };

    const auto readBack = [&] {
        std::vector<float> values;
        for (auto* parameter : switches)
            values.push_back (parameter->getValue());
        return values;
    };

    // The rounded values come back within some 50 ms, one timer period of the message
    // thread, under the sanitizers too. The waits end as soon as they are back; their bound
    // only decides how long a failure takes, so it stays far above anything a loaded machine
    // adds.
    constexpr int readBackBound = 10000;

    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE (round);
        const auto expected = sendInBetweenValues();
        EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return readBack() == expected; }, readBackBound));
        EXPECT_EQ (switches[0]->getCurrentValueAsText(), expected[0] != 0.0f ? "On" : "Off");
        EXPECT_EQ (switches[3]->getCurrentValueAsText(), expected[3] != 0.0f ? "Bypassed" : "Normal");

        // Other values, read back before the restore so that none arrives after it.
        const auto state = plugin->saveState();
        const auto other = sendInBetweenValues();
        EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return readBack() == other; }, readBackBound));

        plugin->restoreState (state);
        testing_helpers::runMessageLoop (100);
        EXPECT_EQ (readBack(), expected);
    }
}
