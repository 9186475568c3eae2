#include <gtest/gtest.h>

#include "plugin/dsp/HP3.h"
#include "tests/chain/ChainTestSupport.h"

#include <cmath>
#include <vector>

using namespace chain_test;

namespace
{

constexpr int numBands = CalmorCoreProcessor::numBands;

float peakOf (const juce::AudioBuffer<float>& buffer, int channels)
{
    float peak = 0.0f;
    for (int c = 0; c < channels; ++c)
        peak = juce::jmax (peak, buffer.getMagnitude (c, 0, buffer.getNumSamples()));
    return peak;
}

// The lane whose band centre lies closest to a frequency.
int laneNearest (const CalmorAudioProcessor& processor, float frequency)
{
    int nearest = 0;
    for (int lane = 1; lane < numBands; ++lane)
        if (std::abs (std::log (processor.core.bandCentres[lane] / frequency))
            < std::abs (std::log (processor.core.bandCentres[nearest] / frequency)))
            nearest = lane;
    return nearest;
}

juce::AudioBuffer<float> slice (const juce::AudioBuffer<float>& source, int start, int length)
{
    juce::AudioBuffer<float> part (source.getNumChannels(), length);
    for (int c = 0; c < source.getNumChannels(); ++c)
        part.copyFrom (c, 0, source, c, start, length);
    return part;
}

// Runs a prepared processor's stages by hand, in the given order, on one block of a
// stereo buffer: packed as the chain packs it with the stereo link off, then unpacked.
void processStagesOnBlock (CalmorAudioProcessor& processor, juce::AudioBuffer<float>& buffer,
                           int start, int n, const std::vector<Stage>& order)
{
    std::vector<vlib::simd<16, float>> packed ((size_t) n);
    auto* channel = packed.data();

    for (int i = 0; i < n; ++i)
    {
        const auto left = buffer.getSample (0, start + i);
        const auto right = buffer.getSample (1, start + i);
        packed[(size_t) i] = { left, right, left, right };
    }

    const vlib::ProcessContext context { false, { &channel, 1, 0, (uint32_t) n } };

    for (const auto stage : order)
    {
        runStage (processor, stage, context);
    }

    for (int i = 0; i < n; ++i)
    {
        buffer.setSample (0, start + i, packed[(size_t) i][0]);
        buffer.setSample (1, start + i, packed[(size_t) i][1]);
    }
}

void processStagesInOrder (CalmorAudioProcessor& processor, juce::AudioBuffer<float>& buffer,
                           int blockSize, const std::vector<Stage>& order)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        processStagesOnBlock (processor, buffer, start, juce::jmin (blockSize, buffer.getNumSamples() - start), order);
}

} // namespace

TEST (ProcessingChain, AtTheDefaultsTheOutputEqualsTheInput)
{
    // A 0 dB range lifts a band below its threshold by at most 2^-15 of its band-passed
    // signal. From a fresh start the gains stay at exactly 1; after a reset they start
    // at that floor and, in single precision, stay there, and where up to four of the
    // wide audio band-passes overlap, their lifts add up.
    constexpr float bandLift = 3.1e-5f;
    constexpr float maximumGain = 1.0000306f;
    struct Case
    {
        bool afterReset;
        float tolerance;
    };

    for (const auto& c : { Case { false, bandLift }, Case { true, 4.0f * bandLift } })
    {
        for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
        {
            for (const int channels : { 1, 2 })
            {
                SCOPED_TRACE (juce::String (sampleRate) + " Hz, " + juce::String (channels) + " channels"
                              + (c.afterReset ? ", after a reset" : ""));
                auto processor = makePrepared (sampleRate, 512, channels);

                if (c.afterReset)
                {
                    auto warmUp = makeNoise (channels, 512, 0.2f, 4);
                    process (*processor, warmUp);
                    processor->reset();
                }

                // Noise, a stretch of silence, then a low tone, where most bands overlap.
                auto input = makeNoise (channels, 3 * (int) sampleRate / 2, 0.2f);
                const auto third = input.getNumSamples() / 3;
                for (int ch = 0; ch < channels; ++ch)
                {
                    input.clear (ch, third, third);
                    for (int i = 2 * third; i < 3 * third; ++i)
                        input.setSample (ch, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * 60.0f * (float) i / (float) sampleRate));
                }

                auto output = copyOf (input);
                bool gainsInRange = true;
                for (int start = 0; start < output.getNumSamples(); start += 512)
                {
                    juce::AudioBuffer<float> part (output.getArrayOfWritePointers(), channels, start,
                                                   juce::jmin (512, output.getNumSamples() - start));
                    process (*processor, part);

                    for (int d = 0; d < channels; ++d)
                        for (const auto gain : processor->core.gain[d])
                            gainsInRange = gainsInRange && gain >= 1.0f && gain <= maximumGain;
                }

                EXPECT_TRUE (gainsInRange);
                EXPECT_LE (maximumDifference (output, input, channels), c.tolerance * peakOf (input, channels));
            }
        }
    }
}

