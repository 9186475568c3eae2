/*
 * Exercises the processor with no host in between: how parameter changes and restored states turn
 * into the pair of band limits, and what malformed or oversized states do to it. The restore tests
 * follow one path: stateOf saves a processor, the test edits the tree or writes a stream by hand,
 * and setStateInformation takes the result. Bytes that StateReader::measureTree measures as 0 must
 * leave parameters and limits as they were; others must end on finite values and a safe pair. The
 * pair depends on the order of the writes, so reordering setPlain calls can change an expected
 * result.
 */
#include <gtest/gtest.h>

#include "plugin/parameters/ParameterIDs.h"
#include "plugin/processor/CalmorAudioProcessor.h"
#include "vlib/processor/StateReader.h"

#include <chrono>
#include <optional>
#include <random>

namespace
{

// Uses the notifying setter, so the processor's listeners run as they do for a host's change.
// Callers read the band limits straight afterwards, which relies on the listeners having run
// before this returns. The id has to name a parameter of the processor.
void setPlain (CalmorAudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto* p = processor.parameters.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
}

juce::MemoryBlock stateOf (CalmorAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// The state is a bare ValueTree stream without a header, so the framework's own reader opens it.
juce::ValueTree treeOf (const juce::MemoryBlock& block)
{
    return juce::ValueTree::readFromData (block.getData(), block.getSize());
}

juce::MemoryBlock streamOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream stream (block, false);
    tree.writeToStream (stream);
    return block;
}

std::vector<float> parameterValues (CalmorAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());
    return values;
}

std::pair<float, float> bandLimits (const CalmorAudioProcessor& processor)
{
    // One load takes both limits together; two loads could pair a low and a high from different
    // moments.
    const auto limits = processor.bandLimits.load();
    return { limits.low, limits.high };
}

// A pair the filters can always run with.
void expectSafePair (const CalmorAudioProcessor& processor)
{
    // With low at least 25 and high at most 16000, the factor ten in effect also keeps low to 1600
    // and high to 250 or more. The slack of 1e-6 absorbs float rounding: a low of 1600 accepts a
    // high from 15999.984 up.
    const auto [low, high] = bandLimits (processor);
    EXPECT_TRUE (std::isfinite (low) && std::isfinite (high));
    EXPECT_GE (low, 25.0f);
    EXPECT_LE (high, 16000.0f);
    EXPECT_GE (high, low * 10.0f * (1.0f - 1.0e-6f));
}

} // namespace

TEST (CalmorProcessor, StartsWithItsBusesAndDefaultBandLimits)
{
    CalmorAudioProcessor processor;

    EXPECT_EQ (processor.getParameters().size(), 14);
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (bandLimits (processor), std::make_pair (25.0f, 16000.0f));
    // The order is part of the check and is not the host's parameter order: here STLINK comes
    // before HFBIAS, while the host sees HF Bias before Stereo Link.
    EXPECT_EQ (processor.listenedParameterIDs,
               juce::StringArray ({ "T", "R1", "R2", "R3", "R4", "R5", "R6", "LOWFREQ", "HIGHFREQ",
                                    "HPENABLE", "LPENABLE", "STLINK", "HFBIAS", "BYPASS" }));
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.aaxExtensions.getPageFileName(), "CalmorPrimoPageTable.xml");
    EXPECT_EQ (processor.aaxExtensions.getPageFileName(), JucePlugin_AAXPageTableFile) << "what the AAX client registers";
    EXPECT_EQ (&processor.getAAXClientExtensions(), &processor.aaxExtensions);
}

