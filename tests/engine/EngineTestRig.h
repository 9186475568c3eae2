/*
 * Drives the engine for the tests, makes repeatable packed signals, and gives independent
 * arithmetic to check the engine against. A Rig prepares the engine on construction, and its
 * process() then wraps each block in the chain's calls, working on the block in place. The
 * band-pass reader turns filter coefficients back into centre and width. ReferenceKernel copies
 * the engine's arrays when it is built, so build it after preparing and before the block to
 * compare; from then on it advances only its copy.
 */
#pragma once

#include "plugin/dsp/CalmorCoreProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace engine_test
{
using Sample = CalmorCoreProcessor::Sample;

constexpr int numBands = CalmorCoreProcessor::numBands;

constexpr int laneOfBand (int band) { return CalmorCoreProcessor::laneOfBand (band); }

/** The taylorCos series in double, and the angle it maps to a given cosine. */
inline double seriesCos (double w)
{
    // Terms up to w^8, nested in w squared. The constants are the float roundings of 1/24, 1/720
    // and 1/40320, so this differs slightly from the true cosine.
    const double w2 = w * w;
    return 1.0 + w2 * (-0.5 + w2 * (0.041666668 + w2 * (-0.0013888889 + w2 * 2.4801588e-5)));
}

inline double seriesSin (double w)
{
    const double w2 = w * w;
    return w + w * w2 * (-0.16666667 + w2 * (0.0083333338 - w2 * 0.00019841270));
}

inline double angleOfSeriesCos (double c)
{
    // The true arc cosine is the starting guess; the limit keeps a c just outside -1 to 1 from
    // giving NaN.
    double w = std::acos (juce::jlimit (-1.0, 1.0, c));

    for (int i = 0; i < 50; ++i)
    {
        const double w2 = w * w;
        // The derivative of seriesCos with one w factored out, as Newton's method needs to correct
        // w by error over slope.
        const double slope = w * (-1.0 + w2 * (4 * 0.041666668 + w2 * (-6 * 0.0013888889 + w2 * 8 * 2.4801588e-5)));
        w -= (seriesCos (w) - c) / slope;
    }

    return w;
}

/** What a band-pass b0 (1 - z^-2) / (1 + a1 z^-1 + a2 z^-2) encodes. */
struct BandPassReading
{
    double centre;    // Hz, with the series cosine undone
    double angle;     // rad
    double widthTerm; // x = log2 of the alpha factor
};

inline BandPassReading readBandPass (float b0, float a1, float a2, double sampleRate)
{
    // With b0 = alpha / (1 + alpha) and a2 = (1 - alpha) / (1 + alpha), the sum is 1 / (1 +
    // alpha), which undoes the normalisation. For alpha = 0.25, b0 is 0.2 and a2 is 0.6, so n is
    // 0.8 and b0 / n gives 0.25 back.
    const double n = (double) b0 + (double) a2;
    const double c = -(double) a1 / (2.0 * n);
    const double w = angleOfSeriesCos (c);
    const double s = std::sqrt (1.0 - c * c);
    const double k = ((double) b0 / n) / s; // alpha / sin = P - 1 / P
    // The positive root of P * P - k * P - 1 = 0. For k = 1.5 it is 0.5 * (1.5 + 2.5) = 2, a width
    // term of 1.
    const double p = 0.5 * (k + std::sqrt (k * k + 4.0));
    return { w * sampleRate / (2.0 * juce::MathConstants<double>::pi), w, std::log2 (p) };
}

/** Time constant in ms of a one-pole smoothing coefficient. */
inline double timeConstantOf (float coefficient, double sampleRate)
{
    // Inverts coefficient = exp (-1 / (time * rate)): at 48 kHz, exp (-1 / 480) reads as 10 ms.
    // The coefficient must lie strictly between 0 and 1.
    return -1000.0 / (sampleRate * std::log ((double) coefficient));
}

/** An engine, its packed buffer and the chain's calls around it. */
struct Rig
{
    explicit Rig (double rate = 48000.0, int channels = 2, float low = 25.0f, float high = 16000.0f, int blockSize = 4096)
        : sampleRate (rate), maximumBlock ((uint32_t) blockSize)
    {
        prepare (rate, channels, low, high);
    }

    void prepare (double rate, int channels, float low, float high)
    {
        sampleRate = rate;
        // The limits are pending before prepareSmoothed() runs, so preparation finds them in
        // place. A later call can change rate, channels and limits but keeps the block size from
        // construction.
        engine->lowFreq.pending = low;
        engine->highFreq.pending = high;
        engine->prepareSmoothed ({ rate, maximumBlock, (uint32_t) channels });
    }

    /** Threshold and (already scaled) range in dB for every group, converted at once. */
    void setAllGroups (float thresholdDb, float rangeDb)
    {
        for (int g = 0; g < CalmorCoreProcessor::numGroups; ++g)
        {
            engine->groupThresholds[g].value = thresholdDb;
            engine->groupRanges[g].value = rangeDb;
        }

        engine->beginBlock();
    }

    /** One block through the engine as the chain runs it. */
    void process (std::vector<Sample>& block, uint32_t start, uint32_t length)
    {
        // All four lanes travel in one channel of packed samples. The pointer stays at the block's
        // beginning and start is passed along, so start + length must not exceed the block's size.
        Sample* channel = block.data();
        engine->beginBlock();
        engine->processSmoothed ({ false, { &channel, 1, start, length } });
        engine->writeBandMeters();
    }

    void process (std::vector<Sample>& block) { process (block, 0, (uint32_t) block.size()); }

    /** The engine's process() alone, without the chain's calls. */
    void processOnly (std::vector<Sample>& block, uint32_t start, uint32_t length)
    {
        // Without beginBlock(), group values written since the last conversion are not picked up,
        // which lets a test set the gain arrays by hand.
        Sample* channel = block.data();
        engine->process ({ &channel, 1, start, length });
    }

    double sampleRate;
    uint32_t maximumBlock;
    std::unique_ptr<CalmorCoreProcessor> engine = std::make_unique<CalmorCoreProcessor>();
};

/** Packed samples: audio (l, r) and detector (dl, dr) per sample. */
inline std::vector<Sample> packedNoise (size_t length, float level, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-level, level);
    std::vector<Sample> block (length);

    for (auto& s : block)
        s = Sample (uniform (random), uniform (random), uniform (random), uniform (random));

    return block;
}

