#include "plugin/CalmorCoreProcessor.h"

#include "vlib/dsp/FastMath.h"
#include "vlib/dsp/SaneState.h"

#include <algorithm>

namespace
{
using float4 = vlib::simd<16, float>;
using float8 = vlib::simd<32, float>;

constexpr float smallestNormal = 1.17549435e-38f;

// 1 - c^2 as the sine's square, with the tiny and zero cases pinned to 0.
float8 sineFromCosine (float8 c) noexcept
{
    const auto square = vlib::negMulAdd (c, c, float8 (1.0f));
    return vlib::select (vlib::lessThan (vlib::abs (square), float8 (smallestNormal)), float8(), vlib::sqrt (square));
}

struct BandPass
{
    float8 b0, a1, a2;
};

// The band-pass b0 (1 - z^-2) / (1 + a1 z^-1 + a2 z^-2) of peak gain 1, for a
// cosine and sine of the centre angle and a bandwidth term x = log2 of the
// alpha factor, written in powers of two.
BandPass bandPass (float8 c, float8 s, float8 x) noexcept
{
    const auto p = vlib::fastPow2 (x);
    const auto alpha = s * (p - vlib::reciprocalEstimate (p));
    const auto n = float8 (1.0f) / (float8 (1.0f) + alpha);
    const auto b0 = alpha * n;
    return { b0, (float8 (-2.0f) * c) * n, n - b0 };
}

// Stage k takes lanes 2k and 2k + 1 of the sixteen, each twice: (S[2k], S[2k], S[2k+1], S[2k+1]).
template <typename Field>
void spreadToStages (CalmorCoreProcessor::Stage* bankStages, Field field, float8 values) noexcept
{
    const float8 low = _mm256_unpacklo_ps (values.v, values.v);
    const float8 high = _mm256_unpackhi_ps (values.v, values.v);
    low.lowHalf().store (bankStages[0].*field);
    high.lowHalf().store (bankStages[1].*field);
    low.highHalf().store (bankStages[2].*field);
    high.highHalf().store (bankStages[3].*field);
}

// -(a x b) - c, fused: the second state of a transposed direct-form II section.
inline float4 negMulSub (float4 a, float4 b, float4 c) noexcept { return _mm_fnmsub_ps (a.v, b.v, c.v); }
inline float8 negMulSub (float8 a, float8 b, float8 c) noexcept { return _mm256_fnmsub_ps (a.v, b.v, c.v); }

// Stage k at one sample; the band-passed part of both bands of a channel leaves both of its lanes.
inline float4 runStage (CalmorCoreProcessor::Stage& stage, float4 u, float4 weights) noexcept
{
    const auto in = u * weights;
    const auto direct = float4::load (stage.b0) * in;
    const auto out = direct + float4::load (stage.state1);
    vlib::negMulAdd (float4::load (stage.a1), out, float4::load (stage.state2)).store (stage.state1);
    negMulSub (float4::load (stage.a2), out, direct).store (stage.state2);
    return u - (out + out.swapHalves());
}

template <int numDetectors>
inline float4 audioInput (float4 sample) noexcept
{
    if constexpr (numDetectors == 2)
        return _mm_movelh_ps (sample.v, sample.v);
    else
        return _mm_shuffle_ps (sample.v, sample.v, _MM_SHUFFLE (0, 0, 0, 0));
}

template <int numDetectors>
inline void writeOutput (float4& sample, float4 u) noexcept
{
    if constexpr (numDetectors == 2)
        sample = u;
    else
        sample = _mm_move_ss (sample.v, u.v);
}
} // namespace

CalmorCoreProcessor::CalmorCoreProcessor()
    : vlib::SmoothProcessor<Sample> (0.05, 0.0007)
{
    multiplicativeParameters = { &lowFreq, &highFreq };

    std::fill (std::begin (gainFloor), std::end (gainFloor), 1.0f);

    for (auto& threshold : groupThresholds)
        threshold.value = -80.0f;

    // Until the first prepare the meter record reads as after a reset: no gain change.
    for (auto& bandMinGain : bandMinGains)
        bandMinGain = 1.0f;
}

CalmorCoreProcessor::~CalmorCoreProcessor() = default;