TEST (CalmorProcessor, HandsOutTheBandMetersAndGroupsInBandOrder)
{
    CalmorAudioProcessor processor;

    // The engine keeps band k in lane 2k and band k + 8 in lane 2k + 1.
    for (int lane = 0; lane < 16; ++lane)
    {
        // Even lanes hold bands 0 to 7 and odd lanes 8 to 15: lane 4 is band 2 and gets level 102,
        // lane 5 is band 10 and gets 110. As no two bands share a value, swapped lanes show up.
        const auto band = lane % 2 == 0 ? lane / 2 : lane / 2 + 8;
        processor.core.bandLevels[lane] = 100.0f + (float) band;
        processor.core.bandMinGains[lane] = 0.01f * (float) band;
    }

    const auto meters = processor.getBandMeters();

    for (size_t band = 0; band < 16; ++band)
    {
        EXPECT_EQ (meters.levels[band], 100.0f + (float) band) << band;
        EXPECT_EQ (meters.minGains[band], 0.01f * (float) band) << band;
    }

    // Runs of 2, 3, 3, 3, 3 and 2 bands from the low limit up, for "R1" to "R6".
    const std::pair<int, int> groups[] { { 0, 2 }, { 2, 3 }, { 5, 3 }, { 8, 3 }, { 11, 3 }, { 14, 2 } };
    ASSERT_EQ (CalmorAudioProcessor::bandGroups.size(), std::size (groups));

    // The expected groups leave no gap and no overlap: each starts where the one before ends (0 +
    // 2 = 2, 2 + 3 = 5), and the last ends at 14 + 2 = 16.
    for (size_t group = 0; group < std::size (groups); ++group)
    {
        EXPECT_EQ (CalmorAudioProcessor::bandGroups[group].firstBand, groups[group].first) << group;
        EXPECT_EQ (CalmorAudioProcessor::bandGroups[group].count, groups[group].second) << group;
    }
}

TEST (CalmorProcessor, StateCarriesTheBandLimitsAsDoublesAtTheRoot)
{
    CalmorAudioProcessor processor;
    const auto tree = treeOf (stateOf (processor));

    ASSERT_TRUE (tree.hasType ("Parameters"));
    // The type is checked apart from the value, since the casts below would also accept an int or
    // text and hide a change of format.
    EXPECT_TRUE (tree.getProperty ("actualLowFreq").isDouble());
    EXPECT_TRUE (tree.getProperty ("actualHighFreq").isDouble());
    EXPECT_EQ ((double) tree.getProperty ("actualLowFreq"), 25.0);
    EXPECT_EQ ((double) tree.getProperty ("actualHighFreq"), 16000.0);
    EXPECT_EQ (tree.getChildWithProperty ("id", "HIGHFREQ").getType().toString(), "PARAM");

    // Saving writes into a copy; the live tree is left as it was.
    EXPECT_FALSE (processor.parameters.state.hasProperty ("actualLowFreq"));
}

// A change moves only its own limit, held against the other as it stands: low is at most high /
// 10, high at least low * 10. In the first sequence a low of 2000 against a high of 8000 ends at
// 800, and it stays 800 when the high limit returns to 16000, although the Low Freq parameter
// still holds 2000.
TEST (CalmorProcessor, BandLimitWritersKeepTheFactorTenRule)
{
    constexpr auto lowFreq = ParameterIDs::lowFrequency;
    constexpr auto highFreq = ParameterIDs::highFrequency;

    // One parameter change and the pair expected right after it. The steps of a sequence share a
    // processor and build on each other.
    struct Step
    {
        const char* id;
        float value;
        float low;
        float high;
    };
    // clang-format off
    const std::vector<std::vector<Step>> sequences {
        { { highFreq, 8000.0f, 25.0f, 8000.0f }, { lowFreq, 2000.0f, 800.0f, 8000.0f },
          { highFreq, 16000.0f, 800.0f, 16000.0f }, { lowFreq, 1000.0f, 1000.0f, 16000.0f } },
        { { lowFreq, 1600.0f, 1600.0f, 16000.0f }, { highFreq, 100.0f, 1600.0f, 16000.0f } },
        { { lowFreq, 100.0f, 100.0f, 16000.0f }, { highFreq, 500.0f, 100.0f, 1000.0f },
          { lowFreq, 25.0f, 25.0f, 1000.0f }, { highFreq, 250.0f, 25.0f, 250.0f } },
    };
    // clang-format on

    for (const auto& sequence : sequences)
    {
        CalmorAudioProcessor processor;
        for (const auto& step : sequence)
        {
            setPlain (processor, step.id, step.value);
            EXPECT_EQ (bandLimits (processor), std::make_pair (step.low, step.high)) << step.id << " " << step.value;
        }
    }
}

