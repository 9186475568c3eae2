/*
 * Checks mouse handling and painting of two slider classes: a vertical one with a thumb on a
 * track, and a text box whose value is changed by dragging. Most tests send mouse events straight
 * to the slider through DirectGesture and compare its value with the pixels travelled; those about
 * pointer position or the text editor use DesktopMouse on a parent window. Moving up means
 * negative y and raises the value. In both classes a held modifier key cuts the speed to a fifth.
 */
#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"
#include "vlib/gui/MyColourIds.h"
#include "vlib/gui/MyLookAndFeel.h"
#include "vlib/gui/MySlider.h"
#include "vlib/gui/Palette.h"
#include "vlib/gui/TextBoxSlider.h"

using namespace gui_testing;

namespace
{

const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);
const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);

// Merges buttons and keys into one state, so that left | shift reads as a left drag with shift
// held.
juce::ModifierKeys operator| (juce::ModifierKeys a, juce::ModifierKeys b)
{
    return a.withFlags (b.getRawFlags());
}

class SliderTest : public ::testing::Test
{
protected:
    SliderTest()
    {
        // 40 wide: thumb 18, so the track runs 164 pixels from y = 18 to 182.
        slider.setSliderStyle (juce::Slider::LinearVertical);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (0.0, 1.0);
        slider.setSize (40, 200);
        slider.setValue (0.5, juce::dontSendNotification);
    }

    // Pressing exactly on the thumb keeps the value at 0.5 at mouse down, so later changes come
    // from the drag alone. At 0.5 this is y = 18 + 82 = 100.
    juce::Point<float> thumb() const
    {
        return { 20.0f, slider.getPositionOfValue (slider.getValue()) };
    }

    // The height of 200 less 18 pixels at each end. One pixel is worth 1 / 164 of the range.
    static constexpr double trackLength = 164.0;

    std::shared_ptr<vlib::MyLookAndFeel> lookAndFeel = vlib::MyLookAndFeel::getSharedInstance();
    vlib::MySlider slider;
};

TEST_F (SliderTest, RightButtonDoesNothingForTheWholeGesture)
{
    {
        // Starts 30 pixels off the thumb, where a press that set the value would show as a change
        // of about 0.18.
        DirectGesture gesture (slider, thumb().translated (0, 30), right);
        gesture.dragBy (0, -60, right);
        // The left button joining later must not turn the gesture into a drag.
        gesture.dragBy (0, 90, right | left);
    }
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.5);

    // The right button joining a drag ends it where it stands.
    DirectGesture gesture (slider, thumb(), left);
    gesture.dragBy (0, -10);
    const auto reached = slider.getValue();
    EXPECT_GT (reached, 0.5);

    gesture.dragBy (0, -20, left | right);
    // The right button is up again, yet the drag stays ended until a new press.
    gesture.dragBy (0, -20, left);
    EXPECT_DOUBLE_EQ (slider.getValue(), reached);
}

TEST_F (SliderTest, AltAtMouseDownGivesNoDrag)
{
    // Sets the value that an alt press returns to. It differs from the starting 0.5, so the reset
    // can be seen.
    slider.setDoubleClickReturnValue (true, 0.25);

    DirectGesture gesture (slider, thumb(), left | alt);
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.25) << "the framework's alt-click reset";

    gesture.dragBy (0, -40, left | alt);
    // Letting go of alt does not start a drag either: alt at mouse down decides for the whole
    // gesture.
    gesture.dragBy (0, -40, left);
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.25);
}

TEST_F (SliderTest, AnyModifierMovesTheVirtualPointerAtAFifth)
{
    const struct
    {
        const char* name;
        juce::ModifierKeys keys;
    } cases[] = { { "shift", shift }, { "ctrl", ctrl }, { "alt pressed after the drag began", alt }, { "none", {} } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        slider.setValue (0.5, juce::dontSendNotification);
        const auto scale = c.keys.isAnyModifierKeyDown() ? 0.2 : 1.0;

        // Pressed without keys, since alt at this point would reset the value and block the drag.
        // 25 pixels move the value by 25 / 164, or by 5 / 164 with a key held.
        DirectGesture gesture (slider, thumb());
        gesture.dragInSteps (0, -25, 5, left | c.keys);
        EXPECT_NEAR (slider.getValue(), 0.5 + 25.0 * scale / trackLength, 1e-6);
    }
}