TEST (ProcessingChain, StagesRunInTheirFixedOrder)
{
    // A tone at the low limit, just above the threshold in its band, and noise bursts
    // that move the other bands' gains. The high-pass takes 3 dB off the tone and the
    // bias lifts the bursts' highs, so moving either to the other side of the engine
    // changes what its detector sees, and so the sound.
    constexpr int block = 256;
    auto makeProcessor = [] {
        auto processor = std::make_unique<CalmorAudioProcessor>();
        setPlain (*processor, ParameterIDs::threshold, -35.0f);
        for (auto* id : ParameterIDs::ranges)
            setPlain (*processor, id, -24.0f);
        setPlain (*processor, ParameterIDs::lowFrequency, 200.0f);
        setPlain (*processor, ParameterIDs::highFrequency, 5000.0f);
        setPlain (*processor, ParameterIDs::highPass, 1.0f);
        setPlain (*processor, ParameterIDs::lowPass, 1.0f);
        setPlain (*processor, ParameterIDs::hfBias, 1.0f);
        prepare (*processor, 48000.0, block);
        return processor;
    };

    // The bursts are 50 ms on and 50 ms off.
    auto input = makeNoise (2, 48000, 0.02f, 5);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            const auto burst = input.getSample (c, i) * (float) ((i / 2400) % 2);
            const auto tone = 0.02f * std::sin (juce::MathConstants<float>::twoPi * 200.0f * (float) i / 48000.0f);
            input.setSample (c, i, burst + tone);
        }

    auto chainOutput = copyOf (input);
    processInBlocks (*makeProcessor(), chainOutput, block);

    struct Order
    {
        const char* name;
        std::vector<Stage> stages;
        bool isTheChain;
    };
    const Order orders[] {
        { "bias, engine, high-pass, low-pass", { Stage::bias, Stage::engine, Stage::highPass, Stage::lowPass }, true },
        { "high-pass before the engine", { Stage::bias, Stage::highPass, Stage::engine, Stage::lowPass }, false },
        { "bias after the engine", { Stage::engine, Stage::bias, Stage::highPass, Stage::lowPass }, false },
    };

    for (const auto& order : orders)
    {
        SCOPED_TRACE (order.name);
        auto reference = copyOf (input);
        processStagesInOrder (*makeProcessor(), reference, block, order.stages);

        if (order.isTheChain)
            EXPECT_TRUE (bitIdentical (chainOutput, reference));
        else
            EXPECT_GT (maximumDifference (chainOutput, reference, 2), 0.005f * peakOf (input, 2)) << "far beyond rounding";
    }
}

// Whether the stages share passes or run one by one (while a cut filter fades or
// glides), each sample comes out as the stages run one by one make it.
TEST (ProcessingChain, GlidesAndFadesLeaveTheOutputAsTheStagesRunOneByOne)
{
    constexpr int block = 240;
    struct Change
    {
        int block;
        const char* id;
        float value;
    };
    const Change changes[] {
        { 2, ParameterIDs::lowFrequency, 60.0f },    // the high-pass and the engine glide
        { 4, ParameterIDs::highFrequency, 8000.0f }, // the low-pass too
        { 9, ParameterIDs::highPass, 0.0f },         // the high-pass fades out
        { 13, ParameterIDs::lowFrequency, 120.0f },  // while the low limit glides
        { 16, ParameterIDs::lowPass, 0.0f },         // the low-pass fades out
        { 22, ParameterIDs::highPass, 1.0f },        // and the high-pass back in
        { 27, ParameterIDs::hfBias, 0.0f },          // the shelf fades out
        { 31, ParameterIDs::lowPass, 1.0f },
        { 33, ParameterIDs::hfBias, 1.0f },
    };

    const auto makeProcessor = [] {
        auto processor = std::make_unique<CalmorAudioProcessor>();
        setEveryStageOn (*processor);
        setPlain (*processor, ParameterIDs::stereoLink, 0.0f);
        prepare (*processor, 48000.0, block);
        return processor;
    };

    // As on the audio thread, for the stages run by hand too.
    const juce::ScopedNoDenormals noDenormals;
    auto chain = makeProcessor();
    auto byHand = makeProcessor();
    const auto input = makeNoise (2, 40 * block, 0.1f, 11);
    auto chainOutput = copyOf (input);
    auto reference = copyOf (input);
    const std::vector<Stage> order { Stage::bias, Stage::engine, Stage::highPass, Stage::lowPass };

    for (int b = 0; b < 40; ++b)
    {
        for (const auto& change : changes)
        {
            if (change.block == b)
            {
                setPlain (*chain, change.id, change.value);
                setPlain (*byHand, change.id, change.value);
            }
        }

        // The chain hands its band limits over at the start of each block.
        const auto limits = byHand->bandLimits.load();
        byHand->core.lowFreq.pending = limits.low;
        byHand->core.highFreq.pending = limits.high;
        byHand->highPass.cutoff.pending = limits.low;
        byHand->lowPass.cutoff.pending = limits.high;

        juce::AudioBuffer<float> piece (chainOutput.getArrayOfWritePointers(), 2, b * block, block);
        process (*chain, piece);
        processStagesOnBlock (*byHand, reference, b * block, block, order);

        ASSERT_TRUE (bitIdentical (chainOutput, reference)) << "block " << b;
    }
}

