/*
 * Opens, closes and updates editors while their processors are in use, with noise playing on
 * separate threads in the first two tests. The test body acts as the message thread: it runs the
 * message loop so that the editors' timers can carry levels from the audio to the meters.
 * Processors are prepared before their AudioThread is made, since playing starts at once, and they
 * must outlive it.
 */
#include <gtest/gtest.h>

#include "tests/editor/EditorTestSupport.h"
#include "tests/helpers/MessageLoop.h"

#include <atomic>

using editor_testing::EditorTest;

namespace
{

/** Plays noise through a processor on a thread of its own, as a host's audio thread does. */
class AudioThread : private juce::Thread
{
public:
    // The thread starts in the body, after the processor reference and the counter are set up,
    // because run() uses both straight away.
    explicit AudioThread (juce::AudioProcessor& processorToPlay)
        : juce::Thread ("Test audio"), processor (processorToPlay)
    {
        startThread();
    }

    // Has to stop the thread here: by the time the base class is destroyed, the members run() uses
    // are gone.
    ~AudioThread() override { stopThread (5000); }

    int getBlocks() const { return blocks.load(); }

private:
    void run() override
    {
        juce::AudioBuffer<float> buffer (2, 480);
        juce::MidiBuffer midi;
        juce::Random random (7);

        while (! threadShouldExit())
        {
            // Filled anew each time because processBlock overwrites the buffer in place. The noise
            // lies between -0.1 and 0.1.
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (channel, i, 0.2f * (random.nextFloat() - 0.5f));

            processor.processBlock (buffer, midi);
            ++blocks;
            // Unlike a plain sleep, this wait is cut short when the thread is told to stop.
            wait (5);
        }
    }

    juce::AudioProcessor& processor;
    // Atomic because the audio thread counts while the test thread reads.
    std::atomic<int> blocks { 0 };
};

bool metersMoved (const CalmorAudioProcessorEditor& e)
{
    // The meters rest at -140 dB, so a value above -100 shows that a timer tick has delivered real
    // levels.
    return e.thresholdSlider.meters[1].value > -100.0f;
}

} // namespace

TEST_F (EditorTest, ClosingAndReopeningWhileAudioRuns)
{
    prepare (2);
    AudioThread audio (processor);
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return audio.getBlocks() > 5; }));

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        auto& e = openEditor();

        // The timer feeds the meters from the running audio.
        EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return metersMoved (e); }));

        editor.reset();
        // Gives leftover messages and timer calls the chance to run after the editor is gone; one
        // still aimed at it would show up here.
        testing_helpers::runMessageLoop (40);
    }

    EXPECT_GT (audio.getBlocks(), 10);
}

TEST_F (EditorTest, TwoEditorsOnTwoInstances)
{
    CalmorAudioProcessor other;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (other.setBusesLayout (mono));
    other.prepareToPlay (44100.0, 256);
    prepare (2);

    AudioThread audio (processor);
    AudioThread otherAudio (other);

    auto& first = openEditor();
    auto second = std::make_unique<CalmorAudioProcessorEditor> (other);
    auto* checker = vlib::VersionChecker::getInstanceWithoutCreating();

    // One look-and-feel and one update checker for the process; each editor its own processor.
    EXPECT_EQ (&first.getLookAndFeel(), &second->getLookAndFeel());
    EXPECT_EQ (vlib::VersionChecker::getInstanceWithoutCreating(), checker);
    EXPECT_TRUE (first.stereoLinkSlider.isVisible());
    EXPECT_FALSE (second->stereoLinkSlider.isVisible());

    setParameter (ParameterIDs::threshold, -30.0f);
    EXPECT_NEAR (first.thresholdSlider.slider.getValue(), -30.0, 1.0e-3);
    EXPECT_NEAR (second->thresholdSlider.slider.getValue(), -140.0, 1.0e-3);

    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return metersMoved (first) && metersMoved (*second); }));

    // The first closes; the second goes on.
    editor.reset();
    // Puts the meter back to rest. Otherwise the value left from before would satisfy the wait
    // below without a single new tick.
    second->thresholdSlider.meters[1].setValue (-140.0f);
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return metersMoved (*second); }));

    second.reset();
    testing_helpers::runMessageLoop (40);
}

TEST_F (EditorTest, RestoringAStateWhileOpenMovesTheControls)
{
    CalmorAudioProcessor source;
    const auto set = [&source] (const char* id, float value) {
        auto* parameter = source.parameters.getParameter (id);
        // setValueNotifyingHost expects a value from 0 to 1, so the real one is converted first.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };

    set (ParameterIDs::threshold, -45.0f);
    set (ParameterIDs::range (3), -9.0f);
    set (ParameterIDs::lowFrequency, 200.0f);
    set (ParameterIDs::highFrequency, 4000.0f);
    set (ParameterIDs::hfBias, 1.0f);

    juce::MemoryBlock state;
    source.getStateInformation (state);

    auto& e = openEditor();
    processor.setStateInformation (state.getData(), (int) state.getSize());
    testing_helpers::runMessageLoop (40);

    EXPECT_NEAR (e.thresholdSlider.slider.getValue(), -45.0, 1.0e-3);
    EXPECT_NEAR (e.rangeSliders[3].slider.getValue(), -9.0, 1.0e-3);
    EXPECT_TRUE (e.hfBiasButton.getToggleState());
    EXPECT_NEAR (e.lowFreqSlider.getValue(), 200.0, 0.5);
    EXPECT_NEAR (e.highFreqSlider.getValue(), 4000.0, 0.5);

    // 200 Hz to 4 kHz in fifths.
    EXPECT_EQ (e.frequencyLabels[0].getText(), "364 Hz");
    // 4000 / 200 = 20, whose fifth root is about 1.82. One step gives 364 Hz, four give 2197 Hz,
    // shown as 2.2 kHz.
    EXPECT_EQ (e.frequencyLabels[3].getText(), "2.2 kHz");
}
