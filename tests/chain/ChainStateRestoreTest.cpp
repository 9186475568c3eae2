#include <gtest/gtest.h>

#include "tests/chain/ChainTestSupport.h"

#include <cmath>
#include <vector>

using namespace chain_test;

namespace
{

struct Move
{
    const char* id;
    float value;
};

juce::MemoryBlock stateAfter (const std::vector<Move>& moves)
{
    CalmorAudioProcessor source;
    for (const auto& move : moves)
        setPlain (source, move.id, move.value);

    juce::MemoryBlock state;
    source.getStateInformation (state);
    return state;
}

void restore (CalmorAudioProcessor& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation (state.getData(), (int) state.getSize());
}

// Every place the audio takes the band limits from: the engine's two limits and the two
// cut-offs, as pending targets and as the targets their ramps head for.
void expectAudioFollows (CalmorAudioProcessor& processor, BandLimits limits)
{
    EXPECT_EQ (processor.bandLimits.load(), limits);
    EXPECT_EQ (processor.core.lowFreq.pending.load(), limits.low);
    EXPECT_EQ (processor.core.highFreq.pending.load(), limits.high);
    EXPECT_EQ (processor.highPass.cutoff.pending.load(), limits.low);
    EXPECT_EQ (processor.lowPass.cutoff.pending.load(), limits.high);
    EXPECT_EQ (processor.core.lowFreq.value.getTargetValue(), limits.low);
    EXPECT_EQ (processor.core.highFreq.value.getTargetValue(), limits.high);
    EXPECT_EQ (processor.highPass.cutoff.value.getTargetValue(), limits.low);
    EXPECT_EQ (processor.lowPass.cutoff.value.getTargetValue(), limits.high);
}

bool isFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

} // namespace

