/*
 * Checks how the path and text buttons fit, colour and outline themselves by painting them into
 * images and reading pixels back. Most tests put a button into a state and paint it through
 * paintButtonState, which takes hover and press as arguments; the on/off test instead drives a
 * simulated mouse and paints the whole component. Stroke width and colour are worked out from
 * pixel opacity, so expected values depend on button size and path position. The last test paints
 * the buttons in a grid of states, saves the picture and counts colours cell by cell.
 */
#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"
#include "vlib/gui/MyColourIds.h"
#include "vlib/gui/MyLookAndFeel.h"
#include "vlib/gui/OnOffPathButton.h"
#include "vlib/gui/Palette.h"
#include "vlib/gui/PathButton.h"
#include "vlib/gui/TextOnlyButton.h"

using namespace gui_testing;

namespace
{

constexpr auto squarePath = "M0 0 L10 0 L10 10 L0 10 Z";

class ButtonTest : public ::testing::Test
{
protected:
    // Held by the fixture, so the shared look and feel outlives the buttons, which are locals of
    // the test bodies.
    std::shared_ptr<vlib::MyLookAndFeel> lookAndFeel = vlib::MyLookAndFeel::getSharedInstance();
};

// Paints one state without a mouse or a window. The image starts fully transparent, so any opacity
// found in it was drawn by the button. A scale above 1 enlarges image and drawing alike: a 40
// pixel button at scale 3 gives 120 pixels.
juce::Image paintButtonState (juce::Button& button, bool highlighted, bool down, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) button.getWidth() * scale),
                       juce::roundToInt ((float) button.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));

    // paintButton is protected in juce::Button, so the call has to go through the concrete type. A
    // button of none of these three types would leave the image empty.
    if (auto* pathButton = dynamic_cast<vlib::PathButton*> (&button))
        pathButton->paintButton (g, highlighted, down);
    else if (auto* textOnly = dynamic_cast<vlib::TextOnlyButton*> (&button))
        textOnly->paintButton (g, highlighted, down);
    else if (auto* textButton = dynamic_cast<juce::TextButton*> (&button))
        textButton->paintButton (g, highlighted, down);

    return image;
}

TEST_F (ButtonTest, PathIsFittedInsideAMarginOfAThirdOfTheSizeBetweenStrokeAndSix)
{
    // The third is a whole number, held between 1.25 and 6: 45 gives 15 and is cut to 6, 10 gives
    // 3 rather than 3.33, 3 gives 1 and is raised to 1.25, and 100 gives 33 and is cut to 6.
    const struct
    {
        int size;
        float margin;
    } cases[] = { { 45, 6.0f }, { 10, 3.0f }, { 3, 1.25f }, { 100, 6.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.size);
        vlib::PathButton button ({});
        button.setPath (squarePath);
        button.setSize (c.size, c.size);

        const auto bounds = button.path.getBounds();
        EXPECT_NEAR (bounds.getX(), c.margin, 1e-4);
        EXPECT_NEAR (bounds.getY(), c.margin, 1e-4);
        EXPECT_NEAR (bounds.getRight(), (float) c.size - c.margin, 1e-4);

        // Refitting the fitted path gives the same result.
        button.setSize (c.size, c.size + 1);
        // Setting an unchanged size would not trigger a resize, so the height goes up by one pixel
        // and back, which fits the path twice more. A margin added on top of the previous one
        // would show up here.
        button.setSize (c.size, c.size);
        EXPECT_NEAR (button.path.getBounds().getX(), c.margin, 1e-4);
    }
}

TEST_F (ButtonTest, NewPathWaitsForTheNextResize)
{
    vlib::PathButton button ({});
    button.setPath (squarePath);
    button.setSize (45, 45);

    button.setPath ("M0 0 L20 0 L20 10 L0 10 Z");
    // The new path keeps its own coordinates, 20 by 10 from the origin, although the button
    // already has a size.
    EXPECT_EQ (button.path.getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 20.0f, 10.0f));

    // One pixel of extra height is enough to trigger the fit. The width then becomes 45 less two
    // margins of 6, which is 33.
    button.setSize (45, 46);
    EXPECT_NEAR (button.path.getBounds().getWidth(), 33.0f, 1e-4);
}

