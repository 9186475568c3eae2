#include "plugin/dsp/CalmorCoreProcessor.h"

#include "vlib/dsp/FastMath.h"
#include "vlib/dsp/SaneState.h"

#include <algorithm>
#include <type_traits>

namespace
{
using float4 = vlib::simd<16, float>;
using float8 = vlib::simd<32, float>;

using Engine = CalmorCoreProcessor;

constexpr float smallestNormal = 1.17549435e-38f;

// The constants are the floats of their formulas.
constexpr double log2Of10 = 3.32192809488736234787;
static_assert (Engine::bandStepShare == 1.0f / (float) (Engine::numBands - 1));
static_assert (Engine::bankStepShare == (float) (Engine::bandOfLane (8) - Engine::bandOfLane (0)) / (float) (Engine::numBands - 1));
static_assert (Engine::log2InversePowerPerDecibel == (float) (-log2Of10 / 10.0));
static_assert (Engine::log2GainPerDecibel == (float) (log2Of10 / 20.0));
static_assert (Engine::wavefrontDepth == Engine::stageLag (Engine::numStages - 1));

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
inline float8 negMulSub (float8 a, float8 b, float8 c) noexcept { return _mm256_fnmsub_ps (a.v, b.v, c.v); }

// One band-pass section of a detector bank, in transposed direct form II.
struct DetectorSection
{
    float8 s1, s2;

    float8 run (float8 in, const CalmorCoreProcessor::DetectorBank& bank) noexcept
    {
        const auto direct = float8::load (bank.b0) * in;
        const auto out = direct + s1;
        s1 = vlib::negMulAdd (float8::load (bank.a1), out, s2);
        s2 = negMulSub (float8::load (bank.a2), out, direct);
        return out;
    }

    void store (float (&state)[2][8]) const noexcept
    {
        s1.store (state[0]);
        s2.store (state[1]);
    }
};

// The states of stages j and j + 4, one in each half.
struct StagePairState
{
    float8 state1, state2;
};

// Which lanes of each pair have a sample at a step of a filling or draining
// wavefront: stage k has sample t - stageLag (k).
struct StepMask
{
    StepMask (uint32_t t, uint32_t numSamples) noexcept
    {
        const auto step = _mm256_set1_epi32 ((int) t);
        const auto count = _mm256_set1_epi32 ((int) numSamples);

        for (int j = 0; j < Engine::numPairs; ++j)
        {
            const auto low = (int) Engine::stageLag (j), high = (int) Engine::stageLag (j + Engine::numPairs);
            const auto index = _mm256_sub_epi32 (step, _mm256_setr_epi32 (low, low, low, low, high, high, high, high));
            active[j] = _mm256_castsi256_ps (_mm256_andnot_si256 (_mm256_cmpgt_epi32 (_mm256_setzero_si256(), index),
                                                                  _mm256_cmpgt_epi32 (count, index)));
        }
    }