// The expected pairs follow from clamping the stored low first, against the high limit in force,
// and then the stored high against the new low.
TEST (CalmorProcessor, RestoreClampsTheStoredPairAgainstTheCurrentOne)
{
    // (800, 8000) into a new processor.
    {
        CalmorAudioProcessor source;
        setPlain (source, ParameterIDs::highFrequency, 8000.0f);
        setPlain (source, ParameterIDs::lowFrequency, 800.0f);
        const auto state = stateOf (source);

        CalmorAudioProcessor destination;
        destination.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (bandLimits (destination), std::make_pair (800.0f, 8000.0f));
        EXPECT_EQ (parameterValues (destination), parameterValues (source));
    }

    // (800, 16000) into one whose high limit is 1000; the parameters stay as they are,
    // so the pair is what the restore itself makes of it.
    {
        CalmorAudioProcessor destination;
        setPlain (destination, ParameterIDs::highFrequency, 1000.0f);
        auto tree = treeOf (stateOf (destination));
        tree.setProperty ("actualLowFreq", 800.0, nullptr);
        tree.setProperty ("actualHighFreq", 16000.0, nullptr);
        const auto state = streamOf (tree);

        // Low: 800 against the high of 1000 in force gives 1000 / 10 = 100. High: 16000 is above
        // 100 * 10 and passes. Taking high first would give 800 and 16000 instead.
        destination.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (bandLimits (destination), std::make_pair (100.0f, 16000.0f));
    }

    // Without the two properties the defaults apply, clamped the same way.
    {
        CalmorAudioProcessor destination;
        setPlain (destination, ParameterIDs::highFrequency, 1000.0f);
        auto tree = treeOf (stateOf (destination));
        tree.removeProperty ("actualLowFreq", nullptr);
        tree.removeProperty ("actualHighFreq", nullptr);
        const auto state = streamOf (tree);

        // Low 25 lies under 1000 / 10 and passes. High becomes 16000 although HIGHFREQ still holds
        // 1000: a missing property means the default, not the parameter's value.
        destination.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (bandLimits (destination), std::make_pair (25.0f, 16000.0f));
    }
}

TEST (CalmorProcessor, CraftedBandLimitsRestoreToASafePair)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        juce::var low;
        juce::var high;
        float expectedLow;
        float expectedHigh;
    };
    // Each pair meets a new processor at 25 and 16000. For 5000 and 2000, low is held to 16000 /
    // 10 = 1600 and high is then raised to 16000. Infinity falls back to the default instead of
    // being clamped: a low of inf gives 25, not 1600. An empty var counts as 0, not as a missing
    // property, so beside a low of 800 the high becomes 8000 and not 16000. "abc" is 0 as well,
    // while "inf" is read as infinity.
    const Case cases[] {
        { nan, nan, 25.0f, 16000.0f },
        { inf, -inf, 25.0f, 16000.0f },
        { -inf, inf, 25.0f, 16000.0f },
        { -800.0, 8000.0, 25.0f, 8000.0f },
        { 0.0, 0.0, 25.0f, 250.0f },
        { 1.0e30, 1.0e30, 1600.0f, 16000.0f },
        { 5000.0, 2000.0, 1600.0f, 16000.0f },
        { 800, 8000, 800.0f, 8000.0f },
        // Text and other types convert as the framework converts a value to a number.
        { "800", "8000.5", 800.0f, 8000.5f },
        { "800", juce::var(), 800.0f, 8000.0f },
        { "  1000 Hz", true, 1000.0f, 10000.0f },
        { "abc", "inf", 25.0f, 16000.0f },
        { "nan", juce::int64 (4000), 25.0f, 4000.0f },
    };

    for (const auto& c : cases)
    {
        CalmorAudioProcessor processor;
        auto tree = treeOf (stateOf (processor));
        tree.setProperty ("actualLowFreq", c.low, nullptr);
        tree.setProperty ("actualHighFreq", c.high, nullptr);
        const auto state = streamOf (tree);

        processor.setStateInformation (state.getData(), (int) state.getSize());
        SCOPED_TRACE (c.low.toString() + ", " + c.high.toString());
        expectSafePair (processor);
        EXPECT_EQ (bandLimits (processor), std::make_pair (c.expectedLow, c.expectedHigh));
    }
}