TEST_F (ButtonTest, PathColourAndThicknessFollowTheButtonState)
{
    vlib::PathButton button ({});
    button.setPath (squarePath);
    button.setSize (45, 45);

    // The path's left edge runs down x = 6; the background outline stays within x < 2.
    const auto offColour = juce::Colour (0xccd4d4d4);
    // The overlays are black at about 10% opacity and white at about 30%, composited over the idle
    // colour to get the expected pressed and hovered colours.
    const auto pressedOverlay = juce::Colour (0x1a000000);
    const auto hoverOverlay = juce::Colour (0x4cffffff);

    const struct
    {
        const char* name;
        bool enabled, toggled, highlighted, down;
        juce::Colour colour;
        float thickness;
    } cases[] = {
        { "idle", true, false, false, false, offColour, 1.25f },
        { "on", true, true, false, false, vlib::Palette::green, 1.25f },
        { "disabled", false, false, false, false, offColour.withAlpha ((juce::uint8) 102), 1.25f },
        { "hovered", true, false, true, false, offColour.overlaidWith (hoverOverlay), 1.5f },
        { "pressed", true, false, true, true, offColour.overlaidWith (pressedOverlay), 1.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        button.setEnabled (c.enabled);
        button.setToggleState (c.toggled, juce::dontSendNotification);

        const auto image = paintButtonState (button, c.highlighted, c.down);
        // One row halfway down the button, covering x from 3 to 9. It crosses the left edge of the
        // path at 6 and begins beyond the background outline.
        const auto strip = juce::Rectangle<int> (3, 22, 7, 1);

        float alphaSum = 0.0f;
        juce::Colour strongest;

        for (int x = strip.getX(); x < strip.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt (x, strip.getY());
            alphaSum += pixel.getFloatAlpha();

            if (pixel.getAlpha() > strongest.getAlpha())
                strongest = pixel;
        }

        // Opacity summed across the stroke, divided by the colour's own opacity, gives the
        // stroke's width. A 1.25 stroke centred on 6 covers 0.625 of pixel 5 and of pixel 6; at
        // opacity 0.8 that sums to 1.0, and 1.0 / 0.8 is 1.25. The tolerance of 0.1 still
        // separates 1.25 from 1.5.
        EXPECT_NEAR (alphaSum / c.colour.getFloatAlpha(), c.thickness, 0.1f);
        // The colour is read from the most opaque pixel, where rounding at low opacity distorts it
        // least.
        EXPECT_NEAR (strongest.getRed(), c.colour.getRed(), 3);
        EXPECT_NEAR (strongest.getGreen(), c.colour.getGreen(), 3);
        EXPECT_NEAR (strongest.getBlue(), c.colour.getBlue(), 3);
    }
}

TEST_F (ButtonTest, OnOffButtonIsGreenThenRoseThenGreen)
{
    vlib::OnOffPathButton button;
    button.setSize (30, 30);
    DesktopMouse mouse (button);

    const auto pathColour = [&] {
        // The most opaque pixel is on the icon's stroke; the button draws no outline.
        const auto image = paintToImage (button);
        juce::Colour strongest;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > strongest.getAlpha())
                    strongest = image.getPixelAt (x, y);

        return strongest;
    };

    // Samples the middle of the top edge and of the left edge, where an outline around the 30 by
    // 30 button would leave some opacity.
    const auto noOutline = [&] {
        const auto image = paintToImage (button);
        return image.getPixelAt (15, 0).getAlpha() == 0 && image.getPixelAt (0, 15).getAlpha() == 0;
    };

    // The pointer is parked outside before each colour is read, because the button would otherwise
    // be painted as hovered.
    mouse.moveTo ({ -10.0f, -10.0f });
    EXPECT_FALSE (button.getToggleState());
    EXPECT_TRUE (isNear (pathColour(), vlib::Palette::green, 3)) << pathColour().toDisplayString (true);
    EXPECT_TRUE (noOutline());

    // The button starts off and green; the first click must turn it on and rose, the second off
    // and green again.
    const std::pair<bool, juce::Colour> afterClicks[] = { { true, vlib::Palette::rose }, { false, vlib::Palette::green } };

    for (const auto& [state, colour] : afterClicks)
    {
        mouse.click ({ 15.0f, 15.0f });
        mouse.moveTo ({ -10.0f, -10.0f });
        EXPECT_EQ (button.getToggleState(), state);
        EXPECT_TRUE (isNear (pathColour(), colour, 3)) << pathColour().toDisplayString (true);
        EXPECT_TRUE (noOutline());
    }
}

TEST_F (ButtonTest, TextOnlyButtonDrawsItsTextAndNothingElse)
{
    vlib::TextOnlyButton button;
    button.setButtonText ("CALMOR");
    button.setSize (120, 30);
    // A background colour that the text does not use, so that any background painted by the button
    // would be found by isRed.
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::red);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);

    const auto isRed = [] (juce::Colour c) { return c.getAlpha() > 0 && c.getRed() > 200 && c.getGreen() < 80; };

    for (const auto& [highlighted, down] : { std::pair (false, false), std::pair (true, false), std::pair (true, true) })
    {
        const auto image = paintButtonState (button, highlighted, down);
        EXPECT_EQ (countPixels (image, image.getBounds(), isRed), 0) << "no background";
        EXPECT_EQ (image.getPixelAt (60, 0).getAlpha(), 0) << "no outline";
        // An empty image would pass the two checks above, so some nearly opaque text pixels are
        // required too.
        EXPECT_GT (countPixels (image, image.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 200; }), 20);
    }
}