    float8 active[Engine::numPairs];
};

// One pair at one step: u is what the stages before left stageSkew steps earlier.
inline void runPair (float (&left)[8], float8 u, const float* weights, const float (&coefficients)[3][8],
                     StagePairState& pair, const float8* active) noexcept
{
    const auto in = u * float8::load (weights);
    const auto direct = float8::load (coefficients[0]) * in;
    const auto out = direct + pair.state1;
    const auto next1 = vlib::negMulAdd (float8::load (coefficients[1]), out, pair.state2);
    const auto next2 = negMulSub (float8::load (coefficients[2]), out, direct);
    (u - (out + float8 (_mm256_permute_ps (out.v, _MM_SHUFFLE (1, 0, 3, 2))))).store (left);

    if (active == nullptr)
    {
        pair.state1 = next1;
        pair.state2 = next2;
    }
    else
    {
        pair.state1 = vlib::select (*active, next1, pair.state1);
        pair.state2 = vlib::select (*active, next2, pair.state2);
    }
}

static_assert (Engine::numPairs == 4, "runPairs and runStages name the four pairs");

// One step of the wavefront: the last pair first, so that each takes what the one
// before it left stageSkew steps ago; the output of the last lower-half stage moves
// into the upper half of the first pair. `mask` is null when every stage has a sample.
// The pairs are named, not an array, so that their states stay in registers.
inline void runPairs (float (&left)[Engine::numPairs][8], const float* weights,
                      const float (&coefficients)[Engine::numPairs][3][8], float4 input, StagePairState& p0,
                      StagePairState& p1, StagePairState& p2, StagePairState& p3, const StepMask* mask) noexcept
{
    const auto fromLastLowerStage = float4::load (left[3]);
    const auto activeOf = [mask] (int j) { return mask == nullptr ? nullptr : &mask->active[j]; };
    runPair (left[3], float8::load (left[2]), weights + Engine::weightSlot (3), coefficients[3], p3, activeOf (3));
    runPair (left[2], float8::load (left[1]), weights + Engine::weightSlot (2), coefficients[2], p2, activeOf (2));
    runPair (left[1], float8::load (left[0]), weights + Engine::weightSlot (1), coefficients[1], p1, activeOf (1));
    runPair (left[0], float8 (input, fromLastLowerStage), weights + Engine::weightSlot (0), coefficients[0], p0, activeOf (0));
}

// What the last stage left: the upper half of the last pair.
inline float4 lastStageOutput (const float (&left)[Engine::numPairs][8]) noexcept
{
    return float4::load (left[Engine::numPairs - 1] + 4);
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
    const auto bandRatio = vlib::fastPow2 (spacing * bandStepShare);
    const auto bankRatio = vlib::fastPow2 (spacing * bankStepShare);

    // Bank A holds bands 0-3 in its even lanes and bands 8-11 in its odd ones; band 8
    // sits half a band step above the geometric centre of the range.
    auto* centres = bandCentres;
    centres[0] = lo;
    centres[1] = vlib::sqrt (lo * hi * bandRatio);

    for (int lane = 2; lane < 8; ++lane)
        centres[lane] = centres[lane - 2] * bandRatio;

    for (int lane = 0; lane < 8; ++lane)
        centres[lane + 8] = centres[lane] * bankRatio;

    // Half of 0.8 and of 1.6 band steps in octaves, about 0.4 / 15 and 0.8 / 15 of the
    // range; these floats lie an ulp or two above those and stay as they are.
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

        const auto angle = float8 (bank.radiansPerHertz) * f;
        const auto w = vlib::min (angle, float8 (maximumAngle));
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
        // A band held below its own centre leaves the audio alone: the held bands would all
        // act at the one held angle, and their lifts would add up there far beyond any band's.
        const auto held = vlib::lessThan (float8 (maximumAngle), angle);
        spreadToStages (bankStages, &Stage::b0, vlib::select (held, float8(), audio.b0));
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
            inverseThreshold[lane] = vlib::coarsePow2 (log2InversePowerPerDecibel * thresholds[laneGroups[lane]]);
    }