TEST (CalmorProcessor, NonFiniteParameterValuesFallBackToDefaults)
{
    CalmorAudioProcessor processor;
    // Moves Threshold off its default, so the -140 expected below can come only from the fallback
    // and not from a value left alone.
    setPlain (processor, ParameterIDs::threshold, -30.0f);
    auto tree = treeOf (stateOf (processor));
    tree.getChildWithProperty ("id", "T").setProperty ("value", std::numeric_limits<double>::quiet_NaN(), nullptr);
    // Range 1 takes values above 0, so the 0 expected below shows that infinity is replaced by the
    // default and not clamped to the upper end.
    tree.getChildWithProperty ("id", "R1").setProperty ("value", std::numeric_limits<double>::infinity(), nullptr);
    const auto state = streamOf (tree);

    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (ParameterIDs::threshold)->load(), -140.0f);
    EXPECT_NEAR (processor.parameters.getRawParameterValue (ParameterIDs::range (0))->load(), 0.0f, 1.0e-4f);
}

// The framework binds a parameter to any direct child whose "id" names it, whatever the
// child's type; of several, the last one wins, and its "value" is read as a number (text
// included; missing means the default). Whatever the children, every parameter ends on a
// finite value inside its range.
TEST (CalmorProcessor, EveryChildThatBindsAParameterGivesAFiniteValueInItsRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    // A node to append to the saved tree. An empty value leaves the property out, which differs
    // from text without a number: for Threshold the first gives the default -140, the second reads
    // as 0.
    struct Child
    {
        const char* type;
        const char* id;
        std::optional<juce::var> value;
    };
    struct Case
    {
        const char* what;
        std::vector<Child> children;
        const char* id;
        float expected;
    };

    // Finite numbers are clamped to the parameter's range: 50 dB ends at 0, -1e300 at -140.
    // LOWFREQ itself may reach 16000; it is the low limit derived from it that stays within 1600,
    // which expectSafePair checks at the end of each round.
    const Case cases[] {
        { "NaN in another type", { { "X", "T", nan } }, ParameterIDs::threshold, -140.0f },
        { "+inf in another type", { { "X", "LOWFREQ", inf } }, ParameterIDs::lowFrequency, 25.0f },
        { "-inf in another type", { { "X", "HIGHFREQ", -inf } }, ParameterIDs::highFrequency, 16000.0f },
        { "NaN link", { { "X", "STLINK", nan } }, ParameterIDs::stereoLink, 0.0f },
        { "NaN bypass", { { "X", "BYPASS", nan } }, ParameterIDs::bypass, 0.0f },
        { "NaN as text", { { "PARAM", "T", "nan" } }, ParameterIDs::threshold, -140.0f },
        { "a number as text", { { "PARAM", "T", "-20" } }, ParameterIDs::threshold, -20.0f },
        { "text without a number", { { "PARAM", "T", "abc" } }, ParameterIDs::threshold, 0.0f },
        { "a bool", { { "PARAM", "R1", true } }, ParameterIDs::range (0), 1.0f },
        { "an int64", { { "PARAM", "R1", juce::int64 (-7) } }, ParameterIDs::range (0), -7.0f },
        { "no value", { { "PARAM", "T", std::nullopt } }, ParameterIDs::threshold, -140.0f },
        { "the later duplicate wins", { { "PARAM", "T", -60.0 }, { "Other", "T", -50.0 } }, ParameterIDs::threshold, -50.0f },
        { "above the range", { { "PARAM", "T", 50.0 } }, ParameterIDs::threshold, 0.0f },
        { "far below the range", { { "PARAM", "T", -1.0e300 } }, ParameterIDs::threshold, -140.0f },
        { "a frequency far above the range", { { "PARAM", "LOWFREQ", 1.0e9 } }, ParameterIDs::lowFrequency, 16000.0f },
        { "a negative link", { { "PARAM", "STLINK", -5.0 } }, ParameterIDs::stereoLink, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CalmorAudioProcessor processor;
        // Gives the saved T child the value -30, which no Threshold row expects, so those rows
        // pass only if the appended child counted.
        setPlain (processor, ParameterIDs::threshold, -30.0f);
        auto tree = treeOf (stateOf (processor));

        for (const auto& child : c.children)
        {
            juce::ValueTree node (child.type);
            node.setProperty ("id", child.id, nullptr);
            if (child.value.has_value())
                node.setProperty ("value", *child.value, nullptr);
            // Goes behind the processor's own children, so for a shared id this node is the last
            // and wins.
            tree.appendChild (node, nullptr);
        }

        // A tree nested one level deeper binds nothing.
        juce::ValueTree group ("Group");
        group.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "R2", nullptr).setProperty ("value", nan, nullptr), nullptr);
        tree.appendChild (group, nullptr);

        const auto state = streamOf (tree);
        processor.setStateInformation (state.getData(), (int) state.getSize());

        EXPECT_NEAR (processor.parameters.getRawParameterValue (c.id)->load(), c.expected, 1.0e-4f);
        EXPECT_NEAR (processor.parameters.getRawParameterValue (ParameterIDs::range (1))->load(), 0.0f, 1.0e-4f);

        for (auto* p : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            const auto plain = ranged->convertFrom0to1 (p->getValue());
            // A NaN fails both comparisons, so this also checks that the value is a number.
            EXPECT_TRUE (p->getValue() >= 0.0f && p->getValue() <= 1.0f) << p->getName (100);
            // The raw value is stored apart from the normalised one. The two must agree exactly
            // after a restore, or code reading the raw value would work with another setting than
            // the host shows.
            EXPECT_EQ (processor.parameters.getRawParameterValue (ranged->getParameterID())->load(), plain) << p->getName (100);
        }

        expectSafePair (processor);
    }
}

