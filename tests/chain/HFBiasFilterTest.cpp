/*
 * Checks a four-lane filter that leaves lanes 0 and 1 alone and lifts the highs of lanes 2 and 3
 * along a shelf. Measured sine amplitudes are compared with the curve shelfGain computes, and
 * noise shows that the audio lanes come through unchanged. The last test drives the bypass switch
 * and compares a used filter with a fresh one, sample for sample. Filtering is in place, so the
 * input is copied where it is needed afterwards.
 */
#include <gtest/gtest.h>

#include "plugin/dsp/HFBiasFilter.h"
#include "tools/listening-example/ToneBursts.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace
{

using Sample = HFBiasFilter::Sample;

// The shelf (1 + s tz) / (1 + s tp) at the analog frequency the bilinear transform,
// prewarped at 1500 Hz, maps the digital one to.
double shelfGain (double frequency, double sampleRate)
{
    const auto pi = juce::MathConstants<double>::pi;
    // The factor k makes omega exactly 2 pi 1500 = 9425 rad/s at 1500 Hz, whatever the sample
    // rate. There zero is 1.732 and pole 0.577, so the gain is sqrt (4 / 1.333) = sqrt 3.
    const auto k = 2.0 * pi * 1500.0 / std::tan (pi * 1500.0 / sampleRate);
    const auto omega = k * std::tan (pi * frequency / sampleRate);
    const auto zero = omega * 1.83776283e-4, pole = omega * 6.12587683e-5;
    return std::sqrt ((1.0 + zero * zero) / (1.0 + pole * pole));
}

std::vector<Sample> sine (double frequency, double sampleRate, int length)
{
    std::vector<Sample> samples ((size_t) length);
    for (int i = 0; i < length; ++i)
        samples[(size_t) i] = Sample ((float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));
    return samples;
}

void run (HFBiasFilter& filter, std::vector<Sample>& samples, bool withBypass)
{
    // The view holds the address of this local pointer, so it must not outlive the call.
    auto* channel = samples.data();
    const vlib::BufferView<Sample> view { &channel, 1, 0, (uint32_t) samples.size() };

    if (withBypass)
        filter.processWithBypass (view);
    else
        filter.process (view);
}

} // namespace

TEST (HFBiasFilter, DetectorLanesRiseByNineAndAHalfDecibelsWhileTheAudioLanesStayFlat)
{
    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        HFBiasFilter filter;
        filter.prepare (sampleRate, 1);

        for (const double frequency : { 30.0, 500.0, 1500.0, 5000.0, 15000.0 })
        {
            SCOPED_TRACE (juce::String (frequency) + " Hz at " + juce::String (sampleRate) + " Hz");
            // The five frequencies share one filter, so the state the last sine left must go
            // first.
            filter.reset();
            const auto length = (int) sampleRate;
            const auto input = sine (frequency, sampleRate, length);
            auto output = input;
            run (filter, output, false);

            // After a tenth of a second the response is steady.
            const auto settled = length / 10;
            for (size_t lane = 0; lane < 4; ++lane)
            {
                // The remaining 0.9 s holds whole periods of each test frequency, 27 of them at 30
                // Hz, so no partial cycle biases the amplitude.
                std::vector<float> part;
                for (int i = settled; i < length; ++i)
                    part.push_back (output[(size_t) i][lane]);

                const auto amplitude = std::sqrt (example::sineAmplitudeSquared (part.data(), 0, (int) part.size(), frequency, sampleRate));
                const auto measured = juce::Decibels::gainToDecibels (amplitude);
                const auto expected = lane < 2 ? 0.0 : juce::Decibels::gainToDecibels (shelfGain (frequency, sampleRate));
                EXPECT_NEAR (measured, expected, 0.01) << "lane " << lane;
            }
        }
    }

    // Telling points of the shelf: unity below, sqrt 3 at its centre, three times at Nyquist.
    EXPECT_NEAR (shelfGain (1500.0, 48000.0), std::sqrt (3.0), 1.0e-6);
    // One hertz short of Nyquist, since the tangent has its pole there; the limit is 3, the ratio
    // of the two time constants.
    EXPECT_NEAR (shelfGain (23999.0, 48000.0), 3.0, 0.01);
    EXPECT_NEAR (shelfGain (10.0, 48000.0), 1.0, 1.0e-3);
}

TEST (HFBiasFilter, AudioLanesPassUnchanged)
{
    HFBiasFilter filter;
    filter.prepare (48000.0, 1);

    std::vector<Sample> samples (4800);
    juce::Random random (5);
    for (auto& s : samples)
        s = Sample (random.nextFloat() - 0.5f, random.nextFloat() - 0.5f, random.nextFloat() - 0.5f, 0.0f);

    auto output = samples;
    run (filter, output, false);

    for (size_t i = 0; i < samples.size(); ++i)
        for (size_t lane = 0; lane < 2; ++lane)
            ASSERT_NEAR (output[i][lane], samples[i][lane], 1.0e-6f) << "sample " << i;
}

TEST (HFBiasFilter, SwitchingOnAfterBypassStartsFromClearedState)
{
    constexpr int length = 4800; // two fades at 48 kHz

    HFBiasFilter used, fresh;
    used.prepare (48000.0, length);
    // Requested before prepare, which then starts in the bypassed state without a fade, so both
    // filters can later switch on in the same block.
    fresh.crossfade.requested = true;
    fresh.prepare (48000.0, length);

    // A constant input leaves the detector lanes' state far from zero.
    std::vector<Sample> constant ((size_t) length, Sample (1.0f));
    run (used, constant, true);
    used.crossfade.requested = true;
    std::vector<Sample> fadingOut ((size_t) length, Sample (1.0f));
    run (used, fadingOut, true);
    // If no state were left over, the comparison at the end could not tell whether it gets
    // cleared.
    ASSERT_NE (used.state[2], 0.0f);

    std::vector<Sample> bypassed ((size_t) length, Sample (0.25f));
    run (used, bypassed, true);
    // Lane 2 is the telling one: lanes 0 and 1 pass unchanged even while the filter runs.
    for (const auto& s : bypassed)
        ASSERT_EQ (s[2], 0.25f) << "the view passes unchanged while bypassed";

    used.crossfade.requested = false;
    fresh.crossfade.requested = false;
    const auto input = sine (3000.0, 48000.0, length);
    auto fromUsed = input, fromFresh = input;
    run (used, fromUsed, true);
    run (fresh, fromFresh, true);

    for (size_t i = 0; i < input.size(); ++i)
        for (size_t lane = 0; lane < 4; ++lane)
            ASSERT_EQ (fromUsed[i][lane], fromFresh[i][lane]) << "sample " << i << " lane " << lane;
}
