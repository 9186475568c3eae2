/*
 * Checks which callbacks a listener gets when a processor is prepared again with a new rate or
 * channel layout. Each test prepares once and drains the message queue before it creates its
 * listener, so that only the second prepare should reach it. Both prepares run on another thread,
 * and the recorded calls are examined only after the message loop has run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/helpers/TestProcessor.h"
#include "vlib/services/ProcessorSpecListener.h"

#include <thread>

using namespace services_testing;

namespace
{

// Keeps one entry per callback, so the tests can check how often each was called as well as with
// what.
struct RecordingListener : public vlib::ProcessorSpecListener
{
    using vlib::ProcessorSpecListener::ProcessorSpecListener;

    void sampleRateChanged (double rate) override { rates.push_back (rate); }

    void numChannelsChanged (int totalIn, int totalOut, int mainIn, int mainOut) override
    {
        counts.push_back ({ totalIn, totalOut, mainIn, mainOut });
    }

    std::vector<double> rates;
    std::vector<std::vector<int>> counts;
};

void deliverPendingMessages()
{
    // Dispatches for 50 ms on the calling thread, which must be the message thread; calls posted
    // by a prepare have that long to arrive.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

// Prepares the processor on a thread of its own, as a host's audio or loading thread does.
void prepareOnAnotherThread (TestProcessor& processor, double rate,
                             const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    // join() returns only when the prepare is done, so the captured references outlive their use
    // and its messages can be delivered next.
    std::thread host ([&] { processor.prepareWith (rate, input, output); });
    host.join();
}

const auto stereo = juce::AudioChannelSet::stereo();
const auto mono = juce::AudioChannelSet::mono();

} // namespace

TEST (ProcessorSpecListener, RateChangeCallsOnlyTheRateCallbackWithTheNewRate)
{
    TestProcessor processor;
    prepareOnAnotherThread (processor, 44100.0, stereo, stereo);
    deliverPendingMessages();

    RecordingListener listener (processor.processorSpec);
    prepareOnAnotherThread (processor, 96000.0, stereo, stereo);
    deliverPendingMessages();

    EXPECT_THAT (listener.rates, ::testing::ElementsAre (96000.0));
    EXPECT_TRUE (listener.counts.empty());
}

TEST (ProcessorSpecListener, ChannelChangeCallsOnlyTheChannelCallbackWithAllFourCounts)
{
    struct Case
    {
        const char* name;
        juce::AudioChannelSet input, output;
        std::vector<int> expected;
    };

    // The counts are total in, total out, main in, main out: mono in with stereo out gives 1, 2,
    // 1, 2. Each case differs from the stereo start in at least two of them.
    const Case cases[] = {
        { "stereo to mono in and out", mono, mono, { 1, 1, 1, 1 } },
        { "input alone to mono", mono, stereo, { 1, 2, 1, 2 } },
        { "output alone to mono", stereo, mono, { 2, 1, 2, 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestProcessor processor;
        prepareOnAnotherThread (processor, 48000.0, stereo, stereo);
        deliverPendingMessages();

        RecordingListener listener (processor.processorSpec);
        prepareOnAnotherThread (processor, 48000.0, c.input, c.output);
        deliverPendingMessages();

        // Several counts changed in one prepare: one call, with every new count.
        EXPECT_THAT (listener.counts, ::testing::ElementsAre (c.expected));
        EXPECT_TRUE (listener.rates.empty());
    }
}

TEST (ProcessorSpecListener, PrepareThatChangesNothingCallsNothing)
{
    TestProcessor processor;
    prepareOnAnotherThread (processor, 48000.0, stereo, stereo);
    deliverPendingMessages();

    RecordingListener listener (processor.processorSpec);
    prepareOnAnotherThread (processor, 48000.0, stereo, stereo);
    deliverPendingMessages();

    EXPECT_TRUE (listener.rates.empty());
    EXPECT_TRUE (listener.counts.empty());
}

TEST (ProcessorSpecListener, DeletedListenerGetsNoPendingMessage)
{
    TestProcessor processor;
    prepareOnAnotherThread (processor, 48000.0, stereo, stereo);
    deliverPendingMessages();

    // A survivor shows that the messages were sent and delivered.
    RecordingListener survivor (processor.processorSpec);
    auto listener = std::make_unique<RecordingListener> (processor.processorSpec);
    prepareOnAnotherThread (processor, 96000.0, mono, mono);
    // Destroyed after the prepare but before the loop runs, while anything posted for it is still
    // waiting.
    listener.reset();
    deliverPendingMessages();

    EXPECT_THAT (survivor.rates, ::testing::ElementsAre (96000.0));
    // All four counts went from 2 to 1, yet a single call is expected.
    EXPECT_EQ (survivor.counts.size(), 1u);
}
