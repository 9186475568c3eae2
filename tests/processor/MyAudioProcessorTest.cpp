/*
 * Exercises the base processor through a small subclass whose hooks only count calls and store
 * what they receive. The tests drive the public entry points (prepare, process, bypass, programs
 * and state) and then read those records or the base's public spec and parameters. Change messages
 * arrive asynchronously, so a test that counts them has to run the message loop before it looks.
 * Each test builds its own processors, but steps inside a test share one and depend on their
 * order.
 */
#include <gtest/gtest.h>

#include "tests/helpers/MessageLoop.h"
#include "vlib/processor/MyAudioProcessor.h"

namespace
{

// The smallest product: one gain parameter and the bypass switch, recording what the
// base hands to its hooks.
class ProbeProcessor : public vlib::MyAudioProcessor
{
public:
    // The layout is built before the base exists, which is why makeLayout is static. The channel
    // counts choose the main input and output buses, so a test can give the two sides different
    // widths.
    explicit ProbeProcessor (int numInputs = 2, int numOutputs = 2)
        : vlib::MyAudioProcessor (makeLayout(),
                                  BusesProperties()
                                      .withInput ("Input", juce::AudioChannelSet::canonicalChannelSet (numInputs), true)
                                      .withOutput ("Output", juce::AudioChannelSet::canonicalChannelSet (numOutputs), true))
    {
        // Registering in the constructor body matters: the base calls parameterChanged straight
        // away with current values, and by now that call reaches this class's override and the
        // changes vector is already constructed. The list holds a repeated ID and one that the
        // layout lacks on purpose.
        listenToParameters ({ "GAIN", "BYPASS", "GAIN", "MISSING" });
    }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    void prepareAudio (double, int) override { ++prepareCalls; }

    void processAudio (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        ++processCalls;
        // A deep copy freezes what the hook was given, so the caller's buffer can be reused or
        // compared afterwards. The next call of the same precision overwrites it.
        seenByProcess.makeCopyOf (buffer);
    }

    void processAudio (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&) override
    {
        ++processCalls;
        seenByProcessDouble.makeCopyOf (buffer);
    }

    void parameterChanged (const juce::String& id, float value) override
    {
        // Values come in plain units, not normalised ones, so GAIN at its default is recorded as
        // 3.0.
        changes.push_back ({ id, value });
    }

    int prepareCalls = 0;
    int processCalls = 0;
    juce::AudioBuffer<float> seenByProcess;
    juce::AudioBuffer<double> seenByProcessDouble;
    // Kept in arrival order with duplicates, since the first test compares both the sequence and
    // the repeats.
    std::vector<std::pair<juce::String, float>> changes;

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        // The default of 3.0 differs from both zero and the range's ends, so a default can't be
        // mistaken for an unset value. The 0 to 10 range makes normalised 0.5 read as 5.0.
        return { std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "GAIN", 1 }, "Gain",
                                                              juce::NormalisableRange<float> (0.0f, 10.0f), 3.0f),
                 std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "BYPASS", 1 }, "Bypass", false) };
    }
};

// Counts the change messages that arrive on the message thread.
struct MessageCounter : juce::ChangeListener
{
    // Registers for exactly its own lifetime. It holds only a reference, so the broadcaster has to
    // outlive it; declaring the counter after the processor gives that order, as locals are
    // destroyed in reverse.
    explicit MessageCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~MessageCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

// Change broadcasters post their messages rather than calling listeners directly, so counts stay
// behind until the loop has run. Call this between an action and the check of its count.
void deliverPendingMessages()
{
    testing_helpers::runMessageLoop (20);
}

template <typename Sample>
juce::AudioBuffer<Sample> filledBuffer (int channels, int samples)
{
    // A new buffer's contents are undefined, so every sample is written below. Channel 0 starts at
    // 0.25 and channel 1 at 0.5, both rising by 0.001 per sample; none is zero, so a cleared
    // channel stands out from a filled one.
    juce::AudioBuffer<Sample> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, Sample (0.25) * Sample (c + 1) + Sample (i) * Sample (0.001));
    return buffer;
}

template <typename Sample>
bool buffersEqual (const juce::AudioBuffer<Sample>& a, const juce::AudioBuffer<Sample>& b)
{
    // The shapes are compared first so that the loop never reads outside the smaller buffer.
    // Samples are then compared exactly, with no tolerance, because the callers expect untouched
    // data.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (c, i) != b.getSample (c, i))
                return false;

    return true;
}

} // namespace