namespace
{

// Compressed ints as the framework writes them.
void putCount (juce::MemoryOutputStream& out, int value) { out.writeCompressedInt (value); }

juce::MemoryBlock crafted (std::function<void (juce::MemoryOutputStream&)> write)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    write (out);
    // Trims the block to the bytes written. Until then it may be larger, and spare bytes would
    // blur where the crafted input ends.
    out.flush();
    return block;
}

} // namespace

TEST (CalmorProcessor, UndecodableStatesChangeNothing)
{
    CalmorAudioProcessor reference;
    setPlain (reference, ParameterIDs::highFrequency, 8000.0f);
    setPlain (reference, ParameterIDs::lowFrequency, 300.0f);
    setPlain (reference, ParameterIDs::threshold, -50.0f);
    const auto valid = stateOf (reference);

    // A tree is a zero-terminated type, a property count, the properties, a child count and the
    // children. A property is a name, a compressed size, a marker byte and the payload, and the
    // size includes the marker. A compressed int starts with the number of bytes that follow, so
    // the 7 in "oversized compressed int" announces more than an int holds.
    std::vector<std::pair<std::string, juce::MemoryBlock>> inputs {
        { "one byte", crafted ([] (auto& out) { out.writeByte ('P'); }) },
        { "type without counts", crafted ([] (auto& out) { out.writeString ("Parameters"); }) },
        { "empty type", crafted ([] (auto& out) { out.writeString (""); putCount (out, 0); putCount (out, 0); }) },
        { "absurd property count", crafted ([] (auto& out) { out.writeString ("Parameters"); putCount (out, 0x7fffffff); }) },
        { "negative property count", crafted ([] (auto& out) { out.writeString ("Parameters"); putCount (out, -5); putCount (out, 0); }) },
        { "absurd child count", crafted ([] (auto& out) { out.writeString ("Parameters"); putCount (out, 0); putCount (out, 0x7fffffff); }) },
        { "oversized compressed int", crafted ([] (auto& out) { out.writeString ("Parameters"); out.writeByte (7); out.writeInt64 (1); }) },
        { "unterminated name", crafted ([] (auto& out) { out.writeString ("Parameters"); putCount (out, 1); out.write ("actualLow", 9); }) },
        { "absurd binary size", crafted ([] (auto& out) {
              out.writeString ("Parameters"); putCount (out, 1); out.writeString ("blob");
              // Announces almost 2 GB while two bytes follow, so the size has to be compared with
              // what is left before anything is allocated.
              putCount (out, 0x7ffffff0); out.writeByte (8); out.write ("xy", 2); putCount (out, 0); }) },
        { "absurd array size", crafted ([] (auto& out) {
              out.writeString ("Parameters"); putCount (out, 1); out.writeString ("list");
              // The size itself is right, one marker byte and five for the compressed 0x7fffffff,
              // so only the element count is out of proportion.
              putCount (out, 6); out.writeByte (7); putCount (out, 0x7fffffff); putCount (out, 0); }) },
        { "double with short payload", crafted ([] (auto& out) {
              out.writeString ("Parameters"); putCount (out, 1); out.writeString ("actualLowFreq");
              // Five is the marker plus the four bytes of writeInt; a double needs eight.
              putCount (out, 5); out.writeByte (4); out.writeInt (0); putCount (out, 0); }) },
        { "unknown value marker", crafted ([] (auto& out) {
              out.writeString ("Parameters"); putCount (out, 1); out.writeString ("x");
              putCount (out, 2); out.writeByte (42); out.writeByte (0); putCount (out, 0); }) },
        { "endless nesting", crafted ([] (auto& out) {
              // Each level announces one child, so a reader that calls itself per level would go
              // 100,000 calls deep before the data ends.
              for (int depth = 0; depth < 100000; ++depth) { out.writeString ("N"); putCount (out, 0); putCount (out, 1); } }) },
    };

    // Every truncation of a real state.
    for (size_t length = 1; length < valid.getSize(); length += 1 + length / 64)
        inputs.push_back ({ "first " + std::to_string (length) + " bytes", juce::MemoryBlock (valid.getData(), length) });

    for (const auto& [what, bytes] : inputs)
    {
        CalmorAudioProcessor processor;
        // Loads values away from the defaults first, with limits 300 and 8000, so that a reset to
        // the defaults would count as a change just like a half-applied state.
        processor.setStateInformation (valid.getData(), (int) valid.getSize());
        const auto before = parameterValues (processor);
        const auto limitsBefore = bandLimits (processor);

        processor.setStateInformation (bytes.getData(), (int) bytes.getSize());

        EXPECT_EQ (parameterValues (processor), before) << what;
        EXPECT_EQ (bandLimits (processor), limitsBefore) << what;
        EXPECT_EQ (vlib::StateReader::measureTree (bytes.getData(), bytes.getSize()), 0u) << what;
    }
}