TEST (ProcessingChain, HighPassFadesInFromClearedStateOverFiftyMilliseconds)
{
    constexpr int fade = 2400; // 0.05 s at 48 kHz
    constexpr int block = 480;

    auto processor = std::make_unique<CalmorAudioProcessor>();
    setPlain (*processor, ParameterIDs::highPass, 1.0f);
    prepare (*processor, 48000.0, block);

    // A DC offset leaves the filter with plenty of state when it is switched off.
    auto signal = makeNoise (2, 3 * 2 * fade, 0.05f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < signal.getNumSamples(); ++i)
            signal.setSample (c, i, signal.getSample (c, i) + 0.5f);

    auto first = slice (signal, 0, 2 * fade);
    processInBlocks (*processor, first, block);
    setPlain (*processor, ParameterIDs::highPass, 0.0f);
    auto second = slice (signal, 2 * fade, 2 * fade);
    processInBlocks (*processor, second, block);
    EXPECT_TRUE (bitIdentical (slice (second, fade, fade), slice (signal, 3 * fade, fade))) << "fully bypassed after the fade";

    setPlain (*processor, ParameterIDs::highPass, 1.0f);
    const auto input = slice (signal, 4 * fade, 2 * fade);
    auto output = copyOf (input);
    processInBlocks (*processor, output, block);

    // What a freshly cleared high-pass at the low limit makes of the same samples.
    HP3 reference;
    reference.cutoff.pending = 25.0f;
    reference.prepareSmoothed ({ 48000.0, (uint32_t) input.getNumSamples(), 1 });
    std::vector<vlib::simd<16, float>> packed ((size_t) input.getNumSamples());
    for (size_t i = 0; i < packed.size(); ++i)
        packed[i] = { input.getSample (0, (int) i), input.getSample (1, (int) i), 0.0f, 0.0f };
    auto* channel = packed.data();
    reference.process ({ &channel, 1, 0, (uint32_t) packed.size() });

    float largestError = 0.0f;
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            const auto wet = juce::jmin (1.0f, (float) (i + 1) / (float) fade);
            const auto expected = wet * packed[(size_t) i][(size_t) c] + (1.0f - wet) * input.getSample (c, i);
            largestError = juce::jmax (largestError, std::abs (output.getSample (c, i) - expected));
        }
    }

    EXPECT_LT (largestError, 1.0e-4f);

    // The unfaded filter output differs clearly from the dry signal, so the check above has teeth.
    EXPECT_GT (std::abs (packed[(size_t) fade][0] - input.getSample (0, fade)), 0.1f);
}