TEST (MyAudioProcessor, ListensToEachKnownParameterOnceAndAppliesCurrentValuesInOrder)
{
    ProbeProcessor processor;

    // The repeated GAIN is applied a second time, while MISSING produces no callback. The stored
    // ID list below still keeps all four entries as given.
    const std::vector<std::pair<juce::String, float>> expected { { "GAIN", 3.0f }, { "BYPASS", 0.0f }, { "GAIN", 3.0f } };
    EXPECT_EQ (processor.changes, expected);
    EXPECT_EQ (processor.listenedParameterIDs, juce::StringArray ({ "GAIN", "BYPASS", "GAIN", "MISSING" }));

    processor.changes.clear();
    // The callback is expected before this call returns, as no message loop runs here. Normalised
    // 0.5 on the 0 to 10 range is 5.0.
    processor.parameters.getParameter ("GAIN")->setValueNotifyingHost (0.5f);
    ASSERT_EQ (processor.changes.size(), 1u) << "a parameter listed twice must call back once";
    EXPECT_FLOAT_EQ (processor.changes[0].second, 5.0f);
}

TEST (MyAudioProcessor, PrepareAnnouncesOnlyWhatChanged)
{
    ProbeProcessor processor;
    MessageCounter rateMessages (processor.processorSpec.sampleRateBroadcaster);
    MessageCounter channelMessages (processor.processorSpec.numChannelsBroadcaster);

    // Expected counts are running totals since the counters were attached, not messages per step,
    // so reordering or inserting a step changes every later row.
    struct Step
    {
        double sampleRate;
        int expectedRateMessages;
        int expectedChannelMessages;
    };
    const Step steps[] {
        { 48000.0, 1, 1 },                                  // first prepare: everything is new
        { 48000.0, 1, 1 },                                  // nothing changed
        { 96000.0, 2, 1 },                                  // rate only
        { std::numeric_limits<double>::quiet_NaN(), 2, 1 }, // NaN is no change
    };

    for (const auto& step : steps)
    {
        // NaN compares unequal to everything, itself included, so a plain inequality check against
        // the stored rate would announce it. The last step needs the total to stay at 2 and the
        // stored rate at 96000.
        processor.prepareToPlay (step.sampleRate, 512);
        deliverPendingMessages();
        EXPECT_EQ (rateMessages.count, step.expectedRateMessages) << step.sampleRate;
        EXPECT_EQ (channelMessages.count, step.expectedChannelMessages) << step.sampleRate;
    }

    EXPECT_EQ (processor.prepareCalls, 4) << "prepareAudio runs on every prepare";
    EXPECT_EQ (processor.processorSpec.sampleRate.load(), 96000.0);
    EXPECT_EQ (processor.processorSpec.totalNumInputChannels.load(), 2);
    EXPECT_EQ (processor.processorSpec.mainBusNumOutputChannels.load(), 2);

    // Two counts changing at once leave a single pending message.
    processor.setPlayConfigDetails (1, 1, 96000.0, 512);
    // Inputs and outputs both go from 2 to 1 while the rate stays the same, and the channel total
    // moves from 1 to 2, not to 3 or more.
    processor.prepareToPlay (96000.0, 512);
    deliverPendingMessages();
    EXPECT_EQ (channelMessages.count, 2);
    EXPECT_EQ (processor.processorSpec.totalNumInputChannels.load(), 1);
    EXPECT_EQ (processor.processorSpec.totalNumOutputChannels.load(), 1);
}

TEST (MyAudioProcessor, SpecStaysAtZeroUntilFirstPrepare)
{
    ProbeProcessor processor;
    // The buses are already stereo here, so the zeros show that the spec is filled by preparing
    // and not by construction. Channel counts can't be negative, so a zero sum means that each of
    // the four is zero.
    const auto& spec = processor.processorSpec;
    EXPECT_EQ (spec.sampleRate.load(), 0.0);
    EXPECT_EQ (spec.totalNumInputChannels.load() + spec.totalNumOutputChannels.load()
                   + spec.mainBusNumInputChannels.load() + spec.mainBusNumOutputChannels.load(),
               0);
}