TEST_F (ButtonTest, PictureOfButtonsInEachState)
{
    vlib::OnOffPathButton power;
    vlib::PathButton square ({});
    square.setPath (squarePath);
    vlib::TextOnlyButton textOnly;
    textOnly.setButtonText ("TEXT");
    juce::TextButton text ("Text");

    juce::Button* buttons[] = { &power, &square, &textOnly, &text };
    // In the same order as buttons. Each size must fit a cell of 48 after the left offset of 2;
    // the widest, 44, ends at 46.
    const juce::Point<int> sizes[] = { { 40, 40 }, { 40, 40 }, { 44, 20 }, { 44, 20 } };

    // clang-format off
    const struct
    {
        bool enabled, toggled, highlighted, down;
    } states[] = { { true, false, false, false }, { true, false, true, false }, { true, false, true, true },
                   { true, true, false, false }, { true, true, true, false }, { false, false, false, false } };
    // clang-format on

    constexpr int cell = 48, scale = 3;
    juce::Image picture (juce::Image::RGB, cell * scale * (int) std::size (states), cell * scale * (int) std::size (buttons), true);
    juce::Graphics g (picture);
    g.fillAll (vlib::Palette::windowBackground);

    for (size_t row = 0; row < std::size (buttons); ++row)
    {
        auto& button = *buttons[row];
        button.setSize (sizes[row].x, sizes[row].y);

        for (size_t column = 0; column < std::size (states); ++column)
        {
            const auto& s = states[column];
            // The same button is reused along its row, so every column sets both flags anew and
            // paints before the next one changes them.
            button.setEnabled (s.enabled);
            button.setToggleState (s.toggled, juce::dontSendNotification);
            // Centres the button vertically in its cell and then scales the position. The third
            // button, 20 high, gets an offset of 14 in its cell, so its top is at (96 + 14) * 3 =
            // 330.
            g.drawImageAt (paintButtonState (button, s.highlighted, s.down, (float) scale),
                           ((int) column * cell + 2) * scale, ((int) row * cell + (cell - sizes[row].y) / 2) * scale);
        }
    }

    // Columns: idle, hovered, pressed, on, on and hovered, disabled.
    EXPECT_TRUE (savePicture (picture, "buttons.png").existsAsFile());

    // Repeats the placement used for drawing above; the two must change together, or the counts
    // would look at the wrong pixels.
    const auto cellOf = [&] (size_t row, size_t column) {
        return juce::Rectangle<int> (((int) column * cell + 2) * scale, ((int) row * cell + (cell - sizes[row].y) / 2) * scale,
                                     sizes[row].x * scale, sizes[row].y * scale);
    };
    const auto count = [&] (size_t row, size_t column, std::function<bool (juce::Colour)> predicate) {
        return countPixels (picture, cellOf (row, column), predicate);
    };
    // The inner lambda copies the colour because it is used after the outer call has returned.
    const auto near = [] (juce::Colour colour) { return [colour] (juce::Colour c) { return isNear (c, colour, 8); }; };
    const auto drawn = [] (juce::Colour c) { return ! isNear (c, vlib::Palette::windowBackground, 8); };
    // Compares channels instead of matching one exact green, so blended edges count, while greys,
    // whose red and green are equal, do not.
    const auto greenish = [] (juce::Colour c) { return c.getGreen() > c.getRed() + 60; };
    // The values index states, so their order has to follow that array.
    enum
    {
        idle,
        hovered,
        pressed,
        on,
        onAndHovered,
        disabled
    };

    // The power switch: green while off, rose while on, thicker when pressed, dimmed when disabled.
    EXPECT_GT (count (0, idle, near (vlib::Palette::green)), 100);
    EXPECT_EQ (count (0, idle, near (vlib::Palette::rose)), 0);
    EXPECT_GT (count (0, on, near (vlib::Palette::rose)), 100);
    EXPECT_EQ (count (0, on, near (vlib::Palette::green)), 0);
    // Whole-number arithmetic for more than 10% extra: with 500 drawn pixels when idle, pressed
    // needs at least 551.
    EXPECT_GT (count (0, pressed, drawn), count (0, idle, drawn) * 11 / 10);
    // Dimming moves the colour away from the full green by more than the tolerance of 8, while the
    // next check shows that the icon still stands out from the background.
    EXPECT_EQ (count (0, disabled, near (vlib::Palette::green)), 0);
    EXPECT_GT (count (0, disabled, drawn), 100);

    // The square path and the text button turn green when on; the text-only button
    // and the text button only differ in the text button's outline.
    for (const size_t row : { 1u, 2u, 3u })
    {
        EXPECT_EQ (count (row, idle, greenish), 0) << "row " << row;
        EXPECT_GT (count (row, on, greenish), 20) << "row " << row;
    }

    for (size_t column = idle; column <= disabled; ++column)
    {
        // A strip of 3 picture pixels, one pixel of the button before scaling. The text must not
        // reach it, so whatever is drawn there belongs to an outline.
        const auto leftEdge = [&] (size_t row) { return countPixels (picture, cellOf (row, column).removeFromLeft (scale), drawn); };
        EXPECT_EQ (leftEdge (2), 0) << "column " << column;
        EXPECT_GT (leftEdge (3), 0) << "column " << column;
    }
}

} // namespace
