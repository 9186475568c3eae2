#include <gtest/gtest.h>

#include "tests/integration/TestBundle.h"
#include "tools/listening-example/ToneBursts.h"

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
