/*
 * Drives vlib::SmoothProcessor through a probe subclass and checks when it calls prepare, reset,
 * updateCoefficients and process, and how far its ramps advance. A new value goes into a
 * parameter's pending field; the next processSmoothed call that starts a block takes it as the
 * ramp's target, while prepareSmoothed and resetSmoothed jump to it. While something ramps, the
 * block runs in sub-blocks, each advancing the ramps and updating coefficients before its samples
 * are processed. The log records that order, and the seen vectors keep the unrounded values.
 */
#include <gtest/gtest.h>

#include "vlib/dsp/SmoothProcessor.h"

#include <string>
#include <vector>

namespace
{

using vlib::float4;

// Logs every virtual call the base makes, with the parameter values it sees.
class ProbeProcessor : public vlib::SmoothProcessor<float4>
{
public:
    explicit ProbeProcessor (double subBlockSeconds) : SmoothProcessor (0.05, subBlockSeconds)
    {
        linearParameters.push_back (&level);
        multiplicativeParameters.push_back (&frequency);
    }

    void prepare (const vlib::ProcessSpec& spec) override
    {
        log.push_back ("prepare " + std::to_string ((int) spec.sampleRate));
    }

    // Logs the target, not the current value, to show whether reset runs before or after the
    // pending target is taken over.
    void reset() override { log.push_back ("reset " + number (frequency.value.getTargetValue())); }

    void process (const vlib::BufferView<float4>& view) override
    {
        log.push_back ("process " + std::to_string (view.startSample) + "+" + std::to_string (view.numSamples));
    }

    void updateCoefficients() override
    {
        log.push_back ("update " + number (frequency.value.getCurrentValue()));
        seenFrequencies.push_back (frequency.value.getCurrentValue());
        seenLevels.push_back (level.value.getCurrentValue());
    }

    static std::string number (float x) { return std::to_string ((int) std::lround (x)); }

    vlib::LinearSmoothedParameter level { 0.0f };
    vlib::MultiplicativeSmoothedParameter frequency { 1000.0f };
    std::vector<std::string> log;
    std::vector<float> seenFrequencies, seenLevels;
};

// One channel of packed samples to run the probe on.
struct Block
{
    explicit Block (uint32_t n) : samples (n), channel (samples.data()) {}

    vlib::ProcessContext context (uint32_t start, uint32_t n) { return { false, { &channel, 1, start, n } }; }