TEST (CalmorProcessor, RandomAndMutatedStatesNeverHarmTheProcessor)
{
    CalmorAudioProcessor reference;
    setPlain (reference, ParameterIDs::lowFrequency, 200.0f);
    const auto valid = stateOf (reference);
    const auto* validBytes = static_cast<const uint8_t*> (valid.getData());

    // The fixed seed makes a failing run repeatable with the same standard library; the standard
    // leaves the distributions' algorithms open.
    std::mt19937 random (20270101);
    CalmorAudioProcessor processor;

    for (int run = 0; run < 12000; ++run)
    {
        std::vector<uint8_t> bytes;

        if (run % 3 == 0)
        {
            // Pure noise of any length.
            bytes.resize (std::uniform_int_distribution<size_t> (0, 600) (random));
            for (auto& b : bytes)
                b = (uint8_t) random();
        }
        else
        {
            // A real state with a few bytes flipped, and perhaps cut short.
            bytes.assign (validBytes, validBytes + valid.getSize());
            // The flips come before the cut, as the cut may leave no bytes and size() - 1 would
            // then wrap round. A flip can write the byte that was already there, so an input may
            // also stay valid.
            const auto flips = std::uniform_int_distribution<int> (1, 6) (random);
            for (int f = 0; f < flips; ++f)
                bytes[std::uniform_int_distribution<size_t> (0, bytes.size() - 1) (random)] = (uint8_t) random();
            if (run % 3 == 2)
                bytes.resize (std::uniform_int_distribution<size_t> (0, bytes.size()) (random));
        }

        const auto before = parameterValues (processor);
        const auto limitsBefore = bandLimits (processor);
        // Decides which promise is checked: refused bytes change nothing at all, while accepted
        // ones may change values as long as the pair stays safe and the parameters finite.
        const auto decodes = vlib::StateReader::measureTree (bytes.data(), bytes.size()) != 0;

        processor.setStateInformation (bytes.data(), (int) bytes.size());

        if (! decodes)
        {
            ASSERT_EQ (parameterValues (processor), before) << "run " << run;
            ASSERT_EQ (bandLimits (processor), limitsBefore) << "run " << run;
        }

        expectSafePair (processor);
        for (auto* p : processor.getParameters())
            ASSERT_TRUE (std::isfinite (p->getValue())) << "run " << run;

        // Start the next run from a known state now and then, so mutations keep meaning something.
        if (run % 50 == 0)
            processor.setStateInformation (valid.getData(), (int) valid.getSize());
    }
}

