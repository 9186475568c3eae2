/*
 * Tests a third-order high-pass and a second-order low-pass, both working on four packed lanes, by
 * their coefficients, measured responses and behaviour under the bypass switch. The response tests
 * feed an impulse to a freshly prepared filter and sum its output against a complex sinusoid to
 * get the gain at one frequency. The typed tests run the same body for both filters, reaching them
 * through the overloads of prepareFilter, runSwitched and statesOf. A cut-off or Q written to
 * pending before prepareFilter is in force at once; a cut-off written later is glided to.
 */
#include <gtest/gtest.h>

#include "plugin/dsp/HP3.h"
#include "vlib/dsp/BypassProcessorWrapper.h"
#include "vlib/dsp/SmoothIIRFilter.h"

#include <complex>
#include <vector>

namespace
{

using vlib::float4;
using LowPass = vlib::BypassProcessorWrapper<vlib::SmoothIIRFilter<(vlib::iir::Analog) 5, (vlib::iir::Method) 2, float4, float, 1>,
                                             float4>;

// Prepared as the processing chain prepares them: one channel, the crossfade included.
void prepareFilter (HP3& filter, double sampleRate, uint32_t blockSize)
{
    filter.prepareSmoothed ({ sampleRate, blockSize, 1 });
}

// Mind the argument order: prepareSmoothed takes the block size before the channel count,
// crossfade.prepare after it.
void prepareFilter (LowPass& filter, double sampleRate, uint32_t blockSize)
{
    filter.prepareSmoothed ({ sampleRate, blockSize, 1 });
    filter.crossfade.prepare (sampleRate, 1, blockSize);
}

// One block under the switch, in the chain's calling order.
void runSwitched (HP3& filter, const vlib::ProcessContext& context)
{
    // beginBlock returns true while bypassed, so the filter does not run and its state stands
    // still. It calls the lambda when a fade-in starts, before the first sample is filtered, and
    // endBlock must follow the filtering to mix the input back in.
    if (! filter.crossfade.beginBlock (context.view, [&filter] { filter.resetSmoothed(); }))
    {
        filter.processSmoothed (context);
        filter.crossfade.endBlock (context.view);
    }
}

void runSwitched (LowPass& filter, const vlib::ProcessContext& context)
{
    filter.processWithBypass (context);
}

// The first element is state1 for both filters; the switching test looks at it to see that a
// fade-out leaves state behind.
std::vector<float4> statesOf (const HP3& filter) { return { filter.state1, filter.state2, filter.onePoleState }; }
std::vector<float4> statesOf (const LowPass& filter) { return { filter.state1[0], filter.state2[0] }; }

bool sameLanes (float4 a, float4 b)
{
    // Unlike ==, comparing bytes tells -0 from +0 and lets a NaN match an identical one.
    return std::memcmp (&a, &b, sizeof (a)) == 0;
}

// One channel of packed samples.
struct Signal
{
    explicit Signal (size_t n) : samples (n), channel (samples.data()) {}
    // channel must point into this object's own samples; a memberwise copy would leave it aimed at
    // the other signal's storage.
    Signal (const Signal& other) : samples (other.samples), channel (samples.data()) {}
    Signal& operator= (const Signal&) = delete;

    // The view takes the address of the channel member, so the Signal has to outlive the context.
    vlib::ProcessContext context (uint32_t start, uint32_t n) { return { false, { &channel, 1, start, n } }; }
    vlib::ProcessContext whole() { return context (0, (uint32_t) samples.size()); }