TEST_F (SliderTest, ReleasingShiftMidDragContinuesWithoutAJump)
{
    DirectGesture gesture (slider, thumb());
    gesture.dragInSteps (0, -10, 2, left | shift);
    EXPECT_NEAR (slider.getValue(), 0.5 + 2.0 / trackLength, 1e-6);

    // The slow 10 pixels counted as 2, and this one adds a full pixel to make 3. Following the
    // real pointer instead would jump to 11.
    gesture.dragBy (0, -1, left);
    EXPECT_NEAR (slider.getValue(), 0.5 + 3.0 / trackLength, 1e-6);

    gesture.dragBy (0, -10, left);
    EXPECT_NEAR (slider.getValue(), 0.5 + 13.0 / trackLength, 1e-6);
}

TEST_F (SliderTest, DraggingFarBeyondTheEndTurnsBackAtOnce)
{
    DirectGesture gesture (slider, thumb());
    gesture.dragBy (0, -1000);
    EXPECT_DOUBLE_EQ (slider.getValue(), 1.0);

    gesture.dragBy (0, 10);
    // The way back starts at the end of the track, not 900 pixels beyond it. The tolerance of one
    // pixel accepts 8.5 to 10.5 pixels of the 10 travelled, leaving room for a small overshoot
    // past the end.
    EXPECT_NEAR (slider.getValue(), 1.0 - 9.5 / trackLength, 1.0 / trackLength);

    gesture.dragBy (0, 2000);
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.0);

    gesture.dragBy (0, -20);
    EXPECT_NEAR (slider.getValue(), 19.5 / trackLength, 1.0 / trackLength);
}

TEST_F (SliderTest, ModifierChangesMidDragAreIgnored)
{
    // The framework's own handling would end the hidden-pointer mode here.
    slider.modifierKeysChanged (shift);
    DirectGesture gesture (slider, thumb());
    gesture.dragBy (0, -10, left | shift);
    slider.modifierKeysChanged ({});
    gesture.dragBy (0, -10, left);
    EXPECT_NEAR (slider.getValue(), 0.5 + 12.0 / trackLength, 1e-6);
}

//==============================================================================
class TextBoxSliderTest : public ::testing::Test
{
protected:
    TextBoxSliderTest()
    {
        slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 60, 24);
        slider.setRange (0.0, 1.0);
        // Limits the displayed text only. The drag tests compare the value to within 1e-9.
        slider.setNumDecimalPlacesToDisplay (2);
        slider.setSize (60, 24);
        slider.setValue (0.0, juce::dontSendNotification);
    }

    // Finds the label among the slider's children. The slider owns it, and the result is null when
    // there is none, so check it before use.
    juce::Label* textBox()
    {
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;

        return nullptr;
    }

    std::shared_ptr<vlib::MyLookAndFeel> lookAndFeel = vlib::MyLookAndFeel::getSharedInstance();
    vlib::TextBoxSlider slider;
};

TEST_F (TextBoxSliderTest, CoversItsRangeIn450PixelsOr2250WithAModifier)
{
    const struct
    {
        juce::ModifierKeys keys;
        float fullRange;
    } cases[] = { { {}, 450.0f }, { shift, 2250.0f }, { ctrl, 2250.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fullRange);
        slider.setValue (0.0, juce::dontSendNotification);

        DirectGesture gesture (slider, { 30.0f, 12.0f });
        // The range is covered in three parts. At full speed 225 pixels give 0.5, 220 more reach
        // 445 / 450 and must stay below 1, and the last 5 complete it. This catches a drag that
        // reaches the end too early.
        gesture.dragBy (0, -c.fullRange / 2, left | c.keys);
        EXPECT_NEAR (slider.getValue(), 0.5, 1e-9);

        gesture.dragBy (0, -c.fullRange / 2 + 5.0f, left | c.keys);
        EXPECT_LT (slider.getValue(), 1.0);

        gesture.dragBy (0, -5.0f, left | c.keys);
        EXPECT_NEAR (slider.getValue(), 1.0, 1e-9);
    }
}

TEST_F (TextBoxSliderTest, IsABoxWithItsTextAndNoBar)
{
    slider.setValue (0.7, juce::dontSendNotification);
    slider.setColour (juce::Slider::textBoxTextColourId, vlib::Palette::defaultText);

    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearBarVertical);
    EXPECT_EQ (slider.getMouseDragSensitivity(), 450);
    EXPECT_FALSE (slider.getSliderSnapsToMousePosition());
    EXPECT_EQ (slider.findColour (juce::Slider::textBoxOutlineColourId), vlib::Palette::defaultText);

    const auto image = paintToImage (slider);

    // Black box with rounded corners, no bar in the track colour.
    EXPECT_TRUE (isNear (image.getPixelAt (30, 2), juce::Colours::black));
    // The corner pixel is not fully opaque because the rounding leaves part of it uncovered.
    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 255);
    EXPECT_EQ (countPixels (image, image.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 0 && c.getBrightness() > 0.5f; }) > 0, true)
        << "the value's text is drawn";

    savePicture (paintToImage (slider, 4.0f), "text-box-slider.png");
}

