#include <gtest/gtest.h>

#include "tests/integration/TestBundle.h"
#include "tools/listening-example/ToneBursts.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{

// The settings of the listening example: threshold -60 dB, every range -24 dB, low-pass on.
void setReduction (host::HostedPlugin& plugin, const juce::String& range, bool lowPass)
{
    ASSERT_TRUE (plugin.setParameterText ("Threshold", "-60 dB"));
    for (int n = 1; n <= 6; ++n)
        ASSERT_TRUE (plugin.setParameterText ("Range " + juce::String (n), range));
    ASSERT_TRUE (plugin.setParameterText ("LPF Enable", lowPass ? "On" : "Off"));

    EXPECT_EQ (plugin.findParameter ("Threshold")->getCurrentValueAsText(), "-60.0 dB");
    EXPECT_EQ (plugin.findParameter ("Range 6")->getCurrentValueAsText(), range.replace (" dB", ".0 dB"));
}

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = juce::jmax (peak, buffer.getMagnitude (c, 0, buffer.getNumSamples()));
    return peak;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0)
{
    float largest = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = from; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return largest;
}

// The scene through the prepared plug-in: what went in and what came out.
std::pair<juce::AudioBuffer<float>, juce::AudioBuffer<float>> render (host::HostedPlugin& plugin,
                                                                      const example::ToneBursts& scene)
{
    auto input = scene.make();
    juce::AudioBuffer<float> output;
    output.makeCopyOf (input);
    plugin.process (output);
    return { std::move (input), std::move (output) };
}

// Steady signals far below a threshold of 0 dB, at 48 kHz: a tone of peak -40 dBFS, and
// pink noise (Paul Kellet's filter on white noise, pink from about 10 Hz up) of RMS
// -40 dBFS. The noise runs for a minute: most of what the plug-in leaves of it lies below
// 25 Hz, where a few seconds would not yet give its average level.
constexpr double steadyRate = 48000.0;

juce::AudioBuffer<float> steadyTone (double frequency)
{
    const auto length = (int) (2 * steadyRate);
    juce::AudioBuffer<float> tone (2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            tone.setSample (c, i, 0.01f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) i / steadyRate + c));
    return tone;
}

juce::AudioBuffer<float> steadyPinkNoise()
{
    const auto length = (int) (61 * steadyRate);
    std::mt19937 random (1);
    std::uniform_real_distribution<float> white (-1.0f, 1.0f);
    juce::AudioBuffer<float> noise (2, length);

    for (int c = 0; c < 2; ++c)
    {
        float b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
        for (int i = 0; i < length; ++i)
        {
            const auto w = white (random);
            b0 = 0.99886f * b0 + w * 0.0555179f;
            b1 = 0.99332f * b1 + w * 0.0750759f;
            b2 = 0.96900f * b2 + w * 0.1538520f;
            b3 = 0.86650f * b3 + w * 0.3104856f;
            b4 = 0.55000f * b4 + w * 0.5329522f;
            b5 = -0.7616f * b5 - w * 0.0168980f;
            noise.setSample (c, i, b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362f);
            b6 = w * 0.115926f;
        }
    }

    noise.applyGain (0.01f / noise.getRMSLevel (0, 0, length));
    return noise;
}

// The change from input to output in dB after the first second, when the band gains have
// long settled: a tone's by the amplitude of its own frequency, noise by its power.
double settledChange (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, double toneFrequency)
{
    const auto from = (int) steadyRate, length = input.getNumSamples() - from;
    double in = 0, out = 0;

    for (int c = 0; c < input.getNumChannels(); ++c)
    {
        if (toneFrequency > 0)
        {
            in += example::sineAmplitudeSquared (input.getReadPointer (c), from, length, toneFrequency, steadyRate);
            out += example::sineAmplitudeSquared (output.getReadPointer (c), from, length, toneFrequency, steadyRate);
        }
        else
        {
            for (int i = from; i < input.getNumSamples(); ++i)
            {
                in += juce::square ((double) input.getSample (c, i));
                out += juce::square ((double) output.getSample (c, i));
            }
        }
    }

    return 10.0 * std::log10 (out / in);
}

} // namespace

TEST (NoiseReduction, TheNoiseBetweenTheBurstsFallsWhileTheToneStays)
{
    const example::ToneBursts scene;
    example::Reduction reductions[2];

    for (const bool lowPass : { true, false })
    {
        SCOPED_TRACE (lowPass ? "low-pass on" : "low-pass off");
        auto plugin = loadTestBundle();
        ASSERT_NE (plugin, nullptr);
        setReduction (*plugin, "-24 dB", lowPass);
        ASSERT_TRUE (plugin->prepare (scene.sampleRate, 512));

        const auto [input, output] = render (*plugin, scene);
        const auto reduction = example::measure (scene, input, output);
        reductions[lowPass ? 0 : 1] = reduction;
        std::cout << (lowPass ? "low-pass on: " : "low-pass off: ") << "noise " << juce::String (reduction.noiseDecibels, 2)
                  << " dB, tone " << juce::String (reduction.toneDecibels, 2) << " dB\n";

        // The neighbouring closed bands' wide audio band-passes take a part of the tone.
        EXPECT_NEAR (reduction.toneDecibels, -2.3, 0.5);
    }

    // The floors allow -14.4 dB at most.
    EXPECT_GE (reductions[0].noiseDecibels, -14.4);
    EXPECT_NEAR (reductions[0].noiseDecibels, -14.0, 0.5);

    // Without the low-pass, the noise above the high band limit is mostly left.
    EXPECT_GT (reductions[1].noiseDecibels, reductions[0].noiseDecibels + 3.0);
}