TEST (ProcessingChain, BypassFadesToTheDryInputAndTheNextReturnStartsFromReset)
{
    constexpr int fade = 2400;
    constexpr int block = 480;

    auto makeProcessor = [&] {
        auto processor = std::make_unique<CalmorAudioProcessor>();
        setEveryStageOn (*processor);
        prepare (*processor, 48000.0, block);
        return processor;
    };

    const auto signal = makeNoise (2, 12 * fade, 0.01f);
    auto bypassed = makeProcessor();
    auto twin = makeProcessor();

    auto lead = slice (signal, 0, 4 * fade);
    auto twinLead = copyOf (lead);
    processInBlocks (*bypassed, lead, block);
    processInBlocks (*twin, twinLead, block);
    ASSERT_TRUE (bitIdentical (lead, twinLead));

    // Into bypass: a linear fade from the processed to the dry signal.
    setPlain (*bypassed, ParameterIDs::bypass, 1.0f);
    const auto input = slice (signal, 4 * fade, 4 * fade);
    auto output = copyOf (input);
    auto processed = copyOf (input);
    processInBlocks (*twin, processed, block);

    for (int start = 0; start < input.getNumSamples(); start += block)
    {
        juce::AudioBuffer<float> part (output.getArrayOfWritePointers(), 2, start, block);
        process (*bypassed, part);

        if (start + block >= fade)
        {
            EXPECT_EQ (bandLevels (*bypassed), std::vector<float> (numBands, 0.0f)) << "block at " << start;
            EXPECT_EQ (bandMinGains (*bypassed), std::vector<float> (numBands, 1.0f)) << "block at " << start;
        }
    }

    float fadeError = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < fade; ++i)
        {
            const auto dry = (float) (i + 1) / (float) fade;
            const auto expected = (1.0f - dry) * processed.getSample (c, i) + dry * input.getSample (c, i);
            fadeError = juce::jmax (fadeError, std::abs (output.getSample (c, i) - expected));
        }

    // The gain ramps add their step sample by sample; their rounding is all that differs.
    const auto rampRounding = 1.0e-4f * peakOf (signal, 2);
    EXPECT_LT (fadeError, rampRounding);
    EXPECT_GT (maximumDifference (slice (processed, 0, fade), slice (input, 0, fade), 2), 1.0e-3f);
    EXPECT_TRUE (bitIdentical (slice (output, fade, 3 * fade), slice (input, fade, 3 * fade)));

    // Out of bypass: every stage starts from reset, faded in. The reference is a fresh
    // chain brought to the same state: one empty block converts its floors, which a
    // reset then gives every band.
    setPlain (*bypassed, ParameterIDs::bypass, 0.0f);
    auto fresh = makeProcessor();
    juce::AudioBuffer<float> empty (2, 0);
    process (*fresh, empty);
    fresh->reset();
    const auto returning = slice (signal, 8 * fade, 4 * fade);
    auto returned = copyOf (returning);
    auto freshOutput = copyOf (returning);
    processInBlocks (*bypassed, returned, block);
    processInBlocks (*fresh, freshOutput, block);

    float returnError = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < returning.getNumSamples(); ++i)
        {
            const auto wet = juce::jmin (1.0f, (float) (i + 1) / (float) fade);
            const auto expected = wet * freshOutput.getSample (c, i) + (1.0f - wet) * returning.getSample (c, i);
            returnError = juce::jmax (returnError, std::abs (returned.getSample (c, i) - expected));
        }

    EXPECT_LT (returnError, rampRounding);
    EXPECT_TRUE (bitIdentical (slice (returned, fade, 3 * fade), slice (freshOutput, fade, 3 * fade)));
    EXPECT_GT (bandLevels (*bypassed)[0] + bandLevels (*bypassed)[8], 0.0f) << "meters run again";
}

TEST (ProcessingChain, FullStereoLinkOpensAndClosesBothChannelsTogether)
{
    constexpr double sampleRate = 48000.0;
    constexpr int block = 256;

    // A 1 kHz tone on the left only, a quarter of a second on, a quarter off.
    juce::AudioBuffer<float> input (2, 96000);
    input.clear();
    for (int i = 0; i < input.getNumSamples(); ++i)
        if ((i / 12000) % 2 == 0)
            input.setSample (0, i, 0.1f * std::sin (juce::MathConstants<float>::twoPi * 1000.0f * (float) i / (float) sampleRate));

    struct Case
    {
        float link;
        bool together;
    };
    for (const auto& c : { Case { 0.0f, false }, Case { 100.0f, true } })
    {
        SCOPED_TRACE (c.link);
        auto processor = std::make_unique<CalmorAudioProcessor>();
        setPlain (*processor, ParameterIDs::threshold, -50.0f);
        for (auto* id : ParameterIDs::ranges)
            setPlain (*processor, id, -24.0f);
        setPlain (*processor, ParameterIDs::stereoLink, c.link);
        prepare (*processor, sampleRate, block);

        const auto& core = processor->core;
        const auto lane = laneNearest (*processor, 1000.0f);
        float leftOpenest = 0.0f, rightOpenest = 0.0f, leftClosest = 1.0f;
        bool alwaysTogether = true;
        auto output = copyOf (input);

        for (int start = 0; start < output.getNumSamples(); start += block)
        {
            juce::AudioBuffer<float> part (output.getArrayOfWritePointers(), 2, start, block);
            process (*processor, part);

            for (int l = 0; l < numBands; ++l)
                alwaysTogether = alwaysTogether && core.gain[0][l] == core.gain[1][l];

            // A fresh chain starts with every band open; judge from the second burst on.
            if (start >= 24000)
            {
                leftOpenest = juce::jmax (leftOpenest, core.gain[0][lane]);
                rightOpenest = juce::jmax (rightOpenest, core.gain[1][lane]);
                leftClosest = juce::jmin (leftClosest, core.gain[0][lane]);
            }
        }

        const auto floor = core.gainFloor[lane];
        ASSERT_NEAR (floor, 0.1905f, 1.0e-4f);

        EXPECT_EQ (alwaysTogether, c.together);
        EXPECT_GT (leftOpenest, 0.95f);
        EXPECT_LT (leftClosest, floor + 0.05f) << "closes in the gaps";
        if (c.together)
            EXPECT_EQ (rightOpenest, leftOpenest);
        else
            EXPECT_LT (rightOpenest, floor + 0.01f);
    }
}