    // Declared before channel, because members are initialised in this order and channel reads
    // samples.data().
    std::vector<float4> samples;
    float4* channel;
};

Signal noise (size_t n, int seed)
{
    // The fixed seed repeats the signal. Which lane gets which number depends on the order the
    // compiler evaluates the arguments in, so do not compare against stored samples.
    juce::Random random (seed);
    Signal s (n);
    for (auto& x : s.samples)
        x = float4 (random.nextFloat() * 2.0f - 1.0f, random.nextFloat() * 2.0f - 1.0f,
                    random.nextFloat() * 2.0f - 1.0f, random.nextFloat() * 2.0f - 1.0f);
    return s;
}

// The filter's response to a unit impulse, lane by lane, with each lane's impulse scaled.
template <typename Filter>
std::vector<float4> impulseResponse (Filter& filter, size_t n)
{
    Signal s (n);
    // Lane 0 gets the unit impulse that gainDb measures by default. The other factors are powers
    // of two, which change only a float's exponent and sign, so the lanes round alike.
    s.samples[0] = float4 (1.0f, 2.0f, 0.5f, -4.0f);
    filter.processSmoothed (s.whole());
    return s.samples;
}

double gainDb (const std::vector<float4>& response, double frequency, double sampleRate, size_t lane = 0)
{
    // A Fourier sum at one frequency over the whole response, which must have died away by its
    // end. Lane 1 would read 6.02 dB higher, because its impulse is 2.
    std::complex<double> sum;
    for (size_t n = 0; n < response.size(); ++n)
        sum += (double) response[n][lane] * std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency * (double) n / sampleRate);
    return 20.0 * std::log10 (std::abs (sum));
}

void expectLanesFilteredAlike (const std::vector<float4>& response)
{
    // Scaling by powers of two is exact until the response sinks towards denormals.
    for (const auto& x : response)
    {
        // Goes on instead of stopping, as an oscillating response can pass near zero and grow
        // again.
        if (std::abs (x[0]) < 1e-30f)
            continue;

        ASSERT_EQ (x[1], 2.0f * x[0]);
        ASSERT_EQ (x[2], 0.5f * x[0]);
        ASSERT_EQ (x[3], -4.0f * x[0]);
    }
}

//==============================================================================
TEST (HP3, MeasuredResponseIsThirdOrderButterworth)
{
    struct Case
    {
        double sampleRate;
        float cutoff;
    };
    const Case cases[] = { { 48000.0, 25.0f }, { 48000.0, 100.0f }, { 48000.0, 1000.0f }, { 96000.0, 1600.0f } };

    for (const auto& c : cases)
    {
        HP3 filter;
        filter.cutoff.pending = c.cutoff;
        prepareFilter (filter, c.sampleRate, 1 << 16);
        const auto h = impulseResponse (filter, 1 << 16);

        // The design gives 1 / (1 + (fc / f)^6) for the squared gain: 1/2 at the cut-off is -3.01
        // dB, 1/65 an octave below is -18.13 dB and 64/65 an octave above is -0.067 dB.
        EXPECT_NEAR (gainDb (h, c.cutoff, c.sampleRate), -3.01, 0.005) << c.cutoff << " Hz at " << c.sampleRate;
        EXPECT_NEAR (gainDb (h, c.cutoff * 0.5, c.sampleRate), -18.1, 0.1) << c.cutoff << " Hz at " << c.sampleRate;
        EXPECT_NEAR (gainDb (h, c.cutoff * 2.0, c.sampleRate), -0.07, 0.005) << c.cutoff << " Hz at " << c.sampleRate;
        EXPECT_NEAR (gainDb (h, c.sampleRate * 0.5, c.sampleRate), 0.0, 1e-4) << c.cutoff << " Hz at " << c.sampleRate;
        expectLanesFilteredAlike (h);
    }
}

TEST (HP3, ConstantDecaysToZeroAndAlternatingSignPasses)
{
    juce::ScopedNoDenormals noDenormals;
    HP3 filter;
    filter.cutoff.pending = 25.0f;
    prepareFilter (filter, 48000.0, 48000);

    Signal dc (48000), nyquist (48000);
    for (size_t n = 0; n < 48000; ++n)
    {
        dc.samples[n] = float4 (1.0f);
        nyquist.samples[n] = float4 (n % 2 == 0 ? 1.0f : -1.0f);
    }

    filter.processSmoothed (dc.whole());
    EXPECT_LT (std::abs (dc.samples.back()[0]), 1e-6f);

    filter.resetSmoothed();
    filter.processSmoothed (nyquist.whole());
    // Only the end is compared, after the start-up transient of the 25 Hz filter has died away.
    for (size_t n = 47990; n < 48000; ++n)
        EXPECT_NEAR (nyquist.samples[n][0], n % 2 == 0 ? 1.0f : -1.0f, 1e-5f);
}