inline std::vector<Sample> packedSine (size_t length, double frequency, double sampleRate, float detectorLeft,
                                       float detectorRight, float audio = 0.5f)
{
    std::vector<Sample> block (length);

    for (size_t i = 0; i < length; ++i)
    {
        // The phase comes from the index, so no error builds up, but each call starts again at the
        // cosine's peak.
        const auto v = (float) std::cos (2.0 * juce::MathConstants<double>::pi * frequency * (double) i / sampleRate);
        block[i] = Sample (audio * v, audio * v, detectorLeft * v, detectorRight * v);
    }

    return block;
}

inline bool sameBits (const Sample& a, const Sample& b)
{
    // Stricter than ==: 0.0f and -0.0f differ here, while identical NaNs match.
    return std::memcmp (&a, &b, sizeof (Sample)) == 0;
}

/** The kernel written out sample by sample, band by band, from a copy of the
    engine's coefficients, gains and states. The fused multiply-adds are spelled out
    where the engine fuses, so the two agree bit for bit.
*/
struct ReferenceKernel
{
    explicit ReferenceKernel (const CalmorCoreProcessor& e) : engine (e) {}

    void processSample (Sample& sample, int numDetectors)
    {
        float lanes[4] = { sample[0], sample[1], sample[2], sample[3] };
        float subtract[2][numBands] {};

        for (int d = 0; d < numDetectors; ++d)
        {
            for (int lane = 0; lane < numBands; ++lane)
            {
                // Eight lanes share a bank: lane 11 is slot 3 of bank 1.
                auto& bank = engine.detectorBanks[lane / 8];
                const int j = lane % 8;
                float in = lanes[2 + d];

                // Three sections in series share one set of coefficients but keep their own
                // states. The band-pass has no z^-1 input term and its z^-2 term is -b0, hence the
                // bare s2 below and the -direct after it.
                for (int section = 0; section < 3; ++section)
                {
                    float& s1 = bank.state[d][section][0][j];
                    float& s2 = bank.state[d][section][1][j];
                    const float direct = bank.b0[j] * in;
                    const float out = direct + s1;
                    s1 = std::fma (-bank.a1[j], out, s2);
                    s2 = std::fma (-bank.a2[j], out, -direct);
                    in = out;
                }

                const float p = in * in;
                engine.peakPower[lane] = std::max (engine.peakPower[lane], p);
                // Power relative to the threshold, capped at 1. With a floor of 0.25 and a span of
                // 0.75, half the threshold's power gives a target of 0.625. Reaching the threshold
                // also selects the fast coefficient.
                const float x = std::min (1.0f, p * engine.inverseThreshold[lane]);
                const float coefficient = x < 1.0f ? engine.slowCoefficient[lane] : engine.fastCoefficient[lane];
                const float target = std::fma (engine.gainSpan[lane], x, engine.gainFloor[lane]);
                float& g = engine.gain[d][lane];
                g = std::fma (coefficient, g - target, target);
                engine.minGain[lane] = std::min (engine.minGain[lane], g);
                // The share of the band to take away, so a gain of exactly 1 subtracts nothing.
                subtract[d][lane] = 1.0f - g;
            }
        }

        // Two bands times two channels: slots 0 and 2 carry the first channel, 1 and 3 the last.
        // With one detector, subtract[1] stays zero and only u[0] is used.
        float u[4] = { lanes[0], numDetectors == 2 ? lanes[1] : lanes[0], lanes[0], numDetectors == 2 ? lanes[1] : lanes[0] };

        for (int k = 0; k < CalmorCoreProcessor::numStages; ++k)
        {
            auto& stage = engine.stages[k];
            const float g4[4] = { subtract[0][2 * k], subtract[1][2 * k], subtract[0][2 * k + 1], subtract[1][2 * k + 1] };
            float y[4];

            for (int j = 0; j < 4; ++j)
            {
                const float in = u[j] * g4[j];
                const float direct = stage.b0[j] * in;
                y[j] = direct + stage.state1[j];
                stage.state1[j] = std::fma (-stage.a1[j], y[j], stage.state2[j]);
                stage.state2[j] = std::fma (-stage.a2[j], y[j], -direct);
            }

            // Both bands of a stage filter the same input and are subtracted together; the next
            // stage then works on what is left. Each channel's two slots get the same subtraction
            // and so stay equal.
            const float first = y[0] + y[2], last = y[1] + y[3];
            u[0] -= first;
            u[2] -= first;
            u[1] -= last;
            u[3] -= last;
        }

        // Two detectors overwrite the detector lanes with copies of the audio; one detector
        // changes lane 0 alone.
        if (numDetectors == 2)
            sample = Sample (u[0], u[1], u[2], u[3]);
        else
            sample.set (0, u[0]);
    }

