#include <gtest/gtest.h>

#include "plugin/processor/CalmorAudioProcessor.h"
#include "vlib/dsp/FastMath.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace
{

using vlib::float4;
using vlib::float8;

struct Forms
{
    const char* name;
    float (*one) (float);
    float4 (*four) (float4);
    float8 (*eight) (float8);
};

const Forms coarseLog2Forms { "coarseLog2", vlib::coarseLog2<float>, vlib::coarseLog2<float4>, vlib::coarseLog2<float8> };
const Forms fastLog2Forms { "fastLog2", vlib::fastLog2<float>, vlib::fastLog2<float4>, vlib::fastLog2<float8> };
const Forms coarsePow2Forms { "coarsePow2", vlib::coarsePow2<float>, vlib::coarsePow2<float4>, vlib::coarsePow2<float8> };
const Forms fastPow2Forms { "fastPow2", vlib::fastPow2<float>, vlib::fastPow2<float4>, vlib::fastPow2<float8> };
const Forms fastExpForms { "fastExp", vlib::fastExp<float>, vlib::fastExp<float4>, vlib::fastExp<float8> };
const Forms taylorCosForms { "taylorCos", vlib::taylorCos<float>, vlib::taylorCos<float4>, vlib::taylorCos<float8> };
const Forms taylorSinForms { "taylorSin", vlib::taylorSin<float>, vlib::taylorSin<float4>, vlib::taylorSin<float8> };

uint32_t bitsOf (float x)
{
    uint32_t u;
    std::memcpy (&u, &x, sizeof (u));
    return u;
}

float floatOf (uint32_t u)
{
    float x;
    std::memcpy (&x, &u, sizeof (x));
    return x;
}

// Every positive normal float, sampled by bit pattern with a step that is prime to
// the mantissa's period, so every exponent and many mantissas are visited.
std::vector<float> positiveNormalFloats()
{
    std::vector<float> xs;
    for (uint32_t u = bitsOf (FLT_MIN); u < bitsOf (FLT_MAX); u += 1009)
        xs.push_back (floatOf (u));
    xs.push_back (FLT_MAX);
    return xs;
}

std::vector<float> evenlySpaced (float from, float to, int count)
{
    std::vector<float> xs;
    for (int i = 0; i <= count; ++i)
        xs.push_back (from + (to - from) * (float) i / (float) count);
    return xs;
}

// The three forms evaluated over the same arguments, with the vector forms fed
// different arguments in every lane.
struct Results
{
    std::vector<float> one, four, eight;
};

Results evaluate (const Forms& f, const std::vector<float>& xs)
{
    Results r;
    for (auto x : xs)
        r.one.push_back (f.one (x));

    for (size_t i = 0; i < xs.size(); i += 4)
    {
        float4 in;
        for (size_t lane = 0; lane < 4; ++lane)
            in.set (lane, xs[std::min (i + lane, xs.size() - 1)]);
        const auto out = f.four (in);
        for (size_t lane = 0; lane < 4 && i + lane < xs.size(); ++lane)
            r.four.push_back (out[lane]);
    }

    for (size_t i = 0; i < xs.size(); i += 8)
    {
        alignas (32) float in[8];
        for (size_t lane = 0; lane < 8; ++lane)
            in[lane] = xs[std::min (i + lane, xs.size() - 1)];
        const auto out = f.eight (float8::load (in));
        for (size_t lane = 0; lane < 8 && i + lane < xs.size(); ++lane)
            r.eight.push_back (out[lane]);
    }

    return r;
}

//==============================================================================
struct Example
{
    const Forms& forms;
    float argument;
    double expected;
    double tolerance;
    bool relative;
};

TEST (FastMath, MatchesTheWorkedExamplesInEveryForm)
{
    // fastLog2's examples hold for an exact reciprocal; the estimate may move them by up to 7.4e-4.
    const Example examples[] = {
        { coarseLog2Forms, 2.0f, 1.04306, 5e-6, false },
        { coarseLog2Forms, 10.0f, 3.29306, 5e-6, false },
        { coarseLog2Forms, 640.0f, 9.29306, 5e-6, false },
        { fastLog2Forms, 2.0f, 1.000069, 7.5e-4, false },
        { fastLog2Forms, 640.0f, 9.32194, 7.5e-4, false },
        { fastLog2Forms, 1000.0f, 9.965791, 7.5e-4, false },
        { fastLog2Forms, 0.0f, -127.0, 1e-3, false },
        { coarsePow2Forms, 0.0f, 0.97847, 5e-6, true },
        // The engine's inverse threshold power at the lowest threshold, -140 dB.
        { coarsePow2Forms, CalmorCoreProcessor::log2InversePowerPerDecibel * -140.0f, 1.0302e14, 1e-4, true }, // 1.03015e14 exactly
        { fastPow2Forms, 0.0f, 1.0000305, 5e-8, true },
        { fastPow2Forms, 1.0f, 2.0000610, 5e-8, true },
        { fastPow2Forms, -1.0f, 0.50001526, 5e-8, true },
        { fastPow2Forms, 0.5f, 1.4142456, 5e-8, true },
        { fastExpForms, 0.0f, 1.0, 0.0, true },
        { fastExpForms, 1.0f, std::exp (1.0), 3e-7, true },
        { taylorCosForms, 2.0f, -0.41587, 5e-6, false },
        { taylorCosForms, 3.14159265f, -0.976, 5e-4, false },
    };

    for (const auto& e : examples)
    {
        const auto r = evaluate (e.forms, { e.argument });
        const auto tolerance = e.relative ? e.tolerance * std::abs (e.expected) : e.tolerance;

        for (auto value : { r.one[0], r.four[0], r.eight[0] })
            EXPECT_NEAR (value, e.expected, tolerance) << e.forms.name << " (" << e.argument << ")";
    }

    EXPECT_EQ (vlib::fastPow2 (0.0f), 1.0f + 1.0f / 32768.0f);
    EXPECT_EQ (vlib::fastExp (0.0f), 1.0f);
}

//==============================================================================
struct Sweep
{
    const Forms& forms;
    std::vector<float> arguments;
    std::function<double (double)> exact;
    double bound;
    bool relative;
};

TEST (FastMath, WorstErrorOverTheValidRangeStaysWithinTheBound)
{
    const Sweep sweeps[] = {
        // At exact powers of two the error is +0.04306, near a mantissa of 1.44 -0.04304.
        { coarseLog2Forms, positiveNormalFloats(), [] (double x) { return std::log2 (x); }, 0.0431, false },
        { fastLog2Forms, positiveNormalFloats(), [] (double x) { return std::log2 (x); }, 9e-4, false },
        // Outside p in [-125.957, 128.043) the written exponent field is 0 or 255.
        { coarsePow2Forms, evenlySpaced (-125.95f, 128.04f, 400000), [] (double p) { return std::exp2 (p); }, 0.031, true },
        // Summed from the left, v is rounded three times at its resolution of 2^-15:
        // up to 6.68e-5 (near p = -121).
        { fastPow2Forms, evenlySpaced (-126.0f, 127.999f, 400000), [] (double p) { return std::exp2 (p); }, 6.7e-5, true },
        // Results below the smallest normal float (x < -87.3365) are denormal and
        // lose precision (3.6e-7 at -87.68); the audio thread flushes them to 0.
        { fastExpForms, evenlySpaced (-87.33f, 88.376f, 400000), [] (double x) { return std::exp (x); }, 3.05e-7, true },
        { taylorCosForms, evenlySpaced (-2.0f, 2.0f, 100000), [] (double w) { return std::cos (w); }, 2.75e-4, false },
        { taylorCosForms, evenlySpaced (-2.5f, 2.5f, 100000), [] (double w) { return std::cos (w); }, 2.55e-3, false },
        { taylorSinForms, evenlySpaced (-2.0f, 2.0f, 100000), [] (double w) { return std::sin (w); }, 1.45e-3, false },
        { taylorSinForms, evenlySpaced (-2.5f, 2.5f, 100000), [] (double w) { return std::sin (w); }, 1.05e-2, false },
    };

    for (const auto& s : sweeps)
    {
        const auto r = evaluate (s.forms, s.arguments);

        for (const auto* results : { &r.one, &r.four, &r.eight })
        {
            double worst = 0.0;
            float worstArgument = 0.0f;

            for (size_t i = 0; i < s.arguments.size(); ++i)
            {
                const auto exact = s.exact ((double) s.arguments[i]);
                auto error = std::abs ((double) (*results)[i] - exact);
                if (s.relative)
                    error /= exact;

                if (! (error <= worst))
                {
                    worst = error;
                    worstArgument = s.arguments[i];
                }
            }

            EXPECT_LE (worst, s.bound) << s.forms.name << " worst at " << worstArgument;
        }
    }
}

TEST (FastMath, SeriesErrorsAtTwoAndTwoAndAHalfRadians)
{
    EXPECT_NEAR (vlib::taylorCos (2.0f) - std::cos (2.0), 2.7e-4, 0.05e-4);
    EXPECT_NEAR (vlib::taylorCos (2.5f) - std::cos (2.5), 2.5e-3, 0.05e-3);
    EXPECT_NEAR (std::sin (2.0) - vlib::taylorSin (2.0f), 1.4e-3, 0.05e-3);
    EXPECT_NEAR (std::sin (2.5) - vlib::taylorSin (2.5f), 1.0e-2, 0.05e-2);
}

TEST (FastMath, OneFourAndEightLanesAgreeLaneByLane)
{
    const std::pair<const Forms*, std::vector<float>> cases[] = {
        { &coarseLog2Forms, positiveNormalFloats() },
        { &fastLog2Forms, positiveNormalFloats() },
        { &coarsePow2Forms, evenlySpaced (-125.95f, 128.04f, 100000) },
        { &fastPow2Forms, evenlySpaced (-126.0f, 127.999f, 100000) },
        { &fastExpForms, evenlySpaced (-87.68f, 88.37f, 100000) },
        { &taylorCosForms, evenlySpaced (-2.5f, 2.5f, 10000) },
        { &taylorSinForms, evenlySpaced (-2.5f, 2.5f, 10000) },
    };

    for (const auto& [forms, arguments] : cases)
    {
        const auto r = evaluate (*forms, arguments);

        for (size_t i = 0; i < arguments.size(); ++i)
        {
            ASSERT_EQ (bitsOf (r.four[i]), bitsOf (r.eight[i])) << forms->name << " (" << arguments[i] << ")";

            // One float divides exactly where the vector forms refine the estimate; that
            // moves the fixed-point result by at most one step of 2^-15.
            if (forms == &fastPow2Forms)
                ASSERT_NEAR (r.one[i], r.four[i], std::abs (r.four[i]) * 3.06e-5) << forms->name << " (" << arguments[i] << ")";
            else
                ASSERT_EQ (bitsOf (r.one[i]), bitsOf (r.four[i])) << forms->name << " (" << arguments[i] << ")";
        }
    }
}

// fastPow2 step by step, in single precision: t = p + 383; z from the pattern of t;
// v = p + 378.76422 - 1.4901291 z + 27.728 / (5.8425255 - z), summed from the left,
// with the product 1.4901291 z fused into its sum; the 256-offset write of v. One
// float divides exactly; the vector forms refine the reciprocal estimate once and
// fuse 27.728 times it into the last sum.
float fastPow2Steps (float p, bool exactDivision)
{
    const auto t = p + 383.0f;
    const auto z = floatOf (((bitsOf (t) << 8) & 0x007FFF00u) | 0x3F800000u);
    const auto sum = std::fma (-1.4901291f, z, p + 378.76422f);
    const auto denominator = 5.8425255f - z;

    float v;
    if (exactDivision)
    {
        v = sum + 27.728f / denominator;
    }
    else
    {
        const auto e = vlib::reciprocalEstimate (denominator);
        v = std::fma (27.728f, e * std::fma (-denominator, e, 2.0f), sum);
    }

    return floatOf ((bitsOf (v) << 8) & 0x7FFFFF00u);
}

TEST (FastMath, PowerOfTwoFollowsItsConstructionBitForBit)
{
    // The whole valid range, and the band floors of every range setting: the processor
    // scales a range of r dB, the engine turns it into a power of two.
    auto arguments = evenlySpaced (-126.0f, 127.999f, 4000000);
    const juce::NormalisableRange<float> range (-24.0f, 6.0f, 0.1f);
    for (int step = 0; step <= 300; ++step)
    {
        const auto decibels = range.snapToLegalValue (-24.0f + 0.1f * (float) step);
        const auto scaled = decibels * (decibels > 0.0f ? CalmorAudioProcessor::positiveRangeScale : CalmorAudioProcessor::negativeRangeScale);
        arguments.push_back (CalmorCoreProcessor::log2GainPerDecibel * scaled);
    }

    const auto r = evaluate (fastPow2Forms, arguments);
    int differing[3] {};
    float firstDiffering[3] {};

    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const auto exact = bitsOf (fastPow2Steps (arguments[i], true));
        const auto refined = bitsOf (fastPow2Steps (arguments[i], false));
        const uint32_t results[] { bitsOf (r.one[i]), bitsOf (r.four[i]), bitsOf (r.eight[i]) };
        const uint32_t expected[] { exact, refined, refined };

        for (int form = 0; form < 3; ++form)
            if (results[form] != expected[form] && differing[form]++ == 0)
                firstDiffering[form] = arguments[i];
    }

    for (int form = 0; form < 3; ++form)
        EXPECT_EQ (differing[form], 0) << (form == 0 ? "one" : form == 1 ? "four"
                                                                         : "eight")
                                       << " lanes, first at " << firstDiffering[form];
}