TEST (ProcessingChain, StereoLinkGlidesAndKeepsMixingUntilItsRampHasEnded)
{
    constexpr int block = 480;
    constexpr int ramp = 2400;

    auto processor = makePrepared (48000.0, block);
    const auto signal = makeNoise (2, 20 * block, 0.1f);
    int position = 0;

    // Processes the next block and returns the detector channel 0 it made.
    auto nextDetector = [&] {
        auto part = slice (signal, position, block);
        process (*processor, part);
        position += block;
        std::vector<float> detector (processor->detector.getChannel (0), processor->detector.getChannel (0) + block);
        return detector;
    };

    auto left = [&] (int offset) { return signal.getSample (0, position - block + offset); };
    auto right = [&] (int offset) { return signal.getSample (1, position - block + offset); };
    auto isPlainCopy = [&] (const std::vector<float>& detector) {
        for (int i = 0; i < block; ++i)
            if (detector[(size_t) i] != left (i))
                return false;
        return true;
    };

    EXPECT_TRUE (isPlainCopy (nextDetector()));

    // 0 to 50 %: halfway through the glide half the amount and half the gain change.
    setPlain (*processor, ParameterIDs::stereoLink, 50.0f);
    for (int b = 0; b < ramp / block; ++b)
    {
        const auto detector = nextDetector();
        if (b == 2)
        {
            const auto i = ramp / 2 - 2 * block - 1;
            const auto expected = (left (i) + 0.25f * right (i)) * (1.0f + std::exp2 (-0.5f)) * 0.5f;
            EXPECT_NEAR (detector[(size_t) i], expected, 1.0e-5f);
        }
    }

    // At rest at 50 % the mix stays on.
    for (int b = 0; b < 2; ++b)
    {
        const auto detector = nextDetector();
        for (int i = 0; i < block; ++i)
            ASSERT_NEAR (detector[(size_t) i], (left (i) + 0.5f * right (i)) * std::exp2 (-0.5f), 1.0e-6f);
    }

    // Back to 0: mixed until the ramp ends, then a plain copy again.
    setPlain (*processor, ParameterIDs::stereoLink, 0.0f);
    for (int b = 0; b < ramp / block; ++b)
        EXPECT_FALSE (isPlainCopy (nextDetector())) << "block " << b << " of the ramp";

    EXPECT_FALSE (processor->linkAmount.isSmoothing());
    EXPECT_TRUE (isPlainCopy (nextDetector()));
}