TEST_F (TextBoxSliderTest, HostHighlightReplacesItsOutlineAndRestoresIt)
{
    const auto outline = juce::Colour (0xff3366aa);
    slider.setColour (juce::Slider::textBoxOutlineColourId, outline);
    const auto highlight = juce::Colour (0xffff8000);

    slider.setColour (vlib::MyColourIds::controlHighlightColourId, highlight);

    // While highlighted, the slider's own outline colour is transparent. Painting several times
    // makes sure that this transparent colour is not taken for the original and restored later.
    for (int repaint = 0; repaint < 3; ++repaint)
    {
        SCOPED_TRACE (repaint);
        const auto image = paintToImage (slider);
        EXPECT_TRUE (isNear (image.getPixelAt (30, 0), highlight, 8)) << image.getPixelAt (30, 0).toDisplayString (true);
        EXPECT_TRUE (isNear (image.getPixelAt (30, 1), highlight, 8));
        EXPECT_TRUE (isNear (image.getPixelAt (30, 2), juce::Colours::black, 8)) << "the frame is 2 pixels thick";
        EXPECT_EQ (slider.findColour (juce::Slider::textBoxOutlineColourId).getAlpha(), 0);
    }

    savePicture (paintToImage (slider, 4.0f), "text-box-slider-highlighted.png");

    slider.removeColour (vlib::MyColourIds::controlHighlightColourId);
    // Painted again before the colour is read, so the outline is checked in the state that drawing
    // leaves behind.
    const auto image = paintToImage (slider);
    EXPECT_EQ (slider.findColour (juce::Slider::textBoxOutlineColourId), outline);
    // The wide tolerance makes this check stricter: the pixel has to be clearly different from the
    // highlight, not just slightly off.
    EXPECT_FALSE (isNear (image.getPixelAt (30, 0), highlight, 60));
}

TEST_F (TextBoxSliderTest, PointerReappearsWhereItWasPressed)
{
    juce::Component window;
    window.setSize (100, 40);
    window.addAndMakeVisible (slider);
    slider.setTopLeftPosition (20, 8);
    DesktopMouse mouse (window, { 60, 300 });

    // The slider sits at (20, 8) in the window, so this is its centre, (30, 12) in its own
    // coordinates.
    const juce::Point<float> pressAt (50.0f, 20.0f);
    mouse.press (pressAt);
    EXPECT_TRUE (juce::Desktop::getInstance().getMainMouseSource().isUnboundedMouseMovementEnabled());

    mouse.dragTo (pressAt.translated (0, -50));
    // Positions are measured from the press, so the total is 90 pixels and the value 90 / 450 =
    // 0.2.
    mouse.dragTo (pressAt.translated (0, -90));
    EXPECT_NEAR (slider.getValue(), 90.0 / 450.0, 1e-9);

    mouse.release (pressAt.translated (0, -90));
    EXPECT_FALSE (juce::Desktop::getInstance().getMainMouseSource().isUnboundedMouseMovementEnabled());
    EXPECT_EQ (juce::Desktop::getMousePosition(), mouse.toScreen (pressAt).roundToInt());
}

TEST_F (TextBoxSliderTest, AltClickLeavesNoTextEditorOpen)
{
    juce::Component window;
    window.setSize (100, 40);
    window.addAndMakeVisible (slider);
    slider.setTopLeftPosition (20, 8);
    slider.setTextBoxIsEditable (true);
    DesktopMouse mouse (window, { 60, 300 });

    // Stops the test here if there is no label, as the lines below dereference it.
    ASSERT_NE (textBox(), nullptr);

    // A plain click opens the editor, so the alt-click below is telling.
    mouse.click ({ 50.0f, 20.0f });
    ASSERT_TRUE (textBox()->isBeingEdited());
    // Discards the edit and closes the editor, so that the next check can only see one opened by
    // the alt-click.
    textBox()->hideEditor (true);

    mouse.click ({ 50.0f, 20.0f }, alt);
    EXPECT_FALSE (textBox()->isBeingEdited());
}

} // namespace