// The two series as written, in single precision: w^2, w^4 = w^2 w^2, w^6 = w^4 w^2 and
// w^8 = w^4 w^4 formed first (the sine's odd powers as w times them), then the terms
// summed from the left, each product of a coefficient and a power fused into its sum.
float cosineSum (float w)
{
    const auto w2 = w * w, w4 = w2 * w2, w6 = w4 * w2, w8 = w4 * w4;
    auto sum = std::fma (-0.5f, w2, 1.0f);
    sum = std::fma (0.041666668f, w4, sum);
    sum = std::fma (-0.0013888889f, w6, sum);
    return std::fma (2.4801588e-5f, w8, sum);
}

float sineSum (float w)
{
    const auto w2 = w * w, w4 = w2 * w2, w6 = w4 * w2;
    auto sum = std::fma (-0.16666667f, w * w2, w);
    sum = std::fma (0.0083333338f, w * w4, sum);
    return std::fma (-0.00019841270f, w * w6, sum);
}

TEST (FastMath, SeriesFollowTheirWrittenSumsBitForBit)
{
    // Evenly over both signs up to pi, and geometrically down to the smallest angles the
    // band-passes meet (25 Hz at 384 kHz is 4.1e-4 rad).
    auto angles = evenlySpaced (-3.1415927f, 3.1415927f, 1000000);
    for (int i = 0; i <= 100000; ++i)
        angles.push_back (1.0e-4f * std::pow (31415.927f, (float) i / 100000.0f));

    const std::pair<const Forms*, float (*) (float)> cases[] = { { &taylorCosForms, cosineSum }, { &taylorSinForms, sineSum } };

    for (const auto& [forms, written] : cases)
    {
        const auto r = evaluate (*forms, angles);
        int differing[3] {};
        float firstDiffering[3] {};

        for (size_t i = 0; i < angles.size(); ++i)
        {
            const auto expected = bitsOf (written (angles[i]));
            const uint32_t results[] { bitsOf (r.one[i]), bitsOf (r.four[i]), bitsOf (r.eight[i]) };

            for (int form = 0; form < 3; ++form)
                if (results[form] != expected && differing[form]++ == 0)
                    firstDiffering[form] = angles[i];
        }

        for (int form = 0; form < 3; ++form)
            EXPECT_EQ (differing[form], 0) << forms->name << ", " << (form == 0 ? "one" : form == 1 ? "four"
                                                                                                    : "eight")
                                           << " lanes, first at " << firstDiffering[form];
    }
}