TEST (ProcessingChain, BandLimitsReachTheEngineAndTheCutFiltersUnderTheFactorTenRule)
{
    struct Step
    {
        const char* id;
        float value;
        float low;
        float high;
    };
    const Step steps[] {
        { ParameterIDs::highFrequency, 8000.0f, 25.0f, 8000.0f },
        { ParameterIDs::lowFrequency, 2000.0f, 800.0f, 8000.0f },
        { ParameterIDs::highFrequency, 16000.0f, 800.0f, 16000.0f }, // the clamped low limit stays
        { ParameterIDs::lowFrequency, 100.0f, 100.0f, 16000.0f },
    };

    auto processor = std::make_unique<CalmorAudioProcessor>();
    setPlain (*processor, ParameterIDs::highPass, 1.0f);
    setPlain (*processor, ParameterIDs::lowPass, 1.0f);
    prepare (*processor, 48000.0, 512);
    auto& p = *processor;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.id) + " " + juce::String (step.value));
        setPlain (p, step.id, step.value);
        EXPECT_EQ (p.bandLimits.load(), (BandLimits { step.low, step.high }));

        // The next block hands the pair to the stages; after the 50 ms glide they stand
        // at the new limits.
        auto audio = makeNoise (2, 4800, 0.1f);
        processInBlocks (p, audio, 512);
        EXPECT_EQ (p.core.lowFreq.pending.load(), step.low);
        EXPECT_EQ (p.highPass.cutoff.pending.load(), step.low);
        EXPECT_EQ (p.core.highFreq.pending.load(), step.high);
        EXPECT_EQ (p.lowPass.cutoff.pending.load(), step.high);
        EXPECT_NEAR (p.core.lowFreq.value.getCurrentValue(), step.low, step.low * 1.0e-5f);
        EXPECT_NEAR (p.core.highFreq.value.getCurrentValue(), step.high, step.high * 1.0e-5f);
        EXPECT_NEAR (p.highPass.cutoff.value.getCurrentValue(), step.low, step.low * 1.0e-5f);
        EXPECT_NEAR (p.lowPass.cutoff.value.getCurrentValue(), step.high, step.high * 1.0e-5f);
        EXPECT_NEAR (p.core.bandCentres[0], step.low, step.low * 2.0e-3f);
        EXPECT_NEAR (p.core.bandCentres[15], step.high, step.high * 2.0e-3f);
    }
}

// Each band limit glides on its own: a new target starts a glide of the full 50 ms from
// the value reached, for that limit only; a limit whose target stays keeps gliding as it
// was. The engine's limit and the cut filter at the same limit reach the target together.
TEST (ProcessingChain, EachBandLimitGlidesOnItsOwnAndTheCutFilterAtItKeepsInStep)
{
    using Glide = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative>;
    constexpr int block = 480;
    constexpr int numBlocks = 24;

    struct Move
    {
        int block;
        const char* id;
        float value;
    };
    struct Case
    {
        const char* name;
        std::vector<Move> moves;
        int lowReached, highReached; // the block in which each limit lands on its target
    };
    // At 48 kHz a glide is 2400 steps; a block of 480 advances the engine by 15 sub-blocks
    // of 33 (the last one partly), the filters by 120 of 4: either lands in its fifth block.
    // clang-format off
    const Case cases[] {
        { "high limit alone", { { 10, ParameterIDs::highFrequency, 8000.0f } }, 0, 14 },
        { "low limit alone", { { 12, ParameterIDs::lowFrequency, 100.0f } }, 16, 0 },
        { "high, then low two blocks later", { { 10, ParameterIDs::highFrequency, 8000.0f }, { 12, ParameterIDs::lowFrequency, 100.0f } }, 16, 14 },
        { "low, then high two blocks later", { { 10, ParameterIDs::lowFrequency, 100.0f }, { 12, ParameterIDs::highFrequency, 8000.0f } }, 14, 16 },
        { "both in one block", { { 10, ParameterIDs::highFrequency, 8000.0f }, { 10, ParameterIDs::lowFrequency, 100.0f } }, 14, 14 },
        { "a new high target mid-glide", { { 10, ParameterIDs::highFrequency, 8000.0f }, { 12, ParameterIDs::highFrequency, 4000.0f } }, 0, 16 },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = std::make_unique<CalmorAudioProcessor>();
        setPlain (*processor, ParameterIDs::highPass, 1.0f);
        setPlain (*processor, ParameterIDs::lowPass, 1.0f);
        prepare (*processor, 48000.0, block);
        auto& p = *processor;

        // What each limit does by the rule alone: its own target, its own ramp.
        struct Twin
        {
            Glide glide;
            int subBlock;
        };
        const auto makeTwin = [] (float start, int subBlock) {
            Twin twin { Glide (start), subBlock };
            twin.glide.reset (2400);
            return twin;
        };
        Twin engineLow = makeTwin (25.0f, 33), engineHigh = makeTwin (16000.0f, 33);
        Twin highPassCutoff = makeTwin (25.0f, 4), lowPassCutoff = makeTwin (16000.0f, 4);
        int reached[4] {}; // engine low, engine high, high-pass, low-pass
        juce::String firstStrayed;

        for (int b = 0; b < numBlocks && firstStrayed.isEmpty(); ++b)
        {
            for (const auto& move : c.moves)
            {
                if (move.block != b)
                    continue;

                setPlain (p, move.id, move.value);
                const auto low = juce::String (move.id) == ParameterIDs::lowFrequency;
                (low ? engineLow : engineHigh).glide.setTargetValue (move.value);
                (low ? highPassCutoff : lowPassCutoff).glide.setTargetValue (move.value);
            }

            auto audio = makeNoise (2, block, 0.05f, (unsigned) (b + 1));
            process (p, audio);

            const std::pair<Twin*, float> limits[] { { &engineLow, p.core.lowFreq.value.getCurrentValue() },
                                                     { &engineHigh, p.core.highFreq.value.getCurrentValue() },
                                                     { &highPassCutoff, p.highPass.cutoff.value.getCurrentValue() },
                                                     { &lowPassCutoff, p.lowPass.cutoff.value.getCurrentValue() } };

            for (int k = 0; k < 4; ++k)
            {
                auto& twin = *limits[k].first;
                const auto wasGliding = twin.glide.isSmoothing();
                for (int done = 0; done < block; done += twin.subBlock)
                    twin.glide.skip (twin.subBlock);

                if (limits[k].second != twin.glide.getCurrentValue() && firstStrayed.isEmpty())
                    firstStrayed << "limit " << k << " in block " << b << ": " << limits[k].second << " Hz, not "
                                 << twin.glide.getCurrentValue();
                if (wasGliding && ! twin.glide.isSmoothing())
                    reached[k] = b;
            }
        }

        EXPECT_TRUE (firstStrayed.isEmpty()) << firstStrayed;
        EXPECT_EQ (reached[0], c.lowReached) << "engine";
        EXPECT_EQ (reached[2], c.lowReached) << "high-pass";
        EXPECT_EQ (reached[1], c.highReached) << "engine";
        EXPECT_EQ (reached[3], c.highReached) << "low-pass";
    }
}