// What a user hears with every Range at one end and the threshold far above the signal:
// each band sits at its floor (-14.4 or +2.4 dB), and the neighbouring bands' overlap takes
// a tone in the middle bands much further. Pink noise changes less: most of what is left of
// it lies below the low band limit and above the high one. The bounds are the README's
// figures to the whole decibel they are given in.
TEST (NoiseReduction, EveryRangeAtAnEndChangesTonesAndPinkNoiseAsTheReadmeSays)
{
    struct Case
    {
        const char* range;
        bool pinkNoise; // else tones from 200 Hz to 2 kHz, a twentieth of a decade apart
        double lowest, highest;
    };

    const Case cases[] = {
        { "-24 dB", false, -34.5, -29.5 }, // 30 to 34 dB lower
        { "-24 dB", true, -7.5, -6.5 },    // about 7 dB lower
        { "+6 dB", false, 8.5, 9.5 },      // about 9 dB louder
        { "+6 dB", true, 7.5, 8.5 },       // about 8 dB louder
    };

    const auto settledChangeOf = [] (const char* range, const juce::AudioBuffer<float>& input, double toneFrequency) {
        auto plugin = loadTestBundle();
        if (plugin == nullptr)
            return 0.0;

        EXPECT_TRUE (plugin->setParameterText ("Threshold", "0 dB"));
        for (int n = 1; n <= 6; ++n)
            EXPECT_TRUE (plugin->setParameterText ("Range " + juce::String (n), range));
        EXPECT_TRUE (plugin->prepare (steadyRate, 512));

        juce::AudioBuffer<float> output;
        output.makeCopyOf (input);
        plugin->process (output);
        return settledChange (input, output, toneFrequency);
    };

    const auto pink = steadyPinkNoise();

    for (const auto& c : cases)
    {
        const auto what = juce::String (c.range) + (c.pinkNoise ? ", pink noise" : ", tones");
        SCOPED_TRACE (what);

        std::vector<std::pair<double, double>> changes; // frequency (0 for the noise), change
        if (c.pinkNoise)
            changes.emplace_back (0.0, settledChangeOf (c.range, pink, 0.0));
        else
            for (int k = 0; k <= 20; ++k)
            {
                const auto frequency = 200.0 * std::pow (10.0, k / 20.0);
                changes.emplace_back (frequency, settledChangeOf (c.range, steadyTone (frequency), frequency));
            }

        const auto [least, most] = std::minmax_element (changes.begin(), changes.end(), [] (auto& a, auto& b) { return a.second < b.second; });
        std::cout << what << ": " << (c.pinkNoise ? "" : juce::String (least->second, 2) + " to ") << juce::String (most->second, 2) << " dB\n";

        for (const auto& [frequency, change] : changes)
        {
            EXPECT_GE (change, c.lowest) << frequency << " Hz";
            EXPECT_LE (change, c.highest) << frequency << " Hz";
        }
    }
}

TEST (NoiseReduction, WithEveryRangeAtZeroTheOutputEqualsTheInput)
{
    const example::ToneBursts scene;
    auto plugin = loadTestBundle();
    ASSERT_NE (plugin, nullptr);
    setReduction (*plugin, "0 dB", false);
    ASSERT_TRUE (plugin->prepare (scene.sampleRate, 512));

    const auto [input, output] = render (*plugin, scene);
    EXPECT_LE (largestDifference (output, input), 3.1e-5f * peakOf (input));
}

TEST (NoiseReduction, TheHostsBypassSwitchIsTheBypassParameter)
{
    const example::ToneBursts scene;
    auto plugin = loadTestBundle();
    ASSERT_NE (plugin, nullptr);
    auto& instance = plugin->getInstance();

    auto* bypass = instance.getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (100), "Bypass");

    setReduction (*plugin, "-24 dB", true);
    ASSERT_TRUE (plugin->prepare (scene.sampleRate, 480));
    auto before = scene.make();
    const auto input = before;
    plugin->process (before);
    ASSERT_GT (largestDifference (before, input), 1.0e-3f);

    // After the 50 ms fade the plug-in hands back exactly what it was given.
    bypass->setValueNotifyingHost (1.0f);
    EXPECT_EQ (bypass->getCurrentValueAsText(), "Bypassed");
    auto during = input;
    plugin->process (during);
    EXPECT_EQ (largestDifference (during, input, (int) (0.06 * scene.sampleRate)), 0.0f);
}