    std::vector<float4> samples;
    float4* channel;
};

// Steps a ramp needs before it ends.
template <typename Smoothed>
int stepsLeft (Smoothed value)
{
    // The ramp is passed by value, so counting it out leaves the processor's own ramp where it
    // was.
    int steps = 0;
    while (value.isSmoothing())
    {
        value.skip (1);
        ++steps;
    }
    return steps;
}

TEST (SmoothProcessor, SubBlockAndRampLengthFollowTheSampleRate)
{
    struct Row
    {
        double sampleRate;
        int rampSteps;
        size_t engineSubBlock, filterSubBlock;
    };
    // The ramp takes 0.05 s: 2400 steps at 48 kHz. Sub-blocks drop the fraction, 0.0007 x 48000 =
    // 33.6 giving 33 and 0.0001 x 48000 = 4.8 giving 4, but do not go below one sample.
    const Row rows[] = {
        { 44100.0, 2205, 30, 4 },
        { 48000.0, 2400, 33, 4 },
        { 88200.0, 4410, 61, 8 },
        { 96000.0, 4800, 67, 9 },
        { 384000.0, 19200, 268, 38 },
        { 1000.0, 50, 1, 1 }, // 0.7 and 0.1 samples both give sub-blocks of one
    };

    for (const auto& row : rows)
    {
        ProbeProcessor engine (0.0007), filter (0.0001);
        engine.prepareSmoothed ({ row.sampleRate, 512, 2 });
        filter.prepareSmoothed ({ row.sampleRate, 512, 1 });

        EXPECT_EQ (engine.getSubBlockSize(), row.engineSubBlock) << row.sampleRate;
        EXPECT_EQ (filter.getSubBlockSize(), row.filterSubBlock) << row.sampleRate;

        filter.frequency.value.setTargetValue (2000.0f);
        filter.level.value.setTargetValue (1.0f);
        EXPECT_EQ (stepsLeft (filter.frequency.value), row.rampSteps) << row.sampleRate;
        EXPECT_EQ (stepsLeft (filter.level.value), row.rampSteps) << row.sampleRate;
    }
}

TEST (SmoothProcessor, PreparingResetsFromTheOldTargetsThenJumpsToThePendingOnes)
{
    ProbeProcessor p (0.0001);
    p.frequency.pending = 4000.0f;
    p.level.pending = 0.5f;

    p.prepareSmoothed ({ 48000.0, 512, 1 });

    // reset still sees 1, the value a multiplicative JUCE ramp starts with before anything is set,
    // so the pending 4000 arrives after reset and before the update.
    EXPECT_EQ (p.log, (std::vector<std::string> { "prepare 48000", "reset 1", "update 4000" }));
    EXPECT_FALSE (p.frequency.value.isSmoothing());
    EXPECT_EQ (p.level.value.getCurrentValue(), 0.5f);

    p.log.clear();
    p.frequency.pending = 250.0f;
    p.resetSmoothed();
    EXPECT_EQ (p.log, (std::vector<std::string> { "reset 4000", "update 250" }));
    EXPECT_EQ (p.frequency.value.getTargetValue(), 250.0f);
    EXPECT_FALSE (p.frequency.value.isSmoothing());
}

TEST (SmoothProcessor, NothingRampingMeansOneProcessCallAndNoCoefficientUpdate)
{
    ProbeProcessor p (0.0001);
    p.prepareSmoothed ({ 48000.0, 512, 1 });
    Block block (64);

    for (auto pending : { 1000.0f, 1000.0f }) // an unchanged pending target starts no ramp
    {
        p.log.clear();
        p.frequency.pending = pending;
        p.processSmoothed (block.context (0, 64));
        EXPECT_EQ (p.log, (std::vector<std::string> { "process 0+64" }));
    }

    p.log.clear();
    p.frequency.pending = 3000.0f;
    p.processSmoothed ({ true, { &block.channel, 1, 0, 64 } });
    EXPECT_TRUE (p.log.empty()) << "a bypassed context is left alone";
    // The pending target is not taken over either: no ramp towards 3000 has begun afterwards.
    EXPECT_FALSE (p.frequency.value.isSmoothing());
}

TEST (SmoothProcessor, RampingBlockRunsInSubBlocksAndTheRemainderAdvancesAWholeOne)
{
    ProbeProcessor p (0.0001);
    p.prepareSmoothed ({ 48000.0, 512, 1 });
    Block block (32);

    p.log.clear();
    p.seenFrequencies.clear();
    p.seenLevels.clear();
    p.frequency.pending = 4000.0f;
    p.level.pending = 1.0f;
    // Ten samples from 5 split into 4 + 4 + 2. Each piece moves the ramps four steps, the last one
    // too, so after 12 of 2400 steps the frequency is 1000 x 4^(12/2400), about 1007.
    p.processSmoothed (block.context (5, 10));

    // The twins take the same steps the base should have taken.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> frequency (1000.0f);
    juce::SmoothedValue<float> level (0.0f);
    // The length must be set first; with no steps to take, setTargetValue would jump straight to
    // the target.
    frequency.reset (2400);
    level.reset (2400);
    frequency.setTargetValue (4000.0f);
    level.setTargetValue (1.0f);
    std::vector<float> expectedFrequencies, expectedLevels;
    for (int i = 0; i < 3; ++i)
    {
        expectedFrequencies.push_back (frequency.skip (4));
        expectedLevels.push_back (level.skip (4));
    }

    EXPECT_EQ (p.log, (std::vector<std::string> { "update 1002", "process 5+4", "update 1005", "process 9+4",
                                                  "update 1007", "process 13+2" }));
    EXPECT_EQ (p.seenFrequencies, expectedFrequencies);
    EXPECT_EQ (p.seenLevels, expectedLevels);
    EXPECT_FLOAT_EQ (p.seenLevels.back(), 12.0f / 2400.0f);
    EXPECT_EQ (stepsLeft (p.frequency.value), 2400 - 12);
    EXPECT_EQ (stepsLeft (p.level.value), 2400 - 12);

    // Shorter than one sub-block: one piece, still a whole sub-block of ramp.
    p.log.clear();
    p.processSmoothed (block.context (0, 3));
    EXPECT_EQ (p.log.size(), 2u);
    EXPECT_EQ (p.log.back(), "process 0+3");
    EXPECT_EQ (stepsLeft (p.frequency.value), 2400 - 16);

    // Nothing at all to process: the ramps stand still.
    p.log.clear();
    p.processSmoothed (block.context (0, 0));
    EXPECT_TRUE (p.log.empty());
    EXPECT_EQ (stepsLeft (p.frequency.value), 2400 - 16);
}

TEST (SmoothProcessor, RampThatEndsInsideABlockKeepsSubBlocksToTheEnd)
{
    ProbeProcessor p (0.0001);
    p.prepareSmoothed ({ 48000.0, 4096, 1 });
    Block block (2404);

    p.frequency.pending = 2000.0f;
    p.log.clear();
    p.seenFrequencies.clear();
    p.processSmoothed (block.context (0, 2404));

    // 2404 / 4 = 601 sub-blocks, each logging an update and a process. The ramp ends after 600,
    // yet the last four samples still run as a sub-block with an update of their own, because the
    // choice to split holds for the whole block.
    EXPECT_EQ (p.log.size(), 2u * 601u);
    EXPECT_EQ (p.seenFrequencies[599], 2000.0f) << "the ramp ends with sub-block 600";
    EXPECT_EQ (p.seenFrequencies.back(), 2000.0f);
    EXPECT_FALSE (p.frequency.value.isSmoothing());

    p.log.clear();
    p.processSmoothed (block.context (0, 100));
    EXPECT_EQ (p.log, (std::vector<std::string> { "process 0+100" }));
}

// A block too long for its owner's buffers runs in pieces; every further piece continues
// the sub-blocks of the first, so each sample is processed with the value the block handed
// whole gives it, and the ramps end up where they would.
TEST (SmoothProcessor, PiecesThatContinueABlockProcessEverySampleAsTheWholeBlock)
{
    // Per sample, the frequency of the coefficients it was processed with.
    class Recorder : public ProbeProcessor
    {
    public:
        Recorder() : ProbeProcessor (0.0001) {}

        // Replaces the logging: each sample is tagged with the frequency of the latest update, or
        // 0 if none has happened since the vector was cleared.
        void process (const vlib::BufferView<float4>& view) override
        {
            for (uint32_t j = 0; j < view.numSamples; ++j)
                coefficientOf.push_back (seenFrequencies.empty() ? 0.0f : seenFrequencies.back());
        }

        std::vector<float> coefficientOf;
    };

    // Two blocks of 2500 samples at 48 kHz, sub-blocks of 4: the ramp of 2400 steps
    // ends inside the first, and the second block starts a ramp of its own.
    const auto run = [] (const std::vector<uint32_t>& pieces) {
        Recorder p;
        p.prepareSmoothed ({ 48000.0, 2500, 1 });
        p.seenFrequencies.clear();
        Block block (2500);

        for (const auto target : { 4000.0f, 250.0f })
        {
            // Overwrites the 16000 left by the previous block's last piece, so that value can show
            // up in the record only if a continuing piece takes it over.
            p.frequency.pending = target;
            uint32_t start = 0;

            for (size_t k = 0; start < 2500; ++k)
            {
                // The piece lengths repeat in a cycle and the last is cut to end exactly at 2500,
                // so 4093 becomes one piece of the whole block.
                const auto length = juce::jmin (pieces[k % pieces.size()], 2500 - start);
                auto context = block.context (start, length);
                // Only the first piece starts a block; the flag makes later ones carry on the
                // sub-block left open, such as the fourth sample of a sub-block after a piece of
                // three.
                context.continuesBlock = start != 0;
                p.processSmoothed (context);
                start += length;

                // A target asked for during the block waits for the next one.
                p.frequency.pending = 16000.0f;
            }
        }

        return std::pair (p.coefficientOf, p.frequency.value.getCurrentValue());
    };

    const auto whole = run ({ 2500 });
    ASSERT_EQ (whole.first.size(), 5000u);
    EXPECT_EQ (whole.first[2399], 4000.0f);
    EXPECT_NE (whole.first[2500], 4000.0f) << "the second block ramps";

    // Pieces of 1, 3 or 7 and 2 end inside sub-blocks; 1000 + 1401 breaks at 2401, one sample into
    // the first sub-block after the ramp.
    const std::vector<std::vector<uint32_t>> splits { { 1 }, { 3 }, { 7, 2 }, { 4093 }, { 1000, 1401, 99 } };
    for (const auto& pieces : splits)
    {
        SCOPED_TRACE (::testing::PrintToString (pieces));
        const auto split = run (pieces);
        EXPECT_EQ (split.first, whole.first);
        EXPECT_EQ (split.second, whole.second);
    }
}

TEST (SmoothProcessor, MultiplicativeRampPassesTheGeometricMeanHalfWay)
{
    ProbeProcessor p (0.0001);
    p.prepareSmoothed ({ 48000.0, 1200, 1 });
    Block block (1200);

    p.frequency.pending = 4000.0f;
    p.level.pending = 1.0f;
    p.processSmoothed (block.context (0, 1200));

    // 1200 of 2400 steps is half way: 1000 x sqrt(4000 / 1000) = 2000 for the multiplicative ramp,
    // 0.5 for the linear one. Steps taken in 300 sub-blocks accumulate rounding, hence the
    // tolerances.
    EXPECT_NEAR (p.frequency.value.getCurrentValue(), 2000.0f, 0.1f);
    EXPECT_NEAR (p.level.value.getCurrentValue(), 0.5f, 1e-5f);
}

TEST (SmoothProcessor, NewTargetMidRampRestartsFromTheValueReachedOverTheFullTime)
{
    ProbeProcessor p (0.0001);
    p.prepareSmoothed ({ 48000.0, 1200, 1 });
    Block block (1200);

    p.frequency.pending = 4000.0f;
    p.processSmoothed (block.context (0, 1200));
    const auto reached = p.frequency.value.getCurrentValue();

    p.frequency.pending = 500.0f;
    p.seenFrequencies.clear();
    p.processSmoothed (block.context (0, 4));

    // The new ramp has the full 2400 steps, not the 1200 the old one had left, and one sub-block
    // has used four. From about 2000 towards 500 that gives 2000 x 0.25^(4/2400), about 1995.4.
    EXPECT_EQ (stepsLeft (p.frequency.value), 2400 - 4);
    EXPECT_NEAR (p.seenFrequencies[0], reached * std::pow (500.0 / reached, 4.0 / 2400.0), 1e-3);
}

} // namespace