TEST (ProcessingChain, ThresholdAndRangesBecomeTheFactorsOfTheirBandGroups)
{
    constexpr float unity = 1.0000305f; // a 0 dB range
    struct Case
    {
        const char* id;
        float value;
        std::vector<int> lanes;
        float floor;
    };
    const Case cases[] {
        { ParameterIDs::range (2), -24.0f, { 10, 12, 14 }, 0.1905f },
        { ParameterIDs::range (2), 6.0f, { 10, 12, 14 }, 1.3183f },
        { ParameterIDs::range (0), -24.0f, { 0, 2 }, 0.1905f },
        { ParameterIDs::range (1), -10.0f, { 4, 6, 8 }, 0.5012f },
        { ParameterIDs::range (3), 3.0f, { 1, 3, 5 }, 1.1482f },
        { ParameterIDs::range (4), -1.0f, { 7, 9, 11 }, 0.9333f },
        { ParameterIDs::range (5), 6.0f, { 13, 15 }, 1.3183f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.value));
        auto processor = makePrepared (48000.0, 64);
        setPlain (*processor, c.id, c.value);
        auto audio = makeNoise (2, 64, 0.1f);
        process (*processor, audio);

        const auto& core = processor->core;
        for (int lane = 0; lane < numBands; ++lane)
        {
            const bool inGroup = std::find (c.lanes.begin(), c.lanes.end(), lane) != c.lanes.end();
            EXPECT_NEAR (core.gainFloor[lane], inGroup ? c.floor : unity, inGroup ? 1.0e-4f : 1.0e-7f) << "lane " << lane;
            EXPECT_EQ (core.gainSpan[lane], 1.0f - core.gainFloor[lane]) << "lane " << lane;
        }
    }

    // The threshold is the same for every group, as the reciprocal of its power.
    auto processor = makePrepared (48000.0, 64);
    setPlain (*processor, ParameterIDs::threshold, -60.0f);
    auto audio = makeNoise (2, 64, 0.1f);
    process (*processor, audio);
    for (const auto inverse : processor->core.inverseThreshold)
        EXPECT_NEAR (inverse, 1.0e6f, 1.0e6f * 0.031f);
}

TEST (ProcessingChain, AnEmptyBlockReportsNoLevelsAndGainsOfTwo)
{
    auto processor = makePrepared (48000.0, 512);
    auto audio = makeNoise (2, 512, 0.1f);
    process (*processor, audio);
    ASSERT_GT (bandLevels (*processor)[8], 0.0f);

    juce::AudioBuffer<float> empty (2, 0);
    process (*processor, empty);
    EXPECT_EQ (bandLevels (*processor), std::vector<float> (numBands, 0.0f));
    EXPECT_EQ (bandMinGains (*processor), std::vector<float> (numBands, 2.0f));
}