//==============================================================================
TEST (LowPass, CoefficientsAndMeasuredGainsMatchTheDesign)
{
    struct Case
    {
        float cutoff;
        double sampleRate;
        float b0, b1, a1, a2;
        double atCutoff, atQuarter, atNyquist;
    };

    // The gains follow from the coefficients. In the first row b0 + b1 = 1 + a1 + a2 = 1.05621
    // gives unity at 0 Hz, and (b0 - b1) / (1 - a1 + a2) = 0.62417 / 1.02339 = 0.6099 gives -4.29
    // dB at Nyquist.
    const Case cases[] = {
        { 16000.0f, 44100.0, 0.84019f, 0.21602f, 0.01641f, 0.03980f, -2.73, -0.88, -4.29 },
        { 16000.0f, 48000.0, 0.79990f, 0.21102f, -0.04081f, 0.05172f, -2.86, -1.19, -5.37 },
        { 1000.0f, 48000.0, 0.01219f, 0.00343f, -1.81538f, 0.83100f, -3.01, -43.17, -52.39 },
    };

    for (const auto& c : cases)
    {
        LowPass filter;
        filter.cutoff.pending = c.cutoff;
        prepareFilter (filter, c.sampleRate, 4096);

        EXPECT_NEAR (filter.b0, c.b0, 5e-6) << c.cutoff << " Hz at " << c.sampleRate;
        EXPECT_NEAR (filter.b1, c.b1, 5e-6) << c.cutoff << " Hz at " << c.sampleRate;
        EXPECT_NEAR (filter.a1, c.a1, 5e-6) << c.cutoff << " Hz at " << c.sampleRate;
        EXPECT_NEAR (filter.a2, c.a2, 5e-6) << c.cutoff << " Hz at " << c.sampleRate;

        const auto h = impulseResponse (filter, 4096);
        const auto quarter = c.sampleRate / 4.0;
        const auto ratio = quarter / c.cutoff;
        // With Q at 1 / sqrt 2 the sum in the logarithm equals 1 + ratio^4. For 16 kHz at 48 kHz
        // the ratio is 0.75, so 1.3164 gives -1.19 dB. The digital filter meets the analog curve
        // at this quarter of the sample rate, but not at a high cut-off, where it reads -2.86 dB
        // instead of -3.01.
        const auto analogAtQuarter = -10.0 * std::log10 (std::pow (1.0 - ratio * ratio, 2.0) + 2.0 * ratio * ratio);

        EXPECT_NEAR (gainDb (h, 0.0, c.sampleRate), 0.0, 1e-5) << c.cutoff << " Hz at " << c.sampleRate;
        EXPECT_NEAR (gainDb (h, c.cutoff, c.sampleRate), c.atCutoff, 0.005) << c.cutoff << " Hz at " << c.sampleRate;
        EXPECT_NEAR (gainDb (h, quarter, c.sampleRate), c.atQuarter, 0.005) << c.cutoff << " Hz at " << c.sampleRate;
        EXPECT_NEAR (gainDb (h, quarter, c.sampleRate), analogAtQuarter, 1e-3) << c.cutoff << " Hz at " << c.sampleRate;
        EXPECT_NEAR (gainDb (h, c.sampleRate / 2.0, c.sampleRate), c.atNyquist, 0.005) << c.cutoff << " Hz at " << c.sampleRate;
        expectLanesFilteredAlike (h);
    }
}

TEST (LowPass, LowQTakesTheRealPoleBranch)
{
    // Poles exp (p T) of the analog poles p = w (-zeta +- sqrt (zeta^2 - 1)).
    for (float q : { 0.5f, 0.4f, 0.2f })
    {
        LowPass filter;
        filter.cutoff.pending = 2000.0f;
        filter.q.pending = q;
        prepareFilter (filter, 48000.0, 4096);

        const double w = 2.0 * juce::MathConstants<double>::pi * 2000.0, zeta = 0.5 / q, t = 1.0 / 48000.0;
        // zeta is 1, 1.25 and 2.5 for the three values, so the radicand does not go negative; Q =
        // 0.5 is the double pole. For Q = 0.4 the poles are -w/2 and -2w, z1 = 0.8773 and z2 =
        // 0.5924, hence a1 = -1.4697 and a2 = 0.5197.
        const double root = std::sqrt (zeta * zeta - 1.0);
        const double z1 = std::exp (w * (-zeta + root) * t), z2 = std::exp (w * (-zeta - root) * t);

        EXPECT_NEAR (filter.a1, -(z1 + z2), 1e-5) << q;
        EXPECT_NEAR (filter.a2, z1 * z2, 1e-5) << q;

        const auto h = impulseResponse (filter, 4096);
        EXPECT_NEAR (gainDb (h, 0.0, 48000.0), 0.0, 1e-5) << q;
    }
}

