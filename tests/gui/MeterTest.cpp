/*
 * Sets up meters and meter sliders, paints them into off-screen images and compares rows, columns
 * and single pixels with worked-out positions. The first tests drive one LinearBarMeter, whose
 * value, second value and range decide where the bar runs and which of two colours it takes. The
 * later ones take LinearMultiMeterSlider, which stacks its meters on the slider's track, and check
 * ranges, bounds, child order and the combined picture. Tests in the fixture hold the shared
 * look-and-feel, because the meters take their default colours from it. A slider's range has to be
 * set before updateMeterRanges passes it on, and meter values come after that.
 */
#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"
#include "vlib/gui/LinearBarMeter.h"
#include "vlib/gui/LinearMultiMeterSlider.h"
#include "vlib/gui/MyLookAndFeel.h"
#include "vlib/gui/Palette.h"

using namespace gui_testing;

namespace
{

// Written out as literals, not read from the look-and-feel, so that a changed default colour makes
// the pixel checks fail.
const auto background = juce::Colour (0xff242424);
const auto bar = juce::Colour (0xff6dd080);
const auto barBelow = juce::Colour (0xffd06d7f);

class MeterTest : public ::testing::Test
{
protected:
    // Held for the whole test: with the last holder gone the object is destroyed, and the meters
    // would look up their colours in the framework's own default.
    std::shared_ptr<vlib::MyLookAndFeel> lookAndFeel = vlib::MyLookAndFeel::getSharedInstance();
};

// The rows of one column painted in the given colour, as {first, last}; {-1, -1} when none.
juce::Range<int> rowsIn (const juce::Image& image, int column, juce::Colour colour)
{
    return extentInColumn (image, column, [colour] (juce::Colour c) { return isNear (c, colour, 2); });
}

TEST_F (MeterTest, BarRunsFromTheSecondValueToTheValue)
{
    const juce::NormalisableRange<float> unit (0.0f, 1.0f);
    // Spans 30 dB, so 0 dB lies at 24 / 30 = 0.8 and -12 dB at 12 / 30 = 0.4; on 100 pixels the
    // bar between them fills rows 20 to 59.
    const juce::NormalisableRange<float> decibels (-24.0f, 6.0f);

    // A 100-pixel meter: row r covers the proportions (99 - r) / 100 to (100 - r) / 100.
    const struct
    {
        const char* name;
        juce::NormalisableRange<float> range;
        float second, value;
        float storedValue;
        juce::Colour colour;
        // Both rows are inclusive, unlike the usual exclusive end of a juce::Range.
        int firstRow, lastRow; // -1 for no bar
    } cases[] = {
        { "equal values", unit, 0.5f, 0.5f, 0.5f, bar, -1, -1 },
        { "just below", unit, 0.5f, 0.49f, 0.49f, barBelow, 50, 50 },
        { "just above", unit, 0.5f, 0.51f, 0.51f, bar, 49, 49 },
        { "range meter down to -12", decibels, 0.0f, -12.0f, -12.0f, barBelow, 20, 59 },
        { "range meter up to +3", decibels, 0.0f, 3.0f, 3.0f, bar, 10, 19 },
        { "beyond the end", decibels, 0.0f, 10.0f, 6.0f, bar, 0, 19 },
        { "at or below the start", decibels, 0.0f, -40.0f, -24.0f, barBelow, 20, 99 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        vlib::LinearBarMeter meter;
        meter.setSize (10, 100);
        // The range goes first because setValue limits its argument to the range in force: 10 is
        // stored as 6 and -40 as -24.
        meter.setRange (c.range);
        meter.setSecondValue (c.second);
        meter.setValue (c.value);

        EXPECT_FLOAT_EQ (meter.value, c.storedValue);

        const auto image = paintToImage (meter);
        // The colour for the opposite direction must be absent, so a bar painted on both sides of
        // the second value fails.
        const auto other = c.colour == bar ? barBelow : bar;

        EXPECT_EQ (rowsIn (image, 5, c.colour), juce::Range<int> (c.firstRow, c.lastRow));
        EXPECT_EQ (rowsIn (image, 5, other), juce::Range<int> (-1, -1));

        // Skips the cases without a row above the bar: a bar that reaches row 0, and no bar at all
        // (-1).
        if (c.firstRow > 0)
        {
            EXPECT_TRUE (isNear (image.getPixelAt (5, c.firstRow - 1), background, 2));
        }
    }
}

TEST_F (MeterTest, HorizontalBarGrowsRightwards)
{
    vlib::LinearBarMeter meter;
    meter.setSize (100, 10);
    meter.orientation = vlib::LinearBarMeter::horizontal;
    meter.setValue (0.3f);

    const auto image = paintToImage (meter);
    // The second value is left at its default, which puts the bar's start at the left edge; 0.3 of
    // 100 pixels is columns 0 to 29.
    EXPECT_EQ (extentInRow (image, 5, [] (juce::Colour c) { return isNear (c, bar, 2); }), juce::Range<int> (0, 29));
}

TEST_F (MeterTest, NewRangeRemapsTheStoredValues)
{
    vlib::LinearBarMeter meter;
    meter.setValue (0.5f);
    EXPECT_FLOAT_EQ (meter.valueProportion, 0.5f);

    // The value survives a new range, but its stored proportion has to be worked out again: 0.5 in
    // 0 to 2 is 0.25.
    meter.setRange ({ 0.0f, 2.0f });
    EXPECT_FLOAT_EQ (meter.value, 0.5f);
    EXPECT_FLOAT_EQ (meter.valueProportion, 0.25f);
}

//==============================================================================
struct ThresholdSlider
{
    ThresholdSlider()
    {
        meterSlider.slider.setSliderStyle (juce::Slider::LinearVertical);
        meterSlider.slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        meterSlider.slider.setNormalisableRange ({ -140.0, 0.0, 0.1, 1.8 });
        meterSlider.slider.setValue (-40.0, juce::dontSendNotification);
        meterSlider.setSize (72, 200);
        // Hands the slider's range to the meters, so it has to follow setNormalisableRange.
        meterSlider.updateMeterRanges();
    }

    vlib::LinearMultiMeterSlider<2> meterSlider;
};

TEST_F (MeterTest, MeterRangesFollowTheSliderButNotItsInterval)
{
    ThresholdSlider t;
    auto& slider = t.meterSlider.slider;

    for (auto& meter : t.meterSlider.meters)
    {
        EXPECT_FLOAT_EQ (meter.range.start, -140.0f);
        EXPECT_FLOAT_EQ (meter.range.end, 0.0f);
        EXPECT_FLOAT_EQ (meter.range.skew, 1.8f);
        EXPECT_FLOAT_EQ (meter.range.interval, 0.0f);
        EXPECT_FLOAT_EQ (meter.secondValue, -140.0f) << "bars rise from the bottom";
        EXPECT_EQ (meter.orientation, (int) vlib::LinearBarMeter::vertical);

        meter.setValue (-70.04f);
        EXPECT_FLOAT_EQ (meter.value, -70.04f) << "not rounded to the slider's interval";
        // The skew has to match as well, or the bar's end and the thumb would part for equal
        // values: (69.96 / 140) ^ 1.8 is about 0.287, not 0.5.
        EXPECT_NEAR (meter.valueProportion, slider.valueToProportionOfLength (-70.04), 1e-5);
    }
}

TEST_F (MeterTest, SeventyTwoPixelMeterSliderHasSixPixelMetersOnTheTrack)
{
    const struct
    {
        juce::Slider::SliderStyle style;
        int width, height;
        juce::Rectangle<int> meterBounds;
    } cases[] = {
        // Track area (0, 18, 72, 164): a 6-pixel strip centred on x = 36, 3 pixels past both ends.
        { juce::Slider::LinearVertical, 72, 200, { 33, 15, 6, 170 } },
        // An odd difference leaves the strip a pixel wider.
        { juce::Slider::LinearVertical, 71, 200, { 32, 15, 7, 170 } },
        { juce::Slider::LinearVertical, 16, 200, { 6, 6, 4, 188 } },
        { juce::Slider::LinearHorizontal, 200, 40, { 15, 17, 170, 6 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        vlib::LinearMultiMeterSlider<2> meterSlider;
        meterSlider.slider.setSliderStyle (c.style);
        meterSlider.slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // Sizing triggers the layout, so the style and text box that the track depends on are set
        // beforehand.
        meterSlider.setSize (c.width, c.height);

        EXPECT_EQ (meterSlider.slider.getBounds(), meterSlider.getLocalBounds());

        // The meters share one strip and overlap fully; child order and background colours decide
        // what shows.
        for (auto& meter : meterSlider.meters)
            EXPECT_EQ (meter.getBounds(), c.meterBounds);
    }
}

TEST_F (MeterTest, OnlyTheLastMeterPaintsTheBackgroundAndTheFirstBarIsOnTop)
{
    ThresholdSlider t;
    auto& meterSlider = t.meterSlider;
    auto& first = meterSlider.meters[0];
    auto& second = meterSlider.meters[1];
    const auto firstBar = juce::Colour (0xff5080ff);

    // Back to front: last meter, first meter, slider; the slider takes the clicks.
    EXPECT_EQ (meterSlider.getIndexOfChildComponent (&second), 0);
    EXPECT_EQ (meterSlider.getIndexOfChildComponent (&first), 1);
    EXPECT_EQ (meterSlider.getIndexOfChildComponent (&meterSlider.slider), 2);
    // getComponentAt finds nothing in an invisible component, and this one has no parent that made
    // it visible.
    meterSlider.setVisible (true);
    EXPECT_EQ (meterSlider.getComponentAt (36, 100), &meterSlider.slider);
    EXPECT_FALSE (first.isAccessible());

    // An opaque background here would hide the second meter, which lies behind in the same bounds.
    EXPECT_EQ (first.findColour (vlib::LinearBarMeter::backgroundColourId).getAlpha(), 0);
    EXPECT_EQ (second.findColour (vlib::LinearBarMeter::backgroundColourId), vlib::Palette::widgetBackground);

    first.setColour (vlib::LinearBarMeter::barColourId, firstBar);
    // The front bar has to be the shorter one; a longer one would cover the second bar completely.
    first.setValue (-60.0f);
    second.setValue (-20.0f);

    // The thumb at -40 sits between the two bar ends and would cover part of the second bar.
    meterSlider.slider.setColour (juce::Slider::thumbColourId, juce::Colours::transparentBlack);
    const auto image = paintToImage (meterSlider);

    // Both bars start at the bottom; the first covers the second where they overlap.
    const auto column = 36;
    const auto firstRows = rowsIn (image, column, firstBar);
    const auto secondRows = rowsIn (image, column, bar);
    const auto backgroundRows = rowsIn (image, column, background);

    ASSERT_FALSE (firstRows.isEmpty());
    EXPECT_GT (firstRows.getEnd(), 170);
    EXPECT_LT (secondRows.getEnd(), firstRows.getStart());
    // Also catches a missing second bar: its {-1, -1} passes the check before, but no row ends
    // below -1.
    EXPECT_LT (backgroundRows.getEnd(), secondRows.getStart());
    EXPECT_TRUE (isNear (image.getPixelAt (30, 100), juce::Colours::transparentBlack)) << "nothing beside the meters";
}

TEST_F (MeterTest, PictureOfAMeterSliderWithTwoBars)
{
    vlib::LinearMultiMeterSlider<2> meterSlider;
    meterSlider.slider.setSliderStyle (juce::Slider::LinearVertical);
    meterSlider.slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 20);
    meterSlider.slider.setRange (-24.0, 6.0, 0.1);
    meterSlider.slider.setValue (-6.0, juce::dontSendNotification);
    meterSlider.slider.setColour (juce::Slider::thumbColourId, vlib::Palette::defaultFill);
    meterSlider.setSize (72, 240);
    // Also moves the second values to the range's start, so the 0 dB ones below must be set
    // afterwards.
    meterSlider.updateMeterRanges();

    // As a range slider shows them, from 0 dB: a cut in one bar, a lift in the other.
    meterSlider.meters[0].setSecondValue (0.0f);
    meterSlider.meters[1].setSecondValue (0.0f);
    meterSlider.meters[0].setValue (-15.0f);
    meterSlider.meters[1].setValue (4.0f);

    juce::Component window;
    window.setSize (72, 240);
    window.addAndMakeVisible (meterSlider);

    const auto image = paintToImage (window, 3.0f);
    // The painted image is transparent beside the controls, so it is laid over the window colour
    // for an opaque picture.
    juce::Image picture (juce::Image::RGB, image.getWidth(), image.getHeight(), true);
    {
        juce::Graphics g (picture);
        g.fillAll (vlib::Palette::windowBackground);
        g.drawImageAt (image, 0, 0);
    }

    EXPECT_TRUE (savePicture (picture, "meter-slider.png").existsAsFile());

    // Up the middle of the track, at three times the size: the empty track above +4,
    // the lift from 0 up to +4, the cut from 0 down to -15, the empty track below it,
    // and the thumb at -6 over the cut.
    const auto& meter = meterSlider.meters[0];
    const auto column = meter.getBounds().getCentreX() * 3;
    // Turns a value into a row of the enlarged picture. High values lie near the top, hence 1
    // minus the proportion: 2 dB is 26 / 30 of the range, so its row is 4 / 30 of the strip's
    // height below the strip's top.
    const auto meterRow = [&meter] (float value) {
        return juce::roundToInt (3.0f * ((float) meter.getY() + (float) meter.getHeight() * (1.0f - meter.range.convertTo0to1 (value))));
    };

    const struct
    {
        float value;
        // Each value lies inside its stretch, away from the bar ends, and -12 is also clear of the
        // thumb at -6.
        juce::Colour colour;
    } along[] = { { 5.5f, background }, { 2.0f, bar }, { -12.0f, barBelow }, { -20.0f, background } };

    for (const auto& point : along)
    {
        const auto pixel = picture.getPixelAt (column, meterRow (point.value));
        EXPECT_TRUE (isNear (pixel, point.colour)) << point.value << " dB: " << pixel.toDisplayString (true);
    }

    // The slider fills its parent, which sits at the window's origin, so slider positions only
    // need scaling by 3.
    const auto thumb = picture.getPixelAt (column, juce::roundToInt (3.0f * meterSlider.slider.getPositionOfValue (-6.0)));
    EXPECT_TRUE (isNear (thumb, vlib::Palette::defaultFill)) << thumb.toDisplayString (true);
}

} // namespace