void CalmorCoreProcessor::prepare (const vlib::ProcessSpec& spec)
{
    if (spec.numChannels == 2)
        kernel = &CalmorCoreProcessor::processStereo;
    else if (spec.numChannels == 1)
        kernel = &CalmorCoreProcessor::processMono;
    else
        kernel = &CalmorCoreProcessor::processUnsupported;

    const auto inverseRate = 1.0f / (float) spec.sampleRate;
    timeConstantScale = -1000.0f * inverseRate;

    for (auto& bank : detectorBanks)
        bank.radiansPerHertz = 6.2831855f * inverseRate;

    for (auto& stage : stages)
        stage.radiansPerHertz = 6.2831855f * inverseRate;

    clearStates();
}

void CalmorCoreProcessor::reset()
{
    for (auto& channelGains : gain)
        std::copy (std::begin (gainFloor), std::end (gainFloor), std::begin (channelGains));

    for (int lane = 0; lane < numBands; ++lane)
    {
        bandLevels[lane] = 0.0f;
        bandMinGains[lane] = 1.0f;
    }

    clearStates();
}

void CalmorCoreProcessor::clearStates() noexcept
{
    for (auto& bank : detectorBanks)
        std::fill (&bank.state[0][0][0][0], &bank.state[0][0][0][0] + sizeof (bank.state) / sizeof (float), 0.0f);

    for (auto& stage : stages)
    {
        std::fill (std::begin (stage.state1), std::end (stage.state1), 0.0f);
        std::fill (std::begin (stage.state2), std::end (stage.state2), 0.0f);
    }
}

void CalmorCoreProcessor::process (const View& view)
{
    (this->*kernel) (view);
}

void CalmorCoreProcessor::updateCoefficients()
{
    const auto lo = lowFreq.value.getCurrentValue();
    const auto hi = highFreq.value.getCurrentValue();

    const auto ratio = vlib::reciprocalEstimate (lo) * hi;
    const auto spacing = vlib::fastLog2 (ratio);
    const auto widthLog = vlib::coarseLog2 (ratio);
    const auto bandRatio = vlib::fastPow2 (spacing * 0.06666667f);
    const auto bankRatio = vlib::fastPow2 (spacing * 0.26666668f);

    // Bank A holds bands 0-3 in its even lanes and bands 8-11 in its odd ones; band 8
    // sits half a band step above the geometric centre of the range.
    auto* centres = bandCentres;
    centres[0] = lo;
    centres[1] = vlib::sqrt (lo * hi * bandRatio);

    for (int lane = 2; lane < 8; ++lane)
        centres[lane] = centres[lane - 2] * bandRatio;

    for (int lane = 0; lane < 8; ++lane)
        centres[lane + 8] = centres[lane] * bankRatio;

    const float8 detectorHalfWidth (widthLog * 0.0266666692f);
    const float8 audioHalfWidth (widthLog * 0.0533333421f);
    const float8 timeScale (timeConstantScale);

    for (int b = 0; b < 2; ++b)
    {
        auto& bank = detectorBanks[b];
        const auto f = float8::load (centres + 8 * b);

        // tau_fast = 63.245552 / sqrt (f) ms, tau_slow = 213.6897 / f^(1/4) ms.
        const auto e = vlib::reciprocalSqrtEstimate (f);
        const auto q = vlib::select (vlib::lessThan (e, float8 (smallestNormal)), float8(), vlib::sqrt (e));
        vlib::fastExp (timeScale * vlib::reciprocalEstimate (float8 (63.245552f) * e)).store (fastCoefficient + 8 * b);
        vlib::fastExp (timeScale * vlib::reciprocalEstimate (float8 (213.6897f) * q)).store (slowCoefficient + 8 * b);

        const auto w = vlib::min (float8 (bank.radiansPerHertz) * f, float8 (maximumAngle));
        const auto c = vlib::taylorCos (w);
        const auto s = sineFromCosine (c);

        const auto detector = bandPass (c, s, (detectorHalfWidth * w) * vlib::reciprocalEstimate (s));
        detector.b0.store (bank.b0);
        detector.a1.store (bank.a1);
        detector.a2.store (bank.a2);

        // The audio band-passes of the same bands share centre and sine; 0.908 narrows
        // only the width term.
        auto* bankStages = stages + 4 * b;
        const auto narrowed = float8 (0.908f) * w;
        const auto audio = bandPass (c, s, (audioHalfWidth * narrowed) * vlib::reciprocalEstimate (vlib::taylorSin (narrowed)));
        spreadToStages (bankStages, &Stage::b0, audio.b0);
        spreadToStages (bankStages, &Stage::a1, audio.a1);
        spreadToStages (bankStages, &Stage::a2, audio.a2);
    }
}