TEST (LowPass, CoefficientsStayFiniteAtEverySampleRateAndLimit)
{
    for (double sampleRate : { 8000.0, 11025.0, 16000.0, 22050.0, 44100.0, 96000.0, 192000.0, 384000.0 })
    {
        for (float cutoff : { 250.0f, 1000.0f, 4000.0f, 16000.0f })
        {
            // Some pairs put the cut-off above Nyquist: 16 kHz at a rate of 8 kHz is four times
            // it.
            LowPass filter;
            filter.cutoff.pending = cutoff;
            prepareFilter (filter, sampleRate, 64);

            for (float coefficient : { filter.b0, filter.b1, filter.a1, filter.a2 })
                EXPECT_TRUE (std::isfinite (coefficient)) << cutoff << " Hz at " << sampleRate;
            // Equal sums of numerator and denominator at z = 1 mean unity gain at 0 Hz.
            EXPECT_NEAR (filter.b0 + filter.b1, 1.0f + filter.a1 + filter.a2, 1e-6f);
        }
    }
}

//==============================================================================
// Behaviour both cut filters share.
template <typename Filter>
class CutFilter : public ::testing::Test
{
};

using CutFilterTypes = ::testing::Types<HP3, LowPass>;
// A further filter type needs overloads of the three helpers as well as accessible cutoff,
// crossfade, b0, a1 and a2 members.
TYPED_TEST_SUITE (CutFilter, CutFilterTypes);

TYPED_TEST (CutFilter, CutOffGlidesMultiplicativelyOverFiftyMilliseconds)
{
    // 25 to 100 Hz for the high-pass, 4 to 16 kHz for the low-pass: half-way is the geometric mean.
    const float from = std::is_same_v<TypeParam, HP3> ? 25.0f : 4000.0f;

    TypeParam filter;
    filter.cutoff.pending = from;
    prepareFilter (filter, 48000.0, 1200);

    // Set after prepareFilter, so it is glided to. 1200 samples are 25 ms, half the glide: 25 Hz
    // times sqrt 4 is 50 Hz, where a linear glide would have reached 62.5 Hz.
    filter.cutoff.pending = from * 4.0f;
    auto s = noise (1200, 1);
    filter.processSmoothed (s.whole());
    EXPECT_NEAR (filter.cutoff.value.getCurrentValue(), from * 2.0f, from * 2e-4f);

    // The coefficients in use are those of the value reached.
    TypeParam reference;
    reference.cutoff.pending = filter.cutoff.value.getCurrentValue();
    prepareFilter (reference, 48000.0, 1200);
    EXPECT_EQ (filter.b0, reference.b0);
    EXPECT_EQ (filter.a1, reference.a1);
    EXPECT_EQ (filter.a2, reference.a2);

    filter.processSmoothed (s.whole());
    EXPECT_EQ (filter.cutoff.value.getCurrentValue(), from * 4.0f);
}