TEST (MyAudioProcessor, SurplusOutputChannelsAreClearedBeforeProcessing)
{
    struct Case
    {
        int inputs;
        int outputs;
        bool secondChannelCleared;
    };
    // Only an output without a matching input is cleared. With one input and two outputs, channel
    // 1 is silenced; with two inputs it carries real input and must survive, even when there is
    // just one output.
    const Case cases[] { { 1, 2, true }, { 2, 2, false }, { 2, 1, false } };

    for (const auto& c : cases)
    {
        ProbeProcessor processor (c.inputs, c.outputs);
        processor.prepareToPlay (48000.0, 64);

        auto floats = filledBuffer<float> (2, 64);
        // processBlock works in place, so the input has to be copied before the call to have
        // something to compare with.
        const auto floatInput = floats;
        juce::MidiBuffer midi;
        processor.processBlock (floats, midi);

        auto doubles = filledBuffer<double> (2, 64);
        const auto doubleInput = doubles;
        processor.processBlock (doubles, midi);

        EXPECT_EQ (processor.processCalls, 2);
        // The magnitude is taken from the copy made inside the hook, which proves that the
        // clearing happened before processing and not after it. Comparing the two booleans covers
        // both the cleared and the kept cases.
        EXPECT_EQ (processor.seenByProcess.getMagnitude (1, 0, 64) == 0.0f, c.secondChannelCleared) << c.inputs << " in";
        EXPECT_EQ (processor.seenByProcessDouble.getMagnitude (1, 0, 64) == 0.0, c.secondChannelCleared) << c.inputs << " in";

        // The first channel is never touched by the base.
        for (int i = 0; i < 64; ++i)
        {
            EXPECT_EQ (processor.seenByProcess.getSample (0, i), floatInput.getSample (0, i));
            EXPECT_EQ (processor.seenByProcessDouble.getSample (0, i), doubleInput.getSample (0, i));
        }
    }
}

TEST (MyAudioProcessor, BypassedProcessingRunsTheChainOnlyWhileBypassIsOn)
{
    ProbeProcessor processor;
    processor.prepareToPlay (48000.0, 32);
    EXPECT_EQ (processor.getBypassParameter(), processor.parameters.getParameter ("BYPASS"));

    juce::MidiBuffer midi;
    auto buffer = filledBuffer<float> (2, 32);
    const auto input = buffer;
    // With the BYPASS parameter off, this entry point must leave the audio as it was and never
    // reach the hook, in either precision.
    processor.processBlockBypassed (buffer, midi);
    EXPECT_EQ (processor.processCalls, 0);
    EXPECT_TRUE (buffersEqual (buffer, input));

    auto doubles = filledBuffer<double> (2, 32);
    const auto doubleInput = doubles;
    processor.processBlockBypassed (doubles, midi);
    EXPECT_EQ (processor.processCalls, 0);
    EXPECT_TRUE (buffersEqual (doubles, doubleInput));

    // Once the parameter is on, the same entry point does run the hook, once per call: one float
    // and one double block make 2.
    processor.parameters.getParameter ("BYPASS")->setValueNotifyingHost (1.0f);
    processor.processBlockBypassed (buffer, midi);
    processor.processBlockBypassed (doubles, midi);
    EXPECT_EQ (processor.processCalls, 2);
}

TEST (MyAudioProcessor, AnswersTheQuestionsCommonToAllProducts)
{
    ProbeProcessor processor;

    EXPECT_EQ (processor.getName(), "Calmor Primo");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Neither call may have an effect: the current program stays 0, and the name is the same for
    // every index tried, including ones out of range.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    for (int index : { 0, 5, -1 })
        EXPECT_EQ (processor.getProgramName (index), "Dummy Factory Preset");
}

TEST (MyAudioProcessor, StateRoundTripRestoresParametersAndIgnoresEmptyData)
{
    ProbeProcessor source;
    // Both values are moved away from their defaults of 3.0 and off, so a restore that did nothing
    // would show up in the destination.
    source.parameters.getParameter ("GAIN")->setValueNotifyingHost (0.8f);
    source.parameters.getParameter ("BYPASS")->setValueNotifyingHost (1.0f);

    juce::MemoryBlock state;
    state.append ("stale bytes", 11); // the block is replaced, not appended to
    source.getStateInformation (state);
    // Parsing starts at the first byte, so leftover stale bytes at the front would keep the tree
    // from having this type.
    EXPECT_TRUE (juce::ValueTree::readFromData (state.getData(), state.getSize()).hasType ("Parameters"));

    ProbeProcessor destination;
    // Zero length counts as no data whether the pointer is null or valid, and the gain must still
    // be at its default of 3.0 afterwards.
    destination.setStateInformation (nullptr, 0);
    destination.setStateInformation (state.getData(), 0);
    EXPECT_FLOAT_EQ (destination.parameters.getRawParameterValue ("GAIN")->load(), 3.0f);

    destination.setStateInformation (state.getData(), (int) state.getSize());
    // Raw parameter values are in plain units, so the normalised 0.8 set on the source reads as
    // 8.0 here.
    EXPECT_FLOAT_EQ (destination.parameters.getRawParameterValue ("GAIN")->load(), 8.0f);
    EXPECT_FLOAT_EQ (destination.parameters.getRawParameterValue ("BYPASS")->load(), 1.0f);
}