// A state restored into a playing instance: whatever the instance did before, the audio
// takes the pair the restore leaves from the next block on, and the glides end on it.
TEST (ChainStateRestore, TheAudioTakesTheRestoredPairWhateverTheInstancesHistory)
{
    struct Case
    {
        const char* what;
        std::vector<Move> source;
        std::vector<Move> destination;
        BandLimits expected;
    };

    constexpr auto lowFreq = ParameterIDs::lowFrequency;
    constexpr auto highFreq = ParameterIDs::highFrequency;

    const Case cases[] {
        { "25 / 250 into 1600 / 16000, the low limit unchanged as a parameter",
          { { highFreq, 250.0f }, { lowFreq, 2000.0f } },
          { { lowFreq, 2000.0f } },
          { 25.0f, 250.0f } },
        { "800 / 8000 into 1600 / 16000",
          { { highFreq, 8000.0f }, { lowFreq, 2000.0f } },
          { { lowFreq, 2000.0f } },
          { 800.0f, 8000.0f } },
        { "narrow, exactly the factor 10, into the defaults",
          { { lowFreq, 1000.0f }, { highFreq, 10000.0f } },
          {},
          { 1000.0f, 10000.0f } },
        { "wide into limits moved high first",
          {},
          { { highFreq, 1000.0f }, { lowFreq, 500.0f } },
          { 25.0f, 16000.0f } },
        // The callbacks run in the framework's order, "HIGHFREQ" before "LOWFREQ", from the
        // pair the restore left (500 / 16000): the high one pulls the pair to 500 / 5000,
        // and the low one is then held at 500. A new instance would end at 1600 / 16000.
        { "a high limit held by the rule into limits moved low first",
          { { lowFreq, 1600.0f }, { highFreq, 100.0f } },
          { { lowFreq, 500.0f }, { highFreq, 1000.0f } },
          { 500.0f, 5000.0f } },
        { "800 / 16000 into a high limit of 1000, the callback then raising the low limit",
          { { highFreq, 8000.0f }, { lowFreq, 800.0f }, { highFreq, 16000.0f } },
          { { highFreq, 1000.0f } },
          { 800.0f, 16000.0f } },
        // Neither parameter changes, so no callback runs: the pair is the stored one (a new
        // instance's "LOWFREQ" callback would hold its low limit at 1600).
        { "800 / 16000 into 1600 / 16000 with the same parameter values",
          { { highFreq, 8000.0f }, { lowFreq, 2000.0f }, { highFreq, 16000.0f } },
          { { lowFreq, 2000.0f } },
          { 800.0f, 16000.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto state = stateAfter (c.source);

        auto processor = makePrepared (48000.0, 256);
        setPlain (*processor, ParameterIDs::highPass, 1.0f);
        setPlain (*processor, ParameterIDs::lowPass, 1.0f);
        for (const auto& move : c.destination)
            setPlain (*processor, move.id, move.value);

        auto before = makeNoise (2, 9600, 0.03f, 1);
        processInBlocks (*processor, before, 256);

        restore (*processor, state);
        EXPECT_EQ (processor->bandLimits.load(), c.expected);

        auto firstBlock = makeNoise (2, 256, 0.03f, 2);
        process (*processor, firstBlock);
        expectAudioFollows (*processor, c.expected);

        // 0.3 s: the glides are long over.
        auto after = makeNoise (2, 14400, 0.03f, 3);
        processInBlocks (*processor, after, 256);
        EXPECT_TRUE (isFinite (after));
        EXPECT_EQ (processor->core.lowFreq.value.getCurrentValue(), c.expected.low);
        EXPECT_EQ (processor->core.highFreq.value.getCurrentValue(), c.expected.high);
    }
}

// An instance restored before it was ever prepared starts from the restored pair.
TEST (ChainStateRestore, APrepareAfterTheRestoreStartsOnThePair)
{
    CalmorAudioProcessor processor;
    setPlain (processor, ParameterIDs::lowFrequency, 2000.0f);
    restore (processor, stateAfter ({ { ParameterIDs::highFrequency, 250.0f },
                                      { ParameterIDs::lowFrequency, 2000.0f } }));

    ASSERT_TRUE (prepare (processor, 48000.0, 128));
    expectAudioFollows (processor, { 25.0f, 250.0f });
    EXPECT_EQ (processor.core.lowFreq.value.getCurrentValue(), 25.0f);
    EXPECT_EQ (processor.core.highFreq.value.getCurrentValue(), 250.0f);
}

// Both engine limits move at a restore and glide together, the factor 10 apart all the
// way. A later change of one of them starts a new glide of that limit alone: the other
// ends where and when it would have, and the pair stays more than a factor 2 apart.
TEST (ChainStateRestore, AfterARestoreEachEngineLimitGlidesOnItsOwn)
{
    // Blocks of one engine sub-block (0.7 ms), so a glide ends in its 73rd block.
    auto processor = makePrepared (48000.0, 33);
    setPlain (*processor, ParameterIDs::highFrequency, 1000.0f);
    setPlain (*processor, ParameterIDs::lowFrequency, 100.0f);
    auto settle = makeNoise (2, 4800, 0.03f, 4);
    processInBlocks (*processor, settle, 33);

    restore (*processor, stateAfter ({ { ParameterIDs::lowFrequency, 1000.0f },
                                       { ParameterIDs::highFrequency, 10000.0f } }));

    auto& core = processor->core;
    float closestTogether = 100.0f, closest = 100.0f;
    int lowLanded = -1, highLanded = -1;

    for (int block = 0; block < 160; ++block)
    {
        // Near the end of the joint glide the high limit moves a little further.
        if (block == 65)
            setPlain (*processor, ParameterIDs::highFrequency, 10050.0f);

        auto audio = makeNoise (2, 33, 0.03f, (unsigned) (10 + block));
        process (*processor, audio);

        const auto low = core.lowFreq.value.getCurrentValue();
        const auto high = core.highFreq.value.getCurrentValue();
        closest = juce::jmin (closest, high / low);
        if (block < 65)
            closestTogether = juce::jmin (closestTogether, high / low);

        if (lowLanded < 0 && low == 1000.0f)
            lowLanded = block;
        if (highLanded < 0 && high == 10050.0f)
            highLanded = block;
    }

    EXPECT_GE (closestTogether, 10.0f * 0.9999f);
    EXPECT_GT (closest, 2.0f);
    EXPECT_EQ (lowLanded, 72);
    EXPECT_EQ (highLanded, 65 + 72);
}

// A child of another type than "PARAM" still binds the parameter its "id" names. One
// holding a value that is not a number must not reach the audio, neither while it is
// loaded nor after the next valid state.
TEST (ChainStateRestore, ANonFiniteValueInAnyChildNeverReachesTheAudio)
{
    const auto valid = stateAfter ({
        { ParameterIDs::highFrequency, 8000.0f },
        { ParameterIDs::lowFrequency, 300.0f },
        { ParameterIDs::threshold, -40.0f },
    });

    for (auto* id : { "T", "R3", "LOWFREQ", "HIGHFREQ", "STLINK", "BYPASS" })
    {
        SCOPED_TRACE (id);
        auto tree = juce::ValueTree::readFromData (valid.getData(), valid.getSize());
        juce::ValueTree child ("Other");
        child.setProperty ("id", id, nullptr).setProperty ("value", std::numeric_limits<double>::quiet_NaN(), nullptr);
        tree.appendChild (child, nullptr);

        juce::MemoryBlock crafted;
        {
            juce::MemoryOutputStream stream (crafted, false);
            tree.writeToStream (stream);
        }

        auto processor = makePrepared (48000.0, 256);
        setPlain (*processor, ParameterIDs::highPass, 1.0f);
        setPlain (*processor, ParameterIDs::lowPass, 1.0f);

        for (const auto& state : { crafted, valid })
        {
            restore (*processor, state);
            auto audio = makeNoise (2, 9600, 0.03f, 5);
            processInBlocks (*processor, audio, 256);
            EXPECT_TRUE (isFinite (audio));
            EXPECT_FALSE (processor->bypassCrossfade.requested.load());

            for (auto* p : processor->getParameters())
                EXPECT_TRUE (std::isfinite (p->getValue())) << p->getName (100);
        }

        EXPECT_EQ (processor->core.lowFreq.value.getCurrentValue(), 300.0f);
        EXPECT_EQ (processor->core.highFreq.value.getCurrentValue(), 8000.0f);
    }
}