void CalmorCoreProcessor::beginBlock() noexcept
{
    std::fill (std::begin (peakPower), std::end (peakPower), 0.0f);
    std::fill (std::begin (minGain), std::end (minGain), 2.0f);

    float thresholds[numGroups], ranges[numGroups];
    bool thresholdsChanged = false, rangesChanged = false;

    for (int g = 0; g < numGroups; ++g)
    {
        thresholds[g] = groupThresholds[g].value.load();
        ranges[g] = groupRanges[g].value.load();
        thresholdsChanged = thresholdsChanged || thresholds[g] != groupThresholds[g].applied;
        rangesChanged = rangesChanged || ranges[g] != groupRanges[g].applied;
    }

    if (thresholdsChanged)
    {
        for (int g = 0; g < numGroups; ++g)
            groupThresholds[g].applied = thresholds[g];

        for (int lane = 0; lane < numBands; ++lane)
            inverseThreshold[lane] = vlib::coarsePow2 (-0.3321928f * thresholds[laneGroups[lane]]);
    }

    if (rangesChanged)
    {
        for (int g = 0; g < numGroups; ++g)
            groupRanges[g].applied = ranges[g];

        for (int lane = 0; lane < numBands; ++lane)
        {
            gainFloor[lane] = vlib::fastPow2 (0.16609640f * ranges[laneGroups[lane]]);
            gainSpan[lane] = 1.0f - gainFloor[lane];
        }
    }
}

void CalmorCoreProcessor::writeBandMeters() noexcept
{
    for (int b = 0; b < 2; ++b)
    {
        const auto power = float8::load (peakPower + 8 * b);
        const auto audible = vlib::greaterThanOrEqual (power, float8 (smallestNormal));
        const auto level = vlib::select (audible, vlib::sqrtRefined (power), float8());

        for (int lane = 0; lane < 8; ++lane)
        {
            bandLevels[8 * b + lane] = level[(size_t) lane];
            bandMinGains[8 * b + lane] = minGain[8 * b + lane];
        }
    }
}

bool CalmorCoreProcessor::hasSaneState() const noexcept
{
    auto sane = vlib::isSaneState (&gain[0][0], sizeof (gain) / sizeof (float));

    for (const auto& bank : detectorBanks)
        sane = sane && vlib::isSaneState (&bank.state[0][0][0][0], sizeof (bank.state) / sizeof (float));

    for (const auto& stage : stages)
        sane = sane && vlib::isSaneState<float4> (stage.state1, 4) && vlib::isSaneState<float4> (stage.state2, 4);

    return sane;
}

void CalmorCoreProcessor::processMono (const View& view) noexcept
{
    runKernel<1> (view);
}

void CalmorCoreProcessor::processStereo (const View& view) noexcept
{
    runKernel<2> (view);
}

void CalmorCoreProcessor::processUnsupported (const View&) noexcept
{
}

// The detector does not depend on the audio, so it runs a sub-block ahead: the
// gains of every sample are ready before the audio stages start, and the stages
// then run as a skewed wavefront in which stage k works on sample t - k. The
// eight stages of one step are independent, so their latencies overlap instead
// of adding up along each sample. Per band and sample the arithmetic is the same
// as running detector and stages sample by sample.
template <int numDetectors>
void CalmorCoreProcessor::runKernel (const View& view) noexcept
{
    auto* samples = view.getChannel (0);
    auto remaining = view.numSamples;

    while (remaining > 0)
    {
        // Even pieces: a 67-sample block runs as 34 + 33, not 64 + 3.
        const auto pieces = (remaining + maximumSubBlock - 1) / maximumSubBlock;
        const auto length = (remaining + pieces - 1) / pieces;

        runDetectors<numDetectors> (samples, length);
        runStages<numDetectors> (samples, length);

        samples += length;
        remaining -= length;
    }
}