    // A plain copy: only the public arrays are used, never the kernel.
    struct Copy
    {
        explicit Copy (const CalmorCoreProcessor& e)
        {
            // Sizes come from the copy's own arrays, so their dimensions must match the engine's.
            std::memcpy (detectorBanks, e.detectorBanks, sizeof (detectorBanks));
            std::memcpy (stages, e.stages, sizeof (stages));
            std::memcpy (inverseThreshold, e.inverseThreshold, sizeof (inverseThreshold));
            std::memcpy (gainFloor, e.gainFloor, sizeof (gainFloor));
            std::memcpy (gainSpan, e.gainSpan, sizeof (gainSpan));
            std::memcpy (gain, e.gain, sizeof (gain));
            std::memcpy (fastCoefficient, e.fastCoefficient, sizeof (fastCoefficient));
            std::memcpy (slowCoefficient, e.slowCoefficient, sizeof (slowCoefficient));
            std::memcpy (peakPower, e.peakPower, sizeof (peakPower));
            std::memcpy (minGain, e.minGain, sizeof (minGain));
        }

        CalmorCoreProcessor::DetectorBank detectorBanks[2];
        CalmorCoreProcessor::Stage stages[CalmorCoreProcessor::numStages];
        float inverseThreshold[numBands], gainFloor[numBands], gainSpan[numBands], gain[2][numBands];
        float fastCoefficient[numBands], slowCoefficient[numBands], peakPower[numBands], minGain[numBands];
    };

    Copy engine;
};
} // namespace engine_test