    if (rangesChanged)
    {
        for (int g = 0; g < numGroups; ++g)
            groupRanges[g].applied = ranges[g];

        for (int lane = 0; lane < numBands; ++lane)
        {
            gainFloor[lane] = vlib::fastPow2 (log2GainPerDecibel * ranges[laneGroups[lane]]);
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
// gains of every sample are ready before the audio stages start. Each detector
// channel and bank then runs alone over the sub-block, its six filter states and
// its gains held in registers, and the stages run as a skewed wavefront (see
// runStages). Per band and sample the arithmetic is the same as running detector
// and stages sample by sample: the ReferenceKernel of tests/engine/EngineTestRig.h
// does that, and KernelMatchesTheSampleBySampleArithmetic and
// BlockSplittingDoesNotChangeTheResult hold this kernel to it bit for bit.
template <int numDetectors>
void CalmorCoreProcessor::runKernel (const View& view) noexcept
{
    auto* samples = view.getChannel (0);
    auto remaining = view.numSamples;

    while (remaining > 0)
    {
        // Even pieces: a 259-sample block runs as 130 + 129, not 256 + 3.
        const auto pieces = (remaining + maximumSubBlock - 1) / maximumSubBlock;
        const auto length = (remaining + pieces - 1) / pieces;

        runDetectors<numDetectors> (samples, length);
        runStages<numDetectors> (samples, length);

        samples += length;
        remaining -= length;
    }
}

void CalmorCoreProcessor::runDetectorSections (const Sample* samples, uint32_t numSamples, int d0, int b0, int d1, int b1) noexcept
{
    // Two channels in one loop: each alone would wait on its own recursions. Their
    // twelve states fill the registers, so the coefficients are read from memory.
    const auto& one = detectorBanks[b0];
    const auto& two = detectorBanks[b1];
    auto& stateOne = detectorBanks[b0].state[d0];
    auto& stateTwo = detectorBanks[b1].state[d1];

    DetectorSection one1 { float8::load (stateOne[0][0]), float8::load (stateOne[0][1]) };
    DetectorSection one2 { float8::load (stateOne[1][0]), float8::load (stateOne[1][1]) };
    DetectorSection one3 { float8::load (stateOne[2][0]), float8::load (stateOne[2][1]) };
    DetectorSection two1 { float8::load (stateTwo[0][0]), float8::load (stateTwo[0][1]) };
    DetectorSection two2 { float8::load (stateTwo[1][0]), float8::load (stateTwo[1][1]) };
    DetectorSection two3 { float8::load (stateTwo[2][0]), float8::load (stateTwo[2][1]) };

    auto* outOne = detectorOutputs[d0][b0];
    auto* outTwo = detectorOutputs[d1][b1];

    for (uint32_t i = 0; i < numSamples; ++i)
    {
        const float8 vOne (samples[i][(size_t) (2 + d0)]);
        const float8 vTwo (samples[i][(size_t) (2 + d1)]);
        one3.run (one2.run (one1.run (vOne, one), one), one).store (outOne[i]);
        two3.run (two2.run (two1.run (vTwo, two), two), two).store (outTwo[i]);
    }

    one1.store (stateOne[0]);
    one2.store (stateOne[1]);
    one3.store (stateOne[2]);
    two1.store (stateTwo[0]);
    two2.store (stateTwo[1]);
    two3.store (stateTwo[2]);
}

template <int numDetectors>
void CalmorCoreProcessor::runDetectors (const Sample* samples, uint32_t numSamples) noexcept
{
    if constexpr (numDetectors == 2)
    {
        runDetectorSections (samples, numSamples, 0, 0, 1, 0);
        runDetectorSections (samples, numSamples, 0, 1, 1, 1);
    }
    else
    {
        runDetectorSections (samples, numSamples, 0, 0, 0, 1);
    }

    // The gains from the band-passed detector, all channels and banks in one loop.
    // Stage k takes lanes 2k and 2k + 1 of both channels; its weights for sample i
    // go to the row of the step that runs it on that sample. The mono kernel weighs
    // the last channel's lanes with 0.
    const float8 one (1.0f);
    float8 g[2][2], peak[2], smallest[2];

    for (int b = 0; b < 2; ++b)
    {
        peak[b] = float8::load (peakPower + 8 * b);
        smallest[b] = float8::load (minGain + 8 * b);

        for (int d = 0; d < numDetectors; ++d)
            g[d][b] = float8::load (gain[d] + 8 * b);
    }

    for (uint32_t i = 0; i < numSamples; ++i)
    {
        for (int b = 0; b < 2; ++b)
        {
            float8 weights[2];

            for (int d = 0; d < numDetectors; ++d)
            {
                const auto y = float8::load (detectorOutputs[d][b][i]);
                const auto p = y * y;
                peak[b] = vlib::max (peak[b], p);

                const auto x = vlib::min (one, p * float8::load (inverseThreshold + 8 * b));
                const auto coefficient = vlib::select (vlib::lessThan (x, one),
                                                       float8::load (slowCoefficient + 8 * b),
                                                       float8::load (fastCoefficient + 8 * b));
                const auto target = vlib::mulAdd (float8::load (gainSpan + 8 * b), x, float8::load (gainFloor + 8 * b));
                g[d][b] = vlib::mulAdd (coefficient, g[d][b] - target, target);
                smallest[b] = vlib::min (smallest[b], g[d][b]);
                weights[d] = one - g[d][b];
            }

            if constexpr (numDetectors == 1)
                weights[1] = float8();

            const float8 even = _mm256_unpacklo_ps (weights[0].v, weights[1].v);
            const float8 odd = _mm256_unpackhi_ps (weights[0].v, weights[1].v);
            // Bank b holds stages 4b to 4b + 3, in the order of spreadToStages.
            const auto k = 4 * b;
            even.lowHalf().store (stepWeights[i + stageLag (k)] + weightSlot (k));
            odd.lowHalf().store (stepWeights[i + stageLag (k + 1)] + weightSlot (k + 1));
            even.highHalf().store (stepWeights[i + stageLag (k + 2)] + weightSlot (k + 2));
            odd.highHalf().store (stepWeights[i + stageLag (k + 3)] + weightSlot (k + 3));
        }
    }

    for (int b = 0; b < 2; ++b)
    {
        peak[b].store (peakPower + 8 * b);
        smallest[b].store (minGain + 8 * b);

        for (int d = 0; d < numDetectors; ++d)
            g[d][b].store (gain[d] + 8 * b);
    }
}

// At step t stage k works on sample t - stageLag (k), so each stage takes what the
// stage before it left stageSkew steps earlier: the latency of one stage spreads over
// stageSkew steps, and the eight stages of a step are independent. Stages j and
// j + numPairs share one eight-lane register: the output of pair j - 1 feeds pair j,
// and the output of the last lower-half stage moves into the upper half of the first
// pair. What a pair leaves goes through memory (it is needed stageSkew steps later),
// so the registers hold the filter states. While the wavefront fills and drains, a
// stage without a sample of its own keeps its state.
template <int numDetectors>
void CalmorCoreProcessor::runStages (Sample* samples, uint32_t numSamples) noexcept
{
    for (int j = 0; j < numPairs; ++j)
    {
        const auto& low = stages[j];
        const auto& high = stages[j + numPairs];
        auto& coefficients = pairCoefficients[j];
        float8 (float4::load (low.b0), float4::load (high.b0)).store (coefficients[0]);
        float8 (float4::load (low.a1), float4::load (high.a1)).store (coefficients[1]);
        float8 (float4::load (low.a2), float4::load (high.a2)).store (coefficients[2]);
    }

    const auto load = [this] (int j) -> StagePairState {
        return { float8 (float4::load (stages[j].state1), float4::load (stages[j + numPairs].state1)),
                 float8 (float4::load (stages[j].state2), float4::load (stages[j + numPairs].state2)) };
    };

    auto p0 = load (0), p1 = load (1), p2 = load (2), p3 = load (3);

    // Steps go in groups of stageSkew, one for each slot of the ring. The full steps
    // have every stage on a sample of the piece; the steps before them fill the
    // wavefront, those after drain it, and partial steps past the end have no stage
    // on a sample and change nothing.
    auto& ring = stageOutputs;
    const auto fullEnd = numSamples > wavefrontDepth ? wavefrontDepth + (numSamples - wavefrontDepth) / stageSkew * stageSkew
                                                     : wavefrontDepth;
    const auto end = numSamples + wavefrontDepth;

    const auto runMaskedSteps = [&] (uint32_t from, uint32_t to) noexcept {
        for (auto t = from; t < to; t += stageSkew)
        {
            for (uint32_t r = 0; r < stageSkew; ++r)
            {
                const auto step = t + r;
                const auto input = step < numSamples ? audioInput<numDetectors> (samples[step]) : float4();
                const StepMask mask (step, numSamples);
                runPairs (ring[r], stepWeights[step], pairCoefficients, input, p0, p1, p2, p3, &mask);

                if (step >= wavefrontDepth && step - wavefrontDepth < numSamples)
                    writeOutput<numDetectors> (samples[step - wavefrontDepth], lastStageOutput (ring[r]));
            }
        }
    };

    runMaskedSteps (0, wavefrontDepth);

    for (auto t = wavefrontDepth; t < fullEnd; t += stageSkew)
    {
        for (uint32_t r = 0; r < stageSkew; ++r)
        {
            const auto step = t + r;
            runPairs (ring[r], stepWeights[step], pairCoefficients, audioInput<numDetectors> (samples[step]), p0, p1, p2, p3, nullptr);
            writeOutput<numDetectors> (samples[step - wavefrontDepth], lastStageOutput (ring[r]));
        }
    }

    runMaskedSteps (fullEnd, end);

    const auto store = [this] (int j, StagePairState pair) {
        pair.state1.lowHalf().store (stages[j].state1);
        pair.state1.highHalf().store (stages[j + numPairs].state1);
        pair.state2.lowHalf().store (stages[j].state2);
        pair.state2.highHalf().store (stages[j + numPairs].state2);
    };

    store (0, p0);
    store (1, p1);
    store (2, p2);
    store (3, p3);
}
