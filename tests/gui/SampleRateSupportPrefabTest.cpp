/*
 * Checks a label that becomes visible when the processor runs at a sample rate outside 8000 to
 * 384000. Tests prepare a processor at a chosen rate, let the message loop run so that the label
 * can react, then read its visibility. A label created after the processor was prepared has to be
 * right immediately, without the message loop.
 */
#include <gtest/gtest.h>

#include "tests/helpers/TestProcessor.h"
#include "vlib/gui/Palette.h"
#include "vlib/gui/SampleRateSupportPrefab.h"

using namespace services_testing;

namespace
{

void prepare (TestProcessor& processor, double rate)
{
    processor.prepareWith (rate, juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
}

// Runs the message loop for 30 milliseconds, so it has to be called on the message thread.
// Visibility is read only after this.
void deliverPendingMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

} // namespace

TEST (SampleRateSupportPrefab, ShowsItsWarningOnlyOutsideTheSupportedRates)
{
    TestProcessor processor;
    vlib::SampleRateSupportPrefab warning (processor.processorSpec);
    EXPECT_FALSE (warning.isVisible()) << "never prepared";

    struct Step
    {
        double rate;
        bool shown;
    };

    // Both limits belong to the supported range: 384000 and 8000 hide the label, 384001 and 7999
    // show it. One processor and one label serve all steps, so the label has to switch in both
    // directions. Even 0.5 counts as a rate, unlike the state before the first prepare.
    for (const auto& step : { Step { 384000.0, false }, Step { 384001.0, true }, Step { 192000.0, false },
                              Step { 705600.0, true }, Step { 48000.0, false }, Step { 7999.0, true },
                              Step { 8000.0, false }, Step { 1.0, true }, Step { 0.5, true }, Step { 8001.0, false },
                              Step { 2900.0, true }, Step { 44100.0, false } })
    {
        SCOPED_TRACE (step.rate);
        prepare (processor, step.rate);
        deliverPendingMessages();
        EXPECT_EQ (warning.isVisible(), step.shown);
    }
}

TEST (SampleRateSupportPrefab, OpenedAtAnUnsupportedRateShowsTheWarningAtOnce)
{
    for (const double rate : { 705600.0, 4000.0 })
    {
        SCOPED_TRACE (rate);
        TestProcessor processor;
        prepare (processor, rate);

        // Created after prepare, and no messages are delivered before the check, so the
        // constructor has to evaluate the current rate itself.
        vlib::SampleRateSupportPrefab warning (processor.processorSpec);
        EXPECT_TRUE (warning.isVisible());
    }
}

TEST (SampleRateSupportPrefab, ReadsAsACentredLabelOnTheWindowBackground)
{
    TestProcessor processor;
    vlib::SampleRateSupportPrefab warning (processor.processorSpec);

    EXPECT_EQ (warning.getText(), "UNSUPPORTED SAMPLE RATE");
    EXPECT_EQ (warning.findColour (juce::Label::backgroundColourId), vlib::Palette::windowBackground);
    EXPECT_EQ (warning.getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_FALSE (warning.isEditable());
    EXPECT_DOUBLE_EQ (warning.minSampleRate, 8000.0);
    EXPECT_DOUBLE_EQ (warning.maxSampleRate, 384000.0);
}