TEST (ProcessingChain, MonoFillsTheSpareLanesWithItsOwnSignalsAndWritesBackOnlyItsChannel)
{
    auto processor = std::make_unique<CalmorAudioProcessor>();
    setPlain (*processor, ParameterIDs::threshold, -30.0f);
    setPlain (*processor, ParameterIDs::range (3), -24.0f);
    ASSERT_TRUE (prepare (*processor, 48000.0, 512, 1));

    // A host buffer with a channel beyond the layout: it must stay as it is.
    const auto input = makeNoise (2, 512, 0.01f);
    auto output = copyOf (input);
    process (*processor, output);

    const auto* packed = processor->packed.getChannel (0);
    for (int i = 0; i < 512; ++i)
    {
        ASSERT_EQ (packed[i][0], output.getSample (0, i));
        ASSERT_EQ (packed[i][1], input.getSample (0, i));
        ASSERT_EQ (packed[i][2], input.getSample (0, i));
        ASSERT_EQ (packed[i][3], input.getSample (0, i));
    }

    EXPECT_EQ (std::memcmp (output.getReadPointer (1), input.getReadPointer (1), 512 * sizeof (float)), 0);
    EXPECT_GT (maximumDifference (output, input, 1), 1.0e-4f) << "the mono channel itself is processed";
}

// The format client cuts longer host blocks to the prepared size; a block longer than
// prepared that reaches the processor all the same runs as the one block it is.
TEST (ProcessingChain, BlocksLongerThanPreparedRunAsOneBlock)
{
    auto longBlocks = std::make_unique<CalmorAudioProcessor>();
    auto preparedForThem = std::make_unique<CalmorAudioProcessor>();
    for (auto [processor, blockSize] : { std::pair { longBlocks.get(), 256 }, std::pair { preparedForThem.get(), 4096 } })
    {
        setEveryStageOn (*processor);
        prepare (*processor, 48000.0, blockSize);
    }

    auto audio = makeNoise (2, 8192, 0.02f);
    auto reference = copyOf (audio);

    processInBlocks (*longBlocks, audio, 1024);
    setPlain (*longBlocks, ParameterIDs::highFrequency, 6000.0f);
    processInBlocks (*preparedForThem, reference, 1024);
    setPlain (*preparedForThem, ParameterIDs::highFrequency, 6000.0f);

    auto tail = makeNoise (2, 4096, 0.02f, 3);
    auto referenceTail = copyOf (tail);
    processInBlocks (*longBlocks, tail, 4096);
    processInBlocks (*preparedForThem, referenceTail, 4096);

    EXPECT_TRUE (bitIdentical (audio, reference));
    EXPECT_TRUE (bitIdentical (tail, referenceTail));
}

TEST (ProcessingChain, HighFrequencyBiasTiltsOnlyTheDetector)
{
    constexpr double sampleRate = 48000.0;

    float minimumGain[2] {};
    for (const int bias : { 0, 1 })
    {
        auto processor = std::make_unique<CalmorAudioProcessor>();
        setPlain (*processor, ParameterIDs::threshold, -40.0f);
        for (auto* id : ParameterIDs::ranges)
            setPlain (*processor, id, -24.0f);
        setPlain (*processor, ParameterIDs::hfBias, (float) bias);
        prepare (*processor, sampleRate, 512);

        // A tone at the centre of a high band, its peaks 6 dB below the threshold: the
        // band stays shut unless the bias lifts the detector (by 9 dB up there).
        const auto lane = laneNearest (*processor, 7000.0f);
        const auto frequency = processor->core.bandCentres[lane];
        juce::AudioBuffer<float> audio (2, 24000);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (c, i, 0.005f * std::sin (juce::MathConstants<float>::twoPi * frequency * (float) i / (float) sampleRate));

        processInBlocks (*processor, audio, 512);
        minimumGain[bias] = processor->core.bandMinGains[lane];
    }

    EXPECT_LT (minimumGain[0], 0.5f);
    EXPECT_GT (minimumGain[1], 0.9f);

    // The audio itself passes the bias flat.
    auto processor = std::make_unique<CalmorAudioProcessor>();
    setPlain (*processor, ParameterIDs::hfBias, 1.0f);
    prepare (*processor, sampleRate, 512);
    const auto noise = makeNoise (2, 24000, 0.2f);
    auto output = copyOf (noise);
    processInBlocks (*processor, output, 512);
    EXPECT_LE (maximumDifference (output, noise, 2), 3.1e-5f * peakOf (noise, 2));
}
