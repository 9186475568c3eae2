/*
 * Checks where slider marks are laid out and what they paint, for the marks of one slider and for
 * the scale shared by six. Tests give a mark component a reference slider and a list of values,
 * then compare its rectangles with numbers worked out from the slider's track, or count pixels in
 * an image painted off screen. The last test puts both kinds in one window, saves the picture and
 * samples it at the sliders' positions.
 */
#include <gtest/gtest.h>

#include "plugin/editor/SixSlidersMarks.h"
#include "tests/gui/GuiTestSupport.h"
#include "vlib/gui/MyLookAndFeel.h"
#include "vlib/gui/MySlider.h"
#include "vlib/gui/Palette.h"
#include "vlib/gui/SliderMarks.h"

using namespace gui_testing;

namespace
{

// 40 wide and 200 high: the track runs from y = 18 (maximum) to 182 (minimum).
struct ReferenceSlider
{
    // The track is 164 long, so in a range of 0 to 1 the value 0.5 lies at 18 + 82 = 100. No text
    // box may take space, or the track would shrink.
    ReferenceSlider (double minimum, double maximum, int width = 40)
    {
        slider.setSliderStyle (juce::Slider::LinearVertical);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (minimum, maximum);
        slider.setSize (width, 200);
    }

    vlib::MySlider slider;
};

class MarksTest : public ::testing::Test
{
protected:
    std::shared_ptr<vlib::MyLookAndFeel> lookAndFeel = vlib::MyLookAndFeel::getSharedInstance();
};

std::vector<vlib::SliderMarks::Mark> marksAt (std::initializer_list<float> values)
{
    std::vector<vlib::SliderMarks::Mark> marks;

    for (auto v : values)
        marks.push_back ({ v, juce::String (juce::roundToInt (v)), juce::Colours::white });

    return marks;
}

TEST_F (MarksTest, BoxesSitInTheChosenHalfAtTheSlidersPositions)
{
    ReferenceSlider reference (0.0, 1.0);
    vlib::SliderMarks marks;
    marks.setSize (72, 200);

    // The marks are 72 wide with their centre at 36. The boxes keep 12 clear of it on either side:
    // the left one ends at 24, the right one starts at 48 and, at a width of 72, reaches beyond
    // the component.
    const struct
    {
        bool rightSide;
        int x, width;
    } sides[] = { { true, 48, 72 }, { false, 0, 24 } };

    for (const auto& side : sides)
    {
        SCOPED_TRACE (side.rightSide);
        marks.setMarks (&reference.slider, marksAt ({ 0.5f, 1.0f, 0.0f, -3.0f, 7.0f }), side.rightSide,
                        juce::Justification::centredLeft, 11);

        // An 11-high box starts 5 above its position, so the track ends 18 and 182 give tops of 13
        // and 177; -3 is held at the minimum and 7 at the maximum.
        const auto& boxes = marks.getMarkBounds();
        ASSERT_EQ (boxes.size(), 5u);

        // Track position 100 with height 11 spans 95 to 106; values outside the range sit at its ends.
        const int tops[] = { 95, 13, 177, 177, 13 };

        for (size_t i = 0; i < boxes.size(); ++i)
            EXPECT_EQ (boxes[i], juce::Rectangle<int> (side.x, tops[i], side.width, 11)) << i;
    }
}

TEST_F (MarksTest, ForAnEmptyRangeEveryMarkSitsAtTheMiddle)
{
    // The track's middle is at 100, whatever the mark's value.
    ReferenceSlider reference (5.0, 5.0);
    vlib::SliderMarks marks;
    marks.setSize (72, 200);
    marks.setMarks (&reference.slider, marksAt ({ 0.0f, 5.0f, 10.0f }), true, juce::Justification::centredLeft, 11);

    for (const auto& box : marks.getMarkBounds())
        EXPECT_EQ (box, juce::Rectangle<int> (48, 95, 72, 11));
}

TEST_F (MarksTest, NothingIsLaidOutWithoutASliderAndNonLinearSlidersPutMarksAtTheTop)
{
    vlib::SliderMarks marks;
    marks.setSize (72, 200);
    marks.setMarks (nullptr, marksAt ({ 0.5f }), false, juce::Justification::centredRight, 11);
    // Without a slider the mark still has its entry, with an empty rectangle, so front() is valid
    // here.
    EXPECT_EQ (marks.getMarkBounds().front(), juce::Rectangle<int>());

    juce::Slider rotary (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    rotary.setSize (40, 200);
    // A rotary slider has no linear position and counts as 0 here, which puts the 11-high box at 0
    // - 5 = -5.
    marks.setMarks (&rotary, marksAt ({ 0.5f, 1.0f }), false, juce::Justification::centredRight, 11);

    for (const auto& box : marks.getMarkBounds())
        EXPECT_EQ (box.getY(), -5);
}

TEST_F (MarksTest, TextIsDrawnInTheMarkColourInsideItsBox)
{
    ReferenceSlider reference (-140.0, 0.0);
    vlib::SliderMarks marks;
    marks.setSize (72, 200);
    marks.setMarks (&reference.slider, { { -70.0f, "-70", juce::Colours::red } }, true,
                    juce::Justification::centredLeft, 11);

    const auto image = paintToImage (marks);
    const auto box = marks.getMarkBounds().front();
    const auto isRed = [] (juce::Colour c) { return c.getAlpha() > 100 && c.getRed() > 200 && c.getGreen() < 80; };

    // Proves that text was painted at all; the equality after it, which would also hold for 0 and
    // 0, then shows that no red lies outside the box.
    EXPECT_GT (countPixels (image, box, isRed), 10);
    EXPECT_EQ (countPixels (image, image.getBounds(), isRed), countPixels (image, box, isRed));
}

//==============================================================================
std::vector<SixSlidersMarks::Mark> editorRangeMarks()
{
    std::vector<SixSlidersMarks::Mark> marks;

    // Listed from the top of the track down, which the tests rely on when they take the first and
    // last as the range's ends. 0 gets the more opaque white, so it stands out.
    for (int v : { 6, 0, -6, -12, -18, -24 })
        marks.push_back ({ (float) v, juce::String (v), juce::Colour (v == 0 ? 0x73ffffffu : 0x26ffffffu) });

    return marks;
}

TEST_F (MarksTest, SixSlidersMarksLieBetweenTheTracks)
{
    ReferenceSlider reference (-24.0, 6.0, 72);
    SixSlidersMarks marks;
    marks.setSize (432, 200);
    marks.setMarks (&reference.slider, editorRangeMarks());

    const auto& geometry = marks.getGeometry();
    ASSERT_EQ (geometry.size(), 6u);

    for (size_t i = 0; i < geometry.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto y = (int) reference.slider.getPositionOfValue (editorRangeMarks()[i].value);
        const auto& ticks = geometry[i].ticks;

        ASSERT_EQ (ticks.getNumRectangles(), 5);

        // Each column is 72 wide with its track at the centre. A tick leaves 12 clear on both
        // sides, so the first runs from 36 + 12 = 48 to 108 - 12 = 96; six tracks have five gaps.
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ (ticks.getRectangle (k), juce::Rectangle<int> (48 + 72 * k, y, 48, 1));

        EXPECT_EQ (geometry[i].textBox, juce::Rectangle<int> (0, y - 5, 24, 11));
    }

    // 6 and -24 are the ends of the range: the top and the bottom of the track.
    EXPECT_EQ (geometry.front().ticks.getBounds().getY(), 18);
    EXPECT_EQ (geometry.back().ticks.getBounds().getY(), 182);

    marks.updateMarks();
    EXPECT_EQ (marks.getGeometry()[2].ticks.getNumRectangles(), 5) << "recomputing clears the old ticks first";
}

TEST_F (MarksTest, SixSlidersMarksNeedRoomForTicksAndText)
{
    ReferenceSlider reference (-24.0, 6.0, 72);

    // The numbers fit a column of width / 6 in whole pixels, ticks of column - 24 and text of
    // column / 2 - 12. 149 gives a column of 24 and no ticks, 150 gives 25 and ticks 1 wide, 155
    // still gives 25 and no text, 156 gives 26 and text 1 wide.
    const struct
    {
        int width, ticks, textWidth;
    } cases[] = { { 149, 0, 0 }, { 150, 5, 0 }, { 155, 5, 0 }, { 156, 5, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        SixSlidersMarks marks;
        marks.setSize (c.width, 200);
        marks.setMarks (&reference.slider, editorRangeMarks());

        EXPECT_EQ (marks.getGeometry().front().ticks.getNumRectangles(), c.ticks);
        EXPECT_EQ (marks.getGeometry().front().textBox.getWidth(), c.textWidth);
    }
}

TEST_F (MarksTest, SixSlidersMarksDrawNothingBeforeTheyHaveMarks)
{
    SixSlidersMarks marks;
    marks.setSize (432, 200);
    marks.updateMarks();
    EXPECT_TRUE (marks.getGeometry().empty());

    const auto image = paintToImage (marks);
    EXPECT_EQ (countPixels (image, image.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
}

TEST_F (MarksTest, PictureOfTheMarks)
{
    // Six range sliders with the six-slider scale over them, and a threshold slider with its marks.
    juce::Component window;
    window.setSize (432 + 144, 240);

    // Declared after the window, so the sliders are destroyed while their parent still exists;
    // adding a child does not hand over ownership.
    juce::OwnedArray<vlib::MySlider> ranges;

    for (int i = 0; i < 6; ++i)
    {
        auto* slider = ranges.add (new vlib::MySlider());
        slider->setSliderStyle (juce::Slider::LinearVertical);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider->setRange (-24.0, 6.0);
        slider->setValue (-3.0 * i, juce::dontSendNotification);
        slider->setColour (juce::Slider::backgroundColourId, vlib::Palette::widgetBackground);
        slider->setColour (juce::Slider::trackColourId, vlib::Palette::widgetBackground);
        slider->setColour (juce::Slider::thumbColourId, vlib::Palette::defaultFill);
        window.addAndMakeVisible (slider);
        slider->setBounds (72 * i, 20, 72, 200);
    }

    // Added after the sliders so that it paints over them. One slider can serve as reference
    // because all six share range, height and top.
    SixSlidersMarks rangeMarks;
    window.addAndMakeVisible (rangeMarks);
    rangeMarks.setBounds (0, 20, 432, 200);
    rangeMarks.setMarks (ranges[0], editorRangeMarks());

    vlib::MySlider threshold;
    threshold.setSliderStyle (juce::Slider::LinearVertical);
    threshold.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    threshold.setNormalisableRange ({ -140.0, 0.0, 0.1, 1.8 });
    threshold.setValue (-50.0, juce::dontSendNotification);
    window.addAndMakeVisible (threshold);
    threshold.setBounds (432 + 24, 20, 72, 200);

    vlib::SliderMarks thresholdMarks;
    window.addAndMakeVisible (thresholdMarks);
    thresholdMarks.setBounds (threshold.getBounds());

    std::vector<vlib::SliderMarks::Mark> decibels;

    for (int v : { 0, -10, -20, -30, -50, -80, -140 })
        decibels.push_back ({ (float) v, juce::String (v), vlib::Palette::defaultText.withAlpha (0.45f) });

    thresholdMarks.setMarks (&threshold, std::move (decibels), true, juce::Justification::centredLeft, 11);

    const auto image = paintToImage (window, 2.0f);
    // paintToImage leaves unpainted pixels transparent, so the result is laid over the window
    // colour first; the checks then compare opaque colours.
    juce::Image picture (juce::Image::RGB, image.getWidth(), image.getHeight(), true);
    {
        juce::Graphics g (picture);
        g.fillAll (vlib::Palette::windowBackground);
        g.drawImageAt (image, 0, 0);
    }

    EXPECT_TRUE (savePicture (picture, "slider-marks.png").existsAsFile());

    // At twice the size. In the gap between the first two tracks, a tick at every range
    // mark in its colour over the window, brightest at 0, and nothing halfway between
    // two marks; each thumb at its slider's value.
    const auto at = [&picture] (int x, float y) { return picture.getPixelAt (2 * x, juce::roundToInt (2.0f * y)); };
    const auto rowOf = [] (const juce::Slider& slider, double value) { return (float) slider.getY() + slider.getPositionOfValue (value); };
    const auto gap = ranges[0]->getRight();

    for (const auto& mark : editorRangeMarks())
    {
        const auto expected = vlib::Palette::windowBackground.overlaidWith (mark.colour);
        // Cut to a whole pixel like the tick itself: 0 lies at 20 + 18 + 164 * 6 / 30 = 70.8, the
        // tick at 70, read at picture row 140. Without the cut, row 142 would be read, just below
        // the tick's two rows.
        EXPECT_TRUE (isNear (at (gap, (float) (int) rowOf (*ranges[0], mark.value)), expected)) << "tick at " << mark.value;
    }

    EXPECT_TRUE (isNear (at (gap, rowOf (*ranges[0], 3.0)), vlib::Palette::windowBackground));

    for (auto* slider : ranges)
        EXPECT_TRUE (isNear (at (slider->getBounds().getCentreX(), rowOf (*slider, slider->getValue())), vlib::Palette::defaultFill));

    // The threshold's -50 beside its thumb, on the slider's right.
    const auto box = thresholdMarks.getMarkBounds()[4] + thresholdMarks.getPosition();
    const auto thumbRow = rowOf (threshold, -50.0);
    EXPECT_TRUE (isNear (at (threshold.getBounds().getCentreX(), thumbRow), vlib::Palette::defaultFill));
    EXPECT_NEAR ((float) box.getCentreY(), thumbRow, 1.0f);
    EXPECT_GE (box.getX(), threshold.getBounds().getCentreX());
    // The box is in window coordinates, so it is doubled to match the picture.
    EXPECT_GT (countPixels (picture, box * 2, [] (juce::Colour c) { return c.getBrightness() > 0.3f; }), 20);
}

} // namespace