TYPED_TEST (CutFilter, SwitchingFadesOutFreezesThenResetsAndFadesIn)
{
    constexpr uint32_t blockSize = 480; // a fade of 2400 samples is five blocks
    constexpr double sampleRate = 48000.0;

    // alwaysOn gets the same input but is not switched, so its output is the wet signal the mix is
    // checked against.
    TypeParam filter, alwaysOn;
    prepareFilter (filter, sampleRate, blockSize);
    prepareFilter (alwaysOn, sampleRate, blockSize);

    int seed = 0;
    auto runBlock = [&] (TypeParam& f, const Signal& input) {
        auto s = input;
        runSwitched (f, s.context (0, blockSize));
        return s;
    };

    for (int block = 0; block < 3; ++block)
    {
        const auto in = noise (blockSize, ++seed);
        runBlock (filter, in);
        runBlock (alwaysOn, in);
    }

    // Off: the filtered signal fades out linearly against the input.
    filter.crossfade.requested = true;
    for (int block = 0; block < 5; ++block)
    {
        const auto in = noise (blockSize, ++seed);
        const auto out = runBlock (filter, in);
        const auto wet = runBlock (alwaysOn, in);

        for (uint32_t j = 0; j < blockSize; ++j)
        {
            // The ramp steps before it is applied: the first sample has a dry share of 1/2400 and
            // the last of the fifth block 2400/2400, so the next block is already bypassed.
            const auto dryShare = (float) (block * (int) blockSize + (int) j + 1) / 2400.0f;
            for (size_t lane = 0; lane < 4; ++lane)
                ASSERT_NEAR (out.samples[j][lane], wet.samples[j][lane] * (1.0f - dryShare) + in.samples[j][lane] * dryShare, 1e-4f);
        }
    }

    // Bypassed: the block passes untouched and the state stands still.
    const auto frozen = statesOf (filter);
    for (int block = 0; block < 3; ++block)
    {
        const auto in = noise (blockSize, ++seed);
        const auto out = runBlock (filter, in);
        for (uint32_t j = 0; j < blockSize; ++j)
            ASSERT_TRUE (sameLanes (out.samples[j], in.samples[j]));
    }
    const auto stillFrozen = statesOf (filter);
    for (size_t i = 0; i < frozen.size(); ++i)
        EXPECT_TRUE (sameLanes (frozen[i], stillFrozen[i]));
    EXPECT_FALSE (sameLanes (frozen[0], float4())) << "the fade-out must leave state behind for this test to tell";

    // On again: the filter starts from cleared state, like a fresh one, and fades in.
    filter.crossfade.requested = false;
    TypeParam fresh;
    prepareFilter (fresh, sampleRate, blockSize);

    for (int block = 0; block < 6; ++block)
    {
        const auto in = noise (blockSize, ++seed);
        const auto out = runBlock (filter, in);
        const auto wet = runBlock (fresh, in);

        for (uint32_t j = 0; j < blockSize; ++j)
        {
            // The sixth block lies past the ramp; the limit holds the share at 1, as 2401/2400
            // would overshoot.
            const auto wetShare = juce::jmin (1.0f, (float) (block * (int) blockSize + (int) j + 1) / 2400.0f);
            for (size_t lane = 0; lane < 4; ++lane)
                ASSERT_NEAR (out.samples[j][lane], wet.samples[j][lane] * wetShare + in.samples[j][lane] * (1.0f - wetShare), 1e-4f);
        }
    }
}

TYPED_TEST (CutFilter, StateRunsOnAcrossBlocks)
{
    // At a steady cut-off, one long block and the same samples cut into blocks of 1,
    // 7 and 64 samples give the same output bit for bit.
    constexpr uint32_t length = 4096;
    const auto input = noise (length, 11);

    TypeParam whole;
    prepareFilter (whole, 48000.0, length);
    auto expected = input;
    runSwitched (whole, expected.whole());

    for (const uint32_t blockSize : { 1u, 7u, 64u })
    {
        SCOPED_TRACE (blockSize);
        TypeParam split;
        prepareFilter (split, 48000.0, blockSize);

        auto output = input;
        // The last block may be short: 4096 is 585 blocks of 7 and one sample over.
        for (uint32_t start = 0; start < length; start += blockSize)
            runSwitched (split, output.context (start, std::min (blockSize, length - start)));

        for (uint32_t j = 0; j < length; ++j)
            ASSERT_TRUE (sameLanes (output.samples[j], expected.samples[j])) << "sample " << j;
    }
}

TYPED_TEST (CutFilter, EmptyViewsChangeNothingAndOnlyChannelZeroIsFiltered)
{
    TypeParam filter;
    prepareFilter (filter, 48000.0, 256);
    auto s = noise (256, 7);
    filter.processSmoothed (s.whole());
    const auto before = statesOf (filter);

    // The null channel list comes with a channel count of 0, so it must not be read.
    filter.process ({ nullptr, 0, 0, 256 });
    filter.process ({ &s.channel, 1, 10, 0 });

    const auto after = statesOf (filter);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE (sameLanes (before[i], after[i]));

    auto first = noise (64, 8);
    auto second = noise (64, 9);
    const auto untouched = second.samples;
    float4* channels[] = { first.channel, second.channel };
    filter.process ({ channels, 2, 0, 64 });

    for (size_t j = 0; j < 64; ++j)
        EXPECT_TRUE (sameLanes (second.samples[j], untouched[j]));
}

} // namespace