TEST (FastMath, ExponentialClampsItsArgument)
{
    EXPECT_EQ (vlib::fastExp (-1000.0f), vlib::fastExp (-88.37626f));
    EXPECT_EQ (vlib::fastExp (1000.0f), vlib::fastExp (88.37626f));

    // 88.37626 x 1.442695 rounds to 127.49999 in single precision, so n = 127 and
    // even the top of the clamp stays finite.
    EXPECT_NEAR (vlib::fastExp (88.37626f), std::exp ((double) 88.37626f), 3e-7 * std::exp ((double) 88.37626f));
}

TEST (FastMath, RefinedEstimatesReachNearlyFullPrecision)
{
    for (auto a : { 1.0e-30f, 0.001f, 0.85208872f, 1.0f, 3.0f, 4.8425255f, 12345.678f, 1.0e30f })
    {
        EXPECT_NEAR (vlib::reciprocalEstimate (a), 1.0 / a, 1.5 / 4096.0 / a);
        EXPECT_NEAR (vlib::reciprocalSqrtEstimate (a), 1.0 / std::sqrt ((double) a), 1.5 / 4096.0 / std::sqrt ((double) a));

        EXPECT_NEAR (vlib::reciprocalRefined (a), 1.0 / a, 4e-7 / a);
        EXPECT_NEAR (vlib::reciprocalSqrtRefined (a), 1.0 / std::sqrt ((double) a), 4e-7 / std::sqrt ((double) a));
        EXPECT_NEAR (vlib::sqrtRefined (a), std::sqrt ((double) a), 4e-7 * std::sqrt ((double) a));

        const auto four = vlib::sqrtRefined (float4 (a));
        const auto eight = vlib::reciprocalRefined (float8 (a));
        for (size_t lane = 0; lane < 4; ++lane)
            EXPECT_EQ (four[lane], vlib::sqrtRefined (a));
        for (size_t lane = 0; lane < 8; ++lane)
            EXPECT_EQ (eight[lane], vlib::reciprocalRefined (a));
    }
}

} // namespace
