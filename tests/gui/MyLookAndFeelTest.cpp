/*
 * Checks the shared look-and-feel in three ways: its lifetime as a counted object, the colours,
 * fonts and sizes it reports, and the pixels it paints. Some painting tests call a draw method
 * directly on an image, which lets them choose states such as hovered or pressed; others paint a
 * whole control through paintToImage. The controls under test get transparent colours except for
 * the part being measured, so a hit in the image can be traced to that part. Pixel helpers then
 * either count solid pixels or add up partial coverage to measure widths and areas. Tests in the
 * fixture keep one reference to the look-and-feel, while the sharing test must run without one.
 */
#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"
#include "vlib/gui/MyColourIds.h"
#include "vlib/gui/MyLookAndFeel.h"
#include "vlib/gui/Palette.h"

#include "CalmorData.h"

using namespace gui_testing;

namespace
{

class MyLookAndFeelTest : public ::testing::Test
{
protected:
    // Keeps the object installed as the desktop default, so controls created in a test find their
    // colours and draw methods here without being given a look-and-feel.
    std::shared_ptr<vlib::MyLookAndFeel> lookAndFeel = vlib::MyLookAndFeel::getSharedInstance();
};

//==============================================================================
TEST (MyLookAndFeelSharing, OneObjectForAllHoldersAndANewOneAfterTheLast)
{
    // Watches the object without keeping it alive. The test stands outside the fixture because the
    // fixture's own reference would stop the count from reaching zero.
    std::weak_ptr<vlib::MyLookAndFeel> firstInstance;

    {
        auto firstEditor = vlib::MyLookAndFeel::getSharedInstance();
        auto secondEditor = vlib::MyLookAndFeel::getSharedInstance();
        firstInstance = firstEditor;

        EXPECT_EQ (firstEditor.get(), secondEditor.get());
        EXPECT_EQ (&juce::Desktop::getInstance().getDefaultLookAndFeel(), firstEditor.get());

        // Leaves secondEditor as the remaining holder until the end of the block.
        firstEditor.reset();
        EXPECT_FALSE (firstInstance.expired()) << "closing one editor must leave the other's look-and-feel";
        // The pointer returned here is a temporary that is gone after this statement, so it does
        // not prolong the object's life past the block.
        EXPECT_EQ (vlib::MyLookAndFeel::getSharedInstance().get(), secondEditor.get());
    }

    EXPECT_TRUE (firstInstance.expired()) << "the last holder's release destroys the object";
    // Casting the address of the default gives null when it belongs to another class, which also
    // shows that no dangling pointer to the destroyed object is still installed.
    EXPECT_EQ (dynamic_cast<vlib::MyLookAndFeel*> (&juce::Desktop::getInstance().getDefaultLookAndFeel()), nullptr)
        << "the framework falls back to its own default";

    auto reopened = vlib::MyLookAndFeel::getSharedInstance();
    // A weak pointer to a destroyed object stays expired, so this proves a new object was made.
    // Comparing addresses would not, as the allocator may hand out the same one again.
    EXPECT_TRUE (firstInstance.expired());
    EXPECT_EQ (&juce::Desktop::getInstance().getDefaultLookAndFeel(), reopened.get());
}

//==============================================================================
TEST_F (MyLookAndFeelTest, InstallsTheLibraryColourDefaults)
{
    namespace Ids = vlib::MyColourIds;

    const struct
    {
        int id;
        // Alpha comes first: 0xccd4d4d4 is a light grey at 204 / 255 = 0.8 opacity, and 0x00000000
        // leaves that part undrawn.
        juce::uint32 argb;
    } cases[] = {
        { Ids::controlHighlightColourId, 0x00000000 },
        { juce::Slider::textBoxOutlineColourId, 0x00000000 },
        { juce::Slider::rotarySliderFillColourId, 0xffcfcfcf },
        { juce::Slider::rotarySliderOutlineColourId, 0xff6e6e6e },
        { juce::TextButton::buttonColourId, 0x00000000 },
        { juce::TextButton::buttonOnColourId, 0x00000000 },
        { juce::TextButton::textColourOffId, 0xccd4d4d4 },
        { juce::TextButton::textColourOnId, 0xff79e58d },
        { Ids::Button::outlineOnColourId, 0xff79e58d },
        { Ids::Button::outlineColourId, 0xccd4d4d4 },
        { Ids::Button::textDownColourId, 0x1a000000 },
        { Ids::Button::textOverColourId, 0x4cffffff },
        { Ids::Button::outlineDownColourId, 0x1a000000 },
        { Ids::Button::outlineOverColourId, 0x4cffffff },
        { Ids::Button::fillDownColourId, 0x00000000 },
        { Ids::Button::fillOverColourId, 0x00000000 },
        { juce::ComboBox::backgroundColourId, 0x00000000 },
        { Ids::PathButton::buttonColourId, 0x00000000 },
        { Ids::PathButton::buttonOnColourId, 0x00000000 },
        { Ids::PathButton::pathColourOffId, 0xccd4d4d4 },
        { Ids::PathButton::pathColourOnId, 0xff79e58d },
        { Ids::LinearBarMeter::outlineColourId, 0x00000000 },
        { Ids::LinearBarMeter::backgroundColourId, 0xff242424 },
        { Ids::LinearBarMeter::barColourId, 0xff6dd080 },
        { Ids::LinearBarMeter::barBelowColourId, 0xffd06d7f },
    };

    for (const auto& c : cases)
    {
        // findColour returns a fallback colour for an id that was never set, so registration is
        // checked first; the ASSERT ends the test at the first missing id.
        ASSERT_TRUE (lookAndFeel->isColourSpecified (c.id)) << juce::String::toHexString (c.id);
        EXPECT_EQ (lookAndFeel->findColour (c.id).getARGB(), c.argb) << juce::String::toHexString (c.id);
    }

    // A component without colours of its own sees the same defaults.
    juce::TextButton button;
    EXPECT_EQ (button.findColour (Ids::Button::outlineColourId).getARGB(), 0xccd4d4d4u);
}

TEST_F (MyLookAndFeelTest, UsesTheDarkColourScheme)
{
    using UI = juce::LookAndFeel_V4::ColourScheme;

    // LookAndFeel_V4 fills its stock colour ids from the scheme, so these entries also reach
    // widgets whose ids are not set one by one.
    const struct
    {
        UI::UIColour colour;
        juce::uint32 argb;
    } cases[] = {
        { UI::windowBackground, 0xff111111 },
        { UI::widgetBackground, 0xff242424 },
        { UI::menuBackground, 0xffb6b6b6 },
        { UI::outline, 0xff6e6e6e },
        { UI::defaultText, 0xccffffff },
        { UI::defaultFill, 0xffcfcfcf },
        { UI::highlightedText, 0xffffffff },
        { UI::highlightedFill, 0xff939393 },
        { UI::menuText, 0xff000000 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (lookAndFeel->getCurrentColourScheme().getUIColour (c.colour).getARGB(), c.argb) << (int) c.colour;
}

TEST (Palette, GreysAreWhiteOverTheWindowBackground)
{
    const struct
    {
        juce::Colour colour;
        float opacity;
    } cases[] = {
        { vlib::Palette::widgetBackground, 0.08f },
        { vlib::Palette::lighterBackground, 0.12f },
        { vlib::Palette::defaultFill, 0.8f },
    };

    // Ties the solid greys to the window background, so changing that one alone fails here. For
    // 0.08 over 0x11: 17 + 0.08 * (255 - 17) is about 36, which is 0x24. The comparison is exact,
    // so the rounding of overlaidWith counts too.
    for (const auto& c : cases)
        EXPECT_EQ (vlib::Palette::windowBackground.overlaidWith (juce::Colours::white.withAlpha (c.opacity)).getARGB(),
                   c.colour.getARGB());
}

//==============================================================================
juce::Image renderText (const juce::Font& font, const juce::String& text)
{
    // Cleared to transparent and of a fixed size, so that two renderings differ only through the
    // font. The text starts at x = 2 with its baseline on row 30.
    juce::Image image (juce::Image::ARGB, 260, 40, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawSingleLineText (text, 2, 30);
    return image;
}

// Walks over the first image's bounds, so both images need the same size, as two results of
// renderText have. Stops at the first pixel that differs.
bool sameImages (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

TEST_F (MyLookAndFeelTest, EveryFontRendersInTheEmbeddedFace)
{
    const auto embedded = juce::Typeface::createSystemTypefaceFor (CalmorData::DejaVuSans_ttf,
                                                                   (size_t) CalmorData::DejaVuSans_ttfSize);
    ASSERT_NE (embedded, nullptr);
    EXPECT_EQ (embedded->getName(), "DejaVu Sans");
    EXPECT_EQ (embedded->getStyle(), "Book");

    const auto text = juce::String ("Calmor Qg -12 dB");
    // Built from the typeface object itself, so the reference does not depend on how the
    // look-and-feel resolves a font name.
    const auto reference = renderText (juce::Font (embedded).withHeight (24.0f), text);

    // Covers the ways a font can be asked for: the default face, the generic serif and monospaced
    // names, named families with styles, and a name that does not exist. The style flags must not
    // lead to another face either.
    const juce::Font requests[] = {
        juce::Font (24.0f),
        juce::Font (juce::Font::getDefaultSerifFontName(), 24.0f, juce::Font::plain),
        juce::Font (juce::Font::getDefaultMonospacedFontName(), 24.0f, juce::Font::plain),
        juce::Font ("DejaVu Serif", 24.0f, juce::Font::bold),
        juce::Font ("DejaVu Sans Mono", 24.0f, juce::Font::italic),
        juce::Font ("Liberation Sans", "Bold Italic", 24.0f),
        juce::Font ("No Such Face", 24.0f, juce::Font::bold | juce::Font::italic),
    };

    for (const auto& font : requests)
    {
        SCOPED_TRACE ((font.getTypefaceName() + " " + font.getTypefaceStyle()).toStdString());
        ASSERT_NE (font.getTypefacePtr(), nullptr);
        EXPECT_EQ (font.getTypefacePtr()->getName(), "DejaVu Sans");
        EXPECT_EQ (font.getTypefacePtr()->getStyle(), "Book");
        // The names above identify the typeface; comparing pixels also covers what is really
        // drawn, such as size and slant.
        EXPECT_TRUE (sameImages (renderText (font, text), reference));

        // A monospaced face would give both strings one width.
        EXPECT_GT (font.getStringWidthFloat ("MMMM"), 1.5f * font.getStringWidthFloat ("iiii"));
    }
}

//==============================================================================
// Button backgrounds painted straight through the look-and-feel, over a transparent image,
// so the outline's coverage of the edge pixels shows its thickness.
struct ButtonLook
{
    juce::Colour edge;  // left edge pixel, mid-height
    int innerEdgeAlpha; // the pixel beside it: 0.25 covered at 1.25 px, 0.5 at 1.5 px
    juce::Colour centre;
};

// Hands the hover and pressed states in as arguments, so no mouse events are needed. The enabled
// and toggle states are still read from the button.
ButtonLook paintButtonBackground (vlib::MyLookAndFeel& lookAndFeel, juce::Button& button, juce::Colour fill,
                                  bool highlighted, bool down)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    {
        juce::Graphics g (image);
        lookAndFeel.drawButtonBackground (g, button, fill, highlighted, down);
    }

    // Half-way down, the left edge is straight; nearer the corners, rounding would reduce the
    // coverage.
    const auto midY = button.getHeight() / 2;

    // Pixel 0 is fully covered by the outline and gives its colour. Pixel 1 is covered in part, so
    // with an opaque outline its alpha shows the thickness: 0.25 * 255 is about 64. The middle
    // shows the fill alone.
    return { image.getPixelAt (0, midY), image.getPixelAt (1, midY).getAlpha(), image.getPixelAt (button.getWidth() / 2, midY) };
}

TEST_F (MyLookAndFeelTest, ButtonBackgroundLaysOverlaysOverFillAndOutline)
{
    using Ids = vlib::MyColourIds::Button;

    // The outline is measured on a button without fill overlays, the fill on one with them.
    juce::TextButton outlined, filled;

    // The outline settings are equal on both buttons; the two half-transparent overlays use
    // different hues, so the result tells which state was applied.
    for (auto* button : { &outlined, &filled })
    {
        button->setSize (60, 24);
        button->setColour (Ids::outlineColourId, juce::Colours::white);
        button->setColour (Ids::outlineDownColourId, juce::Colour (0x80ff0000));
        button->setColour (Ids::outlineOverColourId, juce::Colour (0x8000ff00));
    }

    // Set on this button alone: on the other, a fill overlay would also cover pixel 1 and raise
    // the alpha that stands for the outline's thickness.
    filled.setColour (Ids::fillDownColourId, juce::Colour (0x800000ff));
    filled.setColour (Ids::fillOverColourId, juce::Colour (0x80ffff00));

    const auto grey = juce::Colour (0xff404040); // no saturation, so the focus factor leaves it alone
    const auto white = juce::Colours::white;

    // Pressed wins over hovered, so the two pressed rows expect the same result. Hover lays half
    // yellow over the grey 0x40: red and green rise from 64 to about 160 and blue falls to about
    // 32. Disabling halves the alpha of outline and fill, which also takes the inner edge from 64
    // to 32.
    const struct
    {
        const char* name;
        bool highlighted, down, enabled;
        juce::Colour edge;
        int innerEdgeAlpha;
        juce::Colour centre;
    } cases[] = {
        { "idle", false, false, true, white, 64, grey },
        { "hovered", true, false, true, white.overlaidWith (juce::Colour (0x8000ff00)), 128,
          grey.overlaidWith (juce::Colour (0x80ffff00)) },
        { "pressed", false, true, true, white.overlaidWith (juce::Colour (0x80ff0000)), 128,
          grey.overlaidWith (juce::Colour (0x800000ff)) },
        { "pressed and hovered", true, true, true, white.overlaidWith (juce::Colour (0x80ff0000)), 128,
          grey.overlaidWith (juce::Colour (0x800000ff)) },
        { "disabled", false, false, false, white.withAlpha (0.5f), 32, grey.withAlpha (0.5f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        outlined.setEnabled (c.enabled);
        filled.setEnabled (c.enabled);
        // The transparent fill leaves the outline as the one thing painted on this button.
        const auto outline = paintButtonBackground (*lookAndFeel, outlined, juce::Colours::transparentBlack, c.highlighted, c.down);
        const auto fill = paintButtonBackground (*lookAndFeel, filled, grey, c.highlighted, c.down);

        EXPECT_TRUE (isNear (outline.edge, c.edge, 2)) << outline.edge.toDisplayString (true) << " / " << c.edge.toDisplayString (true);
        // A tolerance of 12 absorbs antialiasing differences and still keeps 32, 64 and 128 apart.
        EXPECT_NEAR (outline.innerEdgeAlpha, c.innerEdgeAlpha, 12);
        EXPECT_TRUE (isNear (fill.centre, c.centre, 2)) << fill.centre.toDisplayString (true);
    }
}

TEST_F (MyLookAndFeelTest, ToggledButtonUsesTheOnOutline)
{
    juce::TextButton button;
    button.setSize (60, 24);
    button.setToggleState (true, juce::dontSendNotification);

    const auto look = paintButtonBackground (*lookAndFeel, button, juce::Colours::transparentBlack, false, false);
    // The expected green is the default on-outline; an untoggled button would show the half-light
    // grey of the off-outline instead.
    EXPECT_TRUE (isNear (look.edge, vlib::Palette::green, 2)) << look.edge.toDisplayString (true);
}

TEST_F (MyLookAndFeelTest, DisabledButtonTextHasHalfAlpha)
{
    juce::TextButton button ("Text");
    button.setSize (80, 30);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);

    // Takes the highest alpha in the picture, because glyph edges are antialiased and just the
    // pixels inside a stroke reach the text's full alpha.
    const auto brightestAlpha = [&] {
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (image);
        lookAndFeel->drawButtonText (g, button, false, false);
        int alpha = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                alpha = juce::jmax (alpha, (int) image.getPixelAt (x, y).getAlpha());

        return alpha;
    };

    // Measured while enabled as a baseline: a full 255 shows that some stroke covers a whole
    // pixel, so the 128 that follows comes from the disabled state and not from thin glyphs.
    EXPECT_EQ (brightestAlpha(), 255);
    button.setEnabled (false);
    EXPECT_NEAR (brightestAlpha(), 128, 1);
}

//==============================================================================
TEST_F (MyLookAndFeelTest, ControlHighlightFrameOnlyForNonZeroAlpha)
{
    // Every other colour is transparent, so only a highlight can leave a mark.
    const auto none = juce::Colours::transparentBlack;

    juce::TextButton button;
    button.setSize (60, 24);
    // The button's own fill colours are already transparent by default, so the outline is the last
    // thing to switch off.
    button.setColour (vlib::MyColourIds::Button::outlineColourId, none);

    juce::Slider linear (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    linear.setSize (40, 120);
    linear.setColour (juce::Slider::thumbColourId, none);
    linear.setColour (juce::Slider::trackColourId, none);
    linear.setColour (juce::Slider::backgroundColourId, none);

    juce::Slider rotary (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    rotary.setSize (60, 60);
    rotary.setColour (juce::Slider::rotarySliderFillColourId, none);
    rotary.setColour (juce::Slider::rotarySliderOutlineColourId, none);

    juce::Slider bar (juce::Slider::LinearBarVertical, juce::Slider::NoTextBox);
    bar.setSize (30, 100);
    bar.setValue (0.5);
    bar.setColour (juce::Slider::trackColourId, none);

    // The linear slider's thumb shadow is always drawn, on its track: watch the ring beside it.
    const struct
    {
        juce::Component* control;
        // For the linear slider this is columns 0 to 15 of 40, which end short of the 6-pixel
        // track in columns 17 to 22 and so miss the shadow.
        juce::Rectangle<int> watched;
    } controls[] = { { &button, button.getLocalBounds() },
                     { &linear, { 0, 0, 16, 120 } },
                     { &rotary, rotary.getLocalBounds() },
                     { &bar, bar.getLocalBounds() } };

    const auto anythingIn = [] (const juce::Image& image, juce::Rectangle<int> area) {
        return countPixels (image, area, [] (juce::Colour c) { return c.getAlpha() > 0; }) > 0;
    };

    for (const auto& [control, watched] : controls)
    {
        SCOPED_TRACE (typeid (*control).name());
        // Without a highlight the area has to be empty, or the later check for a mark would pass
        // for the wrong reason.
        ASSERT_FALSE (anythingIn (paintToImage (*control), watched));

        // Red with zero alpha: the colour value is not zero, so the decision to draw has to rest
        // on the alpha.
        control->setColour (vlib::MyColourIds::controlHighlightColourId, juce::Colour (0x00ff0000));
        EXPECT_FALSE (anythingIn (paintToImage (*control), watched)) << "a transparent highlight draws nothing";

        // 1 of 255 is the smallest alpha above zero, so this and the previous colour sit on either
        // side of the limit.
        control->setColour (vlib::MyColourIds::controlHighlightColourId, juce::Colour (0x01ffffff));
        EXPECT_TRUE (anythingIn (paintToImage (*control), watched)) << "the faintest highlight is still drawn";

        control->removeColour (vlib::MyColourIds::controlHighlightColourId);
    }
}

//==============================================================================
TEST_F (MyLookAndFeelTest, RotarySliderTooSmallForItsCircleDrawsNothing)
{
    const auto visiblePixels = [] (int size) {
        juce::Slider rotary (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
        rotary.setSize (size, size);
        const auto image = paintToImage (rotary);
        return countPixels (image, image.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 0; });
    };

    // Sizes 7 and 9 bracket the limit; what happens at exactly 8 is left open.
    EXPECT_EQ (visiblePixels (7), 0);
    EXPECT_GT (visiblePixels (9), 0);
}

// A vertical slider whose only opaque colours are the ones under test.
struct VerticalSlider
{
    // The default value of 0 puts the thumb at the bottom, which leaves the track above it in the
    // background colour for measuring.
    explicit VerticalSlider (int width, double value = 0.0)
    {
        slider.setSize (width, 200);
        slider.setRange (0.0, 1.0);
        slider.setValue (value, juce::dontSendNotification);
        // A transparent thumb still casts its dark shadow, so the tests look for a hue and not for
        // any painted pixel.
        slider.setColour (juce::Slider::thumbColourId, juce::Colours::transparentBlack);
        slider.setColour (juce::Slider::trackColourId, juce::Colours::transparentBlack);
        slider.setColour (juce::Slider::backgroundColourId, juce::Colours::transparentBlack);
    }

    juce::Slider slider { juce::Slider::LinearVertical, juce::Slider::NoTextBox };
};

// Antialiased edges count by their coverage, so odd sizes measure true.
float coverage (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& hue)
{
    // Adds up alpha as the covered share of each matching pixel. A 5-pixel track centred in 20
    // pixels runs from 7.5 to 12.5: two half pixels and four whole ones give 5.
    float sum = 0.0f;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto c = image.getPixelAt (x, y); hue (c))
                sum += c.getFloatAlpha();

    return sum;
}

// Accepts any alpha above zero, because getPixelAt returns the colour with alpha divided out: a
// faintly covered edge pixel still reads as full red. The limits on the other channels keep out
// shadow and blends.
bool isRedHue (juce::Colour c) { return c.getAlpha() > 0 && c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60; }
bool isBlueHue (juce::Colour c) { return c.getAlpha() > 0 && c.getBlue() > 200 && c.getRed() < 60 && c.getGreen() < 60; }

// For counting whole pixels: those covered by half or less are left out, and the looser channel
// limits allow some darkening by the shadow.
bool isReddish (juce::Colour c) { return c.getAlpha() > 128 && c.getRed() > 128 && c.getGreen() < 100 && c.getBlue() < 100; }
bool isBluish (juce::Colour c) { return c.getAlpha() > 128 && c.getBlue() > 128 && c.getRed() < 100 && c.getGreen() < 100; }

TEST_F (MyLookAndFeelTest, ThumbDiameterIsHalfTheCrossSizeUpTo18)
{
    const struct
    {
        // Half the width with a limit of 18: 30 gives 15, while 40 would give 20 and is held at
        // 18.
        int width, diameter;
    } cases[] = { { 40, 18 }, { 30, 15 }, { 60, 18 }, { 20, 10 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        VerticalSlider s (c.width, 0.5);
        s.slider.setColour (juce::Slider::thumbColourId, juce::Colours::red);

        // The value returned here is the full diameter that gets painted, for example 15 for a
        // slider 30 pixels wide.
        EXPECT_EQ (lookAndFeel->getSliderThumbRadius (s.slider), c.diameter);

        const auto image = paintToImage (s.slider);

        // The diameter of a disc of the thumb's painted area, and the thumb's height.
        const auto area = coverage (image, image.getBounds(), isRedHue);
        // Solves area = pi * d * d / 4 for d: a thumb of 18 covers about 254.5 pixels. Working
        // from the area averages out the antialiased rim, which allows a tolerance as tight as
        // 0.3.
        EXPECT_NEAR (std::sqrt (4.0f * area / juce::MathConstants<float>::pi), (float) c.diameter, 0.3f);
        // The extent holds the first and last row, both included, hence the + 1.
        EXPECT_NEAR (extentInColumn (image, c.width / 2, isReddish).getLength() + 1, c.diameter, 1);
    }
}

TEST_F (MyLookAndFeelTest, TrackIsAQuarterOfTheCrossSizeUpToSix)
{
    const struct
    {
        // A quarter of the width with a limit of 6, reached at 24; at 40 a quarter would already
        // be 10.
        int width, trackWidth;
    } cases[] = { { 16, 4 }, { 20, 5 }, { 24, 6 }, { 40, 6 }, { 72, 6 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        VerticalSlider s (c.width);
        s.slider.setColour (juce::Slider::backgroundColourId, juce::Colours::blue);

        const auto image = paintToImage (s.slider);
        // The area is one pixel high, so its summed coverage is the track's width. Row 40 is far
        // above the thumb, which rests at the bottom.
        EXPECT_NEAR (coverage (image, { 0, 40, c.width, 1 }, isBlueHue), (float) c.trackWidth, 0.1f);
    }
}

TEST_F (MyLookAndFeelTest, BackgroundTrackOnlyAboveTheValue)
{
    VerticalSlider s (40, 0.5);
    s.slider.setColour (juce::Slider::backgroundColourId, juce::Colours::blue);
    s.slider.setColour (juce::Slider::trackColourId, juce::Colours::red);

    const auto image = paintToImage (s.slider);
    const auto valueY = juce::roundToInt (s.slider.getPositionOfValue (0.5));
    // A strip across the full width, one pixel high, that is moved to the row to be counted.
    const auto column = juce::Rectangle<int> (0, 0, 40, 1);

    // Far enough from the thumb that its shadow does not darken the track.
    const auto above = column.withY (valueY - 60);
    const auto below = column.withY (valueY + 60);

    // Whole pixels can be counted here, because a 6-pixel track centred in 40 starts and ends on
    // pixel borders.
    EXPECT_EQ (countPixels (image, above, isBluish), 6);
    EXPECT_EQ (countPixels (image, above, isReddish), 0);
    EXPECT_EQ (countPixels (image, below, isReddish), 6);
    EXPECT_EQ (countPixels (image, below, isBluish), 0);
}

TEST_F (MyLookAndFeelTest, ThumbShadowStaysInsideTheTrack)
{
    VerticalSlider s (40, 0.5);
    s.slider.setColour (juce::Slider::thumbColourId, juce::Colours::red);

    const auto image = paintToImage (s.slider);
    const auto valueY = juce::roundToInt (s.slider.getPositionOfValue (0.5));
    // Dark pixels count as shadow, while the red thumb does not. The thumb is 18 high and its top
    // lies 9 above valueY, so the four rows from valueY - 14 stay clear of it.
    const auto isShadow = [] (juce::Colour c) { return c.getAlpha() > 0 && c.getRed() < 40; };

    // Beside the thumb but outside the 6-pixel track there is no shadow; above it on the track there is.
    EXPECT_EQ (countPixels (image, { 0, valueY - 14, 16, 4 }, isShadow), 0);
    EXPECT_GT (countPixels (image, { 17, valueY - 14, 6, 4 }, isShadow), 0);
}

//==============================================================================
TEST_F (MyLookAndFeelTest, FontsAndFixedSizes)
{
    juce::TextButton button;
    EXPECT_FLOAT_EQ (lookAndFeel->getTextButtonFont (button, 50).getHeight(), 30.0f);

    juce::ComboBox box;
    box.setSize (100, 10);
    EXPECT_FLOAT_EQ (lookAndFeel->getComboBoxFont (box).getHeight(), 8.5f);
    box.setSize (100, 30);
    // 0.85 of the height gives 8.5 at 10 pixels, but 30 pixels would give 25.5, so the larger box
    // meets the limit of 15.
    EXPECT_FLOAT_EQ (lookAndFeel->getComboBoxFont (box).getHeight(), 15.0f);

    EXPECT_EQ (lookAndFeel->getAlertWindowButtonHeight(), 30);

    juce::Slider slider;
    // createSliderTextBox returns a new label that the caller owns; no slider takes it over here,
    // so the unique_ptr deletes it.
    std::unique_ptr<juce::Label> textBox (lookAndFeel->createSliderTextBox (slider));
    // Long values may be squeezed to half their width before the text is cut short.
    EXPECT_FLOAT_EQ (textBox->getMinimumHorizontalScale(), 0.5f);
}

TEST_F (MyLookAndFeelTest, ComboBoxCornersAreSquareOnlyInAChoiceProperty)
{
    // A fully opaque background shows the corner: rounded corners leave the corner pixel uncovered.
    const auto cornerAlpha = [this] (juce::ComboBox& box) {
        box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::blue);
        juce::Image image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
        juce::Graphics g (image);
        // Called directly with an empty button rectangle, so the corner pixel depends on the box's
        // background and outline alone.
        lookAndFeel->drawComboBox (g, box.getWidth(), box.getHeight(), false, 0, 0, 0, 0, box);
        return (int) image.getPixelAt (0, 0).getAlpha();
    };

    juce::ComboBox standalone;
    standalone.setSize (120, 24);
    EXPECT_LT (cornerAlpha (standalone), 200);

    juce::ChoicePropertyComponent property (juce::Value(), "Choice", { "A", "B" }, { 1, 2 });
    juce::ComboBox* propertyBox = nullptr;

    // Looks for the box among the children by type. Each failed cast overwrites the pointer with
    // null, so it ends as null when there is no combo box and the ASSERT then stops the test
    // before it is used.
    for (auto* child : property.getChildren())
        if ((propertyBox = dynamic_cast<juce::ComboBox*> (child)) != nullptr)
            break;

    ASSERT_NE (propertyBox, nullptr);
    // The same size as the standalone box, so the property component around it is the difference
    // that squares the corners.
    propertyBox->setSize (120, 24);
    EXPECT_EQ (cornerAlpha (*propertyBox), 255);
}

TEST_F (MyLookAndFeelTest, LabelBeingEditedDrawsOutlineAndNoText)
{
    juce::Component parent;
    parent.setSize (200, 40);
    juce::Label label ({}, "Some text");
    parent.addAndMakeVisible (label);
    label.setBounds (0, 0, 200, 40);
    // Text and outline take separate channels, so red pixels stand for text and blue ones for the
    // outline.
    label.setColour (juce::Label::textColourId, juce::Colours::red);
    label.setColour (juce::Label::outlineColourId, juce::Colours::blue.withAlpha (0.5f));

    // Calls drawLabel alone, so the editor, a child component of the label, never appears in the
    // image and cannot be mistaken for the label's text.
    const auto drawn = [&] {
        juce::Image image (juce::Image::ARGB, 200, 40, true);
        juce::Graphics g (image);
        lookAndFeel->drawLabel (g, label);
        return image;
    };

    const auto idle = drawn();
    // Proves that the text is visible when idle; otherwise its absence during editing would say
    // nothing.
    EXPECT_GT (countPixels (idle, idle.getBounds(), isReddish), 0);

    label.showEditor();
    ASSERT_TRUE (label.isBeingEdited());
    const auto editing = drawn();
    // Any trace of red counts, a stricter test than isReddish, so even faint glyph edges would be
    // noticed.
    EXPECT_EQ (countPixels (editing, editing.getBounds(), [] (juce::Colour c) { return c.getRed() > 0; }), 0);
    EXPECT_GT (countPixels (editing, editing.getBounds(), [] (juce::Colour c) { return c.getBlue() > 0; }), 0);
    // Closes the editor and discards its contents before the label and its parent go out of scope.
    label.hideEditor (true);
}

} // namespace
