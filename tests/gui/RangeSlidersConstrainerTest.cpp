/*
 * Checks a rule that keeps a high slider at least a given factor above a low one, and the class
 * that applies this rule to two live sliders. The fixture holds both sliders, the constrainer and
 * a counter fed by its onChange callback. Tests bind the sliders with setSliders, move one with a
 * synchronous notification so that the correction is finished when setValue returns, then read
 * values and counter. Binding itself reports two changes, so tests that count later moves reset
 * the counter first.
 */
#include <gtest/gtest.h>

#include "vlib/gui/RangeSlidersConstrainer.h"

namespace
{

// The factor the plug-in keeps between its frequency limits.
constexpr double ratio = 10.0;

struct FrequencyBoxes
{
    FrequencyBoxes()
    {
        // A new juce::Slider runs from 0 to 10, so without this range the frequencies would be
        // clipped before the rule could act on them.
        for (auto* slider : { &low, &high })
            slider->setRange (20.0, 20000.0);

        // The callback captures this, so the object has to stay where it was built.
        constrainer.onChange = [this] { ++changes; };
    }

    juce::Slider low, high;
    // Declared after the sliders and so destroyed before them, while they still exist to be
    // detached from.
    vlib::RangeSlidersConstrainer<vlib::MultiplicativeRangeConstrainer> constrainer;
    int changes = 0;
};

TEST (MultiplicativeRangeConstrainer, SetsUpFromTheTwoValues)
{
    const vlib::MultiplicativeRangeConstrainer unset;
    EXPECT_EQ (unset.lowValue, 1.0);
    EXPECT_EQ (unset.highValue, 1.0);
    EXPECT_EQ (unset.upFactor, 1.0);
    EXPECT_EQ (unset.downFactor, 1.0);

    // 1000 is below 400 times 10, so the high value is raised to 4000 and the low value is kept.
    const vlib::MultiplicativeRangeConstrainer rule (400.0, 1000.0, 10.0, 0.1);
    EXPECT_EQ (rule.lowValue, 400.0);
    EXPECT_EQ (rule.highValue, 4000.0);
}

TEST (RangeSlidersConstrainer, SettingTheSlidersConstrainsBothAndReportsTwice)
{
    const struct
    {
        double factor, expectedHigh, expectedDownFactor;
    } cases[] = {
        { ratio, 4000.0, 0.1 },
        { 4.0, 1600.0, 0.25 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.factor);
        FrequencyBoxes boxes;
        // The requested 1000 is too low for both factors: 400 times 10 gives 4000, and 400 times 4
        // gives 1600. The down factor is the reciprocal, 0.25 for 4.
        boxes.constrainer.setSliders (boxes.low, boxes.high, 400.0, 1000.0, c.factor);

        EXPECT_DOUBLE_EQ (boxes.low.getValue(), 400.0);
        EXPECT_DOUBLE_EQ (boxes.high.getValue(), c.expectedHigh);
        EXPECT_EQ (boxes.changes, 2);
        EXPECT_EQ (boxes.constrainer.getRule().upFactor, c.factor);
        EXPECT_EQ (boxes.constrainer.getRule().downFactor, c.expectedDownFactor);
    }
}

// The moved slider gives way and the other stays put. From 25 and 16000, low may rise to 16000 /
// 10 = 1600 and high may fall to 25 * 10 = 250. Values inside these limits pass unchanged.
TEST (RangeSlidersConstrainer, CorrectsOnlyTheSliderThatMoved)
{
    const struct
    {
        const char* name;
        bool movesLow;
        double to, expectedLow, expectedHigh;
    } cases[] = {
        { "low dragged above a tenth of the high value", true, 2000.0, 1600.0, 16000.0 },
        { "low dragged within the limit", true, 1000.0, 1000.0, 16000.0 },
        { "high dragged below ten times the low value", false, 100.0, 25.0, 250.0 },
        { "high dragged within the limit", false, 5000.0, 25.0, 5000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FrequencyBoxes boxes;
        boxes.constrainer.setSliders (boxes.low, boxes.high, 25.0, 16000.0, ratio);
        boxes.changes = 0;

        (c.movesLow ? boxes.low : boxes.high).setValue (c.to, juce::sendNotificationSync);

        EXPECT_DOUBLE_EQ (boxes.low.getValue(), c.expectedLow);
        EXPECT_DOUBLE_EQ (boxes.high.getValue(), c.expectedHigh);
        // A corrected move counts once, so the correction must not be reported as a second change.
        EXPECT_EQ (boxes.changes, 1);
    }
}

// The framework calls a slider's listeners last-added first, so a parameter attachment added
// before the constrainer receives the corrected value and the parameter matches the box.
TEST (RangeSlidersConstrainer, ListenersAddedEarlierSeeTheCorrectedValue)
{
    FrequencyBoxes boxes;
    double seenByEarlierListener = 0.0;

    struct Recorder : juce::Slider::Listener
    {
        explicit Recorder (double& v) : seen (v) {}
        // Reads the slider at the time of the call, so it records 1600 only if the constrainer has
        // already replaced the 2000.
        void sliderValueChanged (juce::Slider* s) override { seen = s->getValue(); }
        double& seen;
    } recorder (seenByEarlierListener);

    boxes.low.addListener (&recorder);
    boxes.constrainer.setSliders (boxes.low, boxes.high, 25.0, 16000.0, ratio);

    boxes.low.setValue (2000.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (seenByEarlierListener, 1600.0);
    EXPECT_DOUBLE_EQ (boxes.low.getValue(), 1600.0);

    // The recorder is declared after the boxes and is destroyed first, so it has to be taken off
    // the slider here.
    boxes.low.removeListener (&recorder);
}

TEST (RangeSlidersConstrainer, RebindingAndDestructionDetachFromTheSliders)
{
    // Declared outside the block so that they outlive the constrainer and can be moved after it is
    // gone.
    juce::Slider otherLow, otherHigh;

    for (auto* slider : { &otherLow, &otherHigh })
        slider->setRange (20.0, 20000.0);

    {
        FrequencyBoxes boxes;
        boxes.constrainer.setSliders (boxes.low, boxes.high, 25.0, 16000.0, ratio);
        boxes.constrainer.setSliders (otherLow, otherHigh, 50.0, 1000.0, ratio);
        boxes.changes = 0;

        // Under the first binding 5000 would have been cut to 1600. Keeping it, with no change
        // counted, shows that the old slider is detached.
        boxes.low.setValue (5000.0, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ (boxes.low.getValue(), 5000.0);
        EXPECT_EQ (boxes.changes, 0);

        otherHigh.setValue (100.0, juce::sendNotificationSync);
        // The new pair follows its own low value: 50 times 10 is 500.
        EXPECT_DOUBLE_EQ (otherHigh.getValue(), 500.0);
        EXPECT_EQ (boxes.changes, 1);
    }

    // The constrainer is gone; its sliders must not call it any more.
    otherLow.setValue (5000.0, juce::sendNotificationSync);
    // With high at 500, a constrainer still attached would have pulled this down to 50.
    EXPECT_DOUBLE_EQ (otherLow.getValue(), 5000.0);
}

} // namespace