template <int numDetectors>
void CalmorCoreProcessor::runDetectors (const Sample* samples, uint32_t numSamples) noexcept
{
    const float8 one (1.0f);
    float8 channelGains[2][2], peak[2], smallest[2];

    for (int b = 0; b < 2; ++b)
    {
        peak[b] = float8::load (peakPower + 8 * b);
        smallest[b] = float8::load (minGain + 8 * b);

        for (int d = 0; d < numDetectors; ++d)
            channelGains[d][b] = float8::load (gain[d] + 8 * b);
    }

    for (uint32_t i = 0; i < numSamples; ++i)
    {
        float8 subtract[2][2];

        for (int d = 0; d < numDetectors; ++d)
        {
            const float8 v (samples[i][(size_t) (2 + d)]);

            for (int b = 0; b < 2; ++b)
            {
                auto& bank = detectorBanks[b];
                const auto b0 = float8::load (bank.b0);
                const auto a1 = float8::load (bank.a1);
                const auto a2 = float8::load (bank.a2);
                auto in = v;

                for (auto& section : bank.state[d])
                {
                    const auto direct = b0 * in;
                    const auto out = direct + float8::load (section[0]);
                    vlib::negMulAdd (a1, out, float8::load (section[1])).store (section[0]);
                    negMulSub (a2, out, direct).store (section[1]);
                    in = out;
                }

                const auto p = in * in;
                peak[b] = vlib::max (peak[b], p);

                const auto x = vlib::min (one, p * float8::load (inverseThreshold + 8 * b));
                const auto coefficient = vlib::select (vlib::lessThan (x, one),
                                                       float8::load (slowCoefficient + 8 * b),
                                                       float8::load (fastCoefficient + 8 * b));
                const auto target = vlib::mulAdd (float8::load (gainSpan + 8 * b), x, float8::load (gainFloor + 8 * b));
                auto& g = channelGains[d][b];
                g = vlib::mulAdd (coefficient, g - target, target);
                smallest[b] = vlib::min (smallest[b], g);
                subtract[d][b] = one - g;
            }
        }

        // The mono kernel weighs the last channel's lanes with 0.
        if constexpr (numDetectors == 1)
            subtract[1][0] = subtract[1][1] = float8();

        auto* weights = stageWeights[i];

        for (int b = 0; b < 2; ++b)
        {
            const float8 even = _mm256_unpacklo_ps (subtract[0][b].v, subtract[1][b].v);
            const float8 odd = _mm256_unpackhi_ps (subtract[0][b].v, subtract[1][b].v);
            even.lowHalf().store (weights[4 * b]);
            odd.lowHalf().store (weights[4 * b + 1]);
            even.highHalf().store (weights[4 * b + 2]);
            odd.highHalf().store (weights[4 * b + 3]);
        }
    }

    for (int b = 0; b < 2; ++b)
    {
        peak[b].store (peakPower + 8 * b);
        smallest[b].store (minGain + 8 * b);

        for (int d = 0; d < numDetectors; ++d)
            channelGains[d][b].store (gain[d] + 8 * b);
    }
}

template <int numDetectors>
void CalmorCoreProcessor::runStages (Sample* samples, uint32_t numSamples) noexcept
{
    // carried[k]: what stage k left for stage k + 1 in the previous step.
    float4 carried[numStages - 1];

    // Filling and draining: only the stages that have a sample in this step run.
    const auto partialStep = [&] (uint32_t t)
    {
        const auto lowest = t >= numSamples ? (int) (t - numSamples + 1) : 0;
        const auto highest = (int) std::min (t, (uint32_t) numStages - 1);

        for (int k = highest; k >= lowest; --k)
        {
            const auto i = t - (uint32_t) k;
            const auto in = k == 0 ? audioInput<numDetectors> (samples[i]) : carried[k - 1];
            const auto out = runStage (stages[k], in, float4::load (stageWeights[i][k]));

            if (k == numStages - 1)
                writeOutput<numDetectors> (samples[i], out);
            else
                carried[k] = out;
        }
    };

    // Pieces hold at least one sample, so the first seven steps always exist.
    const auto firstFullStep = (uint32_t) numStages - 1;
    const auto endOfFullSteps = std::max (numSamples, firstFullStep);

    for (uint32_t t = 0; t < firstFullStep; ++t)
        partialStep (t);

    // Every stage busy: stage k on sample t - k, the last stage first so that each
    // stage takes what the one before it left in the previous step.
    for (uint32_t t = firstFullStep; t < endOfFullSteps; ++t)
    {
        const auto out = runStage (stages[7], carried[6], float4::load (stageWeights[t - 7][7]));

        for (int k = numStages - 2; k > 0; --k)
            carried[k] = runStage (stages[k], carried[k - 1], float4::load (stageWeights[t - (uint32_t) k][k]));

        carried[0] = runStage (stages[0], audioInput<numDetectors> (samples[t]), float4::load (stageWeights[t][0]));
        writeOutput<numDetectors> (samples[t - 7], out);
    }

    for (uint32_t t = endOfFullSteps; t < numSamples + numStages - 1; ++t)
        partialStep (t);
}