namespace
{

// A real state with `extra` more properties on its root and, optionally, one binary
// property of `blobSize` bytes, written straight as the stream so that making it is quick.
juce::MemoryBlock padded (CalmorAudioProcessor& processor, int extra, size_t blobSize = 0)
{
    const auto tree = treeOf (stateOf (processor));
    return crafted ([&] (auto& out) {
        out.writeString (tree.getType().toString());
        // Has to match the number of properties written below, blob included; otherwise a reader
        // would look for the child count in the wrong place.
        putCount (out, tree.getNumProperties() + extra + (blobSize > 0 ? 1 : 0));

        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            out.writeString (tree.getPropertyName (i).toString());
            tree.getProperty (tree.getPropertyName (i)).writeToStream (out);
        }

        for (int i = 0; i < extra; ++i)
        {
            out.writeString ("junk" + juce::String (i));
            juce::var (i).writeToStream (out);
        }

        if (blobSize > 0)
        {
            out.writeString ("blob");
            juce::var (juce::MemoryBlock (blobSize, true)).writeToStream (out);
        }

        putCount (out, tree.getNumChildren());
        for (const auto& child : tree)
            child.writeToStream (out);
    });
}

} // namespace

// The plug-in writes a few hundred bytes in 16 trees; the bound lies far above that, and
// a state beyond it is refused before anything is decoded.
TEST (CalmorProcessor, AStateFarOverTheSizeBoundIsRefusedQuickly)
{
    CalmorAudioProcessor source;
    setPlain (source, ParameterIDs::threshold, -45.0f);
    setPlain (source, ParameterIDs::highFrequency, 5000.0f);
    // Brings the tree count to 16: the root, 14 parameters and this one.
    source.parameters.state.appendChild (juce::ValueTree ("EditorState"), nullptr);
    const auto own = stateOf (source);
    ASSERT_LT (own.getSize(), 1024u);

    struct Case
    {
        const char* what;
        juce::MemoryBlock state;
        bool loads;
    };
    // The rows show two bounds. The binary property puts the size limit between about 60 and 70
    // KB. A thousand small properties of some 15 bytes make only about 15 KB and are refused all
    // the same, so the number of entries is limited as well.
    const Case cases[] {
        { "the plug-in's own state", own, true },
        { "500 more properties", padded (source, 500), true },
        { "a 60 KB binary property", padded (source, 0, 60000), true },
        { "1000 more properties", padded (source, 1000), false },
        { "a 70 KB binary property", padded (source, 0, 70000), false },
        { "300,000 more properties", padded (source, 300000), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Starts at its defaults, so a refused state must leave 25 and 16000, while a loaded one
        // must bring the source's high limit of 5000.
        CalmorAudioProcessor processor;
        const auto before = parameterValues (processor);

        const auto start = std::chrono::steady_clock::now();
        processor.setStateInformation (c.state.getData(), (int) c.state.getSize());
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

        // A guard against a hang, not a speed figure. The slowest case, 500 more properties
        // decoded, takes 0.2 ms in a release build, 1.4 ms under AddressSanitizer and 6 ms
        // under ThreadSanitizer, while decoding the 300,000 properties took 17 s. Two
        // seconds lie hundreds of times above the first, beyond what a loaded machine adds.
        EXPECT_LT (seconds, 2.0);
        EXPECT_EQ (vlib::StateReader::measureTree (c.state.getData(), c.state.getSize()) != 0, c.loads);

        if (c.loads)
        {
            EXPECT_EQ (parameterValues (processor), parameterValues (source));
            EXPECT_EQ (bandLimits (processor), bandLimits (source));
        }
        else
        {
            EXPECT_EQ (parameterValues (processor), before);
            EXPECT_EQ (bandLimits (processor), std::make_pair (25.0f, 16000.0f));
            // Parameter values alone would not show that the new tree had been taken over; its
            // first added property would.
            EXPECT_FALSE (processor.parameters.state.hasProperty ("junk0"));
        }
    }
}
