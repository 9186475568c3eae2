/*
 * Gives the interface one shared style: a palette, an embedded typeface and custom drawing for
 * buttons, labels, combo boxes and sliders. getSharedInstance hands out the live instance, whose
 * constructor installs itself as the desktop's default. JUCE calls the drawing methods while
 * painting, and they look most colours up through findColour, so a colour set on a control wins
 * over the constructor's defaults. Parameter highlights use the same path: the editor sets a
 * colour on the control, and the button and slider drawing adds a frame when that colour is not
 * fully transparent.
 */
#include "vlib/gui/MyLookAndFeel.h"

#include "vlib/gui/MyColourIds.h"
#include "vlib/gui/Palette.h"

#include "CalmorData.h"

namespace vlib
{

namespace
{
juce::LookAndFeel_V4::ColourScheme makeColourScheme()
{
    // The colours are matched by position to the scheme's order: window, widget and menu
    // background, outline, default text, default fill, highlighted text, highlighted fill, menu
    // text. Swapping two of them still compiles but miscolours the interface.
    return { Palette::windowBackground,
             Palette::widgetBackground,
             Palette::white.darker (0.4f),
             Palette::outline,
             Palette::defaultText,
             Palette::defaultFill,
             Palette::white,
             Palette::defaultFill.darker (0.4f),
             juce::Colours::black };
}

bool hasVisibleAlpha (juce::Colour c)
{
    // A default-constructed juce::Colour has alpha 0, which is what the editor sets to switch a
    // highlight off. An alpha of 1 out of 255 already counts as visible.
    return c.getAlpha() != 0;
}
} // namespace

MyLookAndFeel::MyLookAndFeel()
    : juce::LookAndFeel_V4 (makeColourScheme())
{
    // This reaches beyond the plug-in's editor: components in the process that have no
    // look-and-feel of their own, or from a parent, now use this one.
    juce::Desktop::getInstance().setDefaultLookAndFeel (this);
    setDefaultSansSerifTypeface (loadEmbeddedFont().getTypefacePtr());

    const auto transparent = juce::Colours::transparentBlack;
    const auto buttonText = Palette::defaultText.darker (0.2f);
    const auto pressedOverlay = juce::Colours::black.withAlpha (0.1f);
    const auto hoverOverlay = juce::Colours::white.withAlpha (0.3f);

    // An ID needs an entry here before findColour may ask for it. Without one JUCE asserts and
    // returns opaque black, which would put a black frame on controls that are not highlighted.
    setColour (MyColourIds::controlHighlightColourId, transparent);
    setColour (juce::Slider::textBoxOutlineColourId, transparent);
    setColour (juce::Slider::rotarySliderFillColourId, Palette::defaultFill);
    setColour (juce::Slider::rotarySliderOutlineColourId, Palette::outline);
    setColour (juce::TextButton::buttonColourId, transparent);
    setColour (juce::TextButton::buttonOnColourId, transparent);
    setColour (juce::TextButton::textColourOffId, buttonText);
    setColour (juce::TextButton::textColourOnId, Palette::green);
    setColour (MyColourIds::Button::outlineOnColourId, Palette::green);
    setColour (MyColourIds::Button::outlineColourId, buttonText);
    setColour (MyColourIds::Button::textDownColourId, pressedOverlay);
    setColour (MyColourIds::Button::textOverColourId, hoverOverlay);
    // The pressed and hover colours are overlays, blended over the normal colour instead of
    // replacing it. Over a fully transparent outline the overlay itself becomes the colour, so a
    // button without an outline must clear these two IDs as well, as the settings button does.
    setColour (MyColourIds::Button::outlineDownColourId, pressedOverlay);
    setColour (MyColourIds::Button::outlineOverColourId, hoverOverlay);
    setColour (MyColourIds::Button::fillDownColourId, transparent);
    setColour (MyColourIds::Button::fillOverColourId, transparent);
    setColour (juce::ComboBox::backgroundColourId, transparent);
    setColour (MyColourIds::PathButton::buttonColourId, transparent);
    setColour (MyColourIds::PathButton::buttonOnColourId, transparent);
    setColour (MyColourIds::PathButton::pathColourOffId, buttonText);
    setColour (MyColourIds::PathButton::pathColourOnId, Palette::green);
    setColour (MyColourIds::LinearBarMeter::outlineColourId, transparent);
    setColour (MyColourIds::LinearBarMeter::backgroundColourId, Palette::widgetBackground);
    setColour (MyColourIds::LinearBarMeter::barColourId, Palette::green.darker (0.1f));
    setColour (MyColourIds::LinearBarMeter::barBelowColourId, Palette::rose.darker (0.1f));
}

MyLookAndFeel::~MyLookAndFeel()
{
    typeface = nullptr;
}

std::shared_ptr<MyLookAndFeel> MyLookAndFeel::getSharedInstance()
{
    static juce::SpinLock lock;
    // Weak, so that the editors own the instance between them: it goes with the last holder, and
    // the next call builds a new one.
    static std::weak_ptr<MyLookAndFeel> instance;

    // Held across construction, so two callers can never make two instances.
    const juce::SpinLock::ScopedLockType scopedLock (lock);

    // lock() either takes a share in the living instance or yields null once the last holder has
    // let go, so a dying instance is not handed out.
    if (auto existing = instance.lock())
        return existing;

    std::shared_ptr<MyLookAndFeel> created (new MyLookAndFeel());
    instance = created;
    return created;
}

juce::Font MyLookAndFeel::loadEmbeddedFont()
{
    // Each call makes a typeface from the embedded font data and replaces the member. Typefaces
    // are reference counted, so fonts still holding an earlier one keep it alive.
    typeface = juce::Typeface::createSystemTypefaceFor (CalmorData::DejaVuSans_ttf,
                                                        (size_t) CalmorData::DejaVuSans_ttfSize);
    return juce::Font (typeface);
}

juce::Typeface::Ptr MyLookAndFeel::getTypefaceForFont (const juce::Font&)
{
    // Whatever name or style is asked for, the plug-in draws one face.
    return loadEmbeddedFont().getTypefacePtr();
}

void MyLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                          bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto alphaFactor = button.isEnabled() ? 1.0f : 0.5f;
    // Focus shows as stronger saturation, 1.3 against 0.9. Passing true counts focus held by a
    // child component too. A grey or transparent fill looks the same either way, as it has no
    // saturation to scale.
    const auto saturationFactor = button.hasKeyboardFocus (true) ? 1.3f : 0.9f;

    auto fill = backgroundColour.withMultipliedSaturation (saturationFactor).withMultipliedAlpha (alphaFactor);
    auto outline = button.findColour (button.getToggleState() ? MyColourIds::Button::outlineOnColourId
                                                              : MyColourIds::Button::outlineColourId)
                       .withMultipliedAlpha (alphaFactor);

    // Pressed is tested before hovered because a button held down normally has the mouse over it
    // as well; the other order would hide the pressed look.
    if (shouldDrawButtonAsDown)
    {
        fill = fill.overlaidWith (button.findColour (MyColourIds::Button::fillDownColourId));
        outline = outline.overlaidWith (button.findColour (MyColourIds::Button::outlineDownColourId));
    }
    else if (shouldDrawButtonAsHighlighted)
    {
        fill = fill.overlaidWith (button.findColour (MyColourIds::Button::fillOverColourId));
        outline = outline.overlaidWith (button.findColour (MyColourIds::Button::outlineOverColourId));
    }

    const auto thickness = (shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted) ? 1.5f : 1.25f;
    // A stroke lies half on each side of its path, so the area shrinks by half the thickness. At
    // 1.5 the inset is 0.75 and the outer edge of the line meets the button's bounds without being
    // clipped.
    const auto area = button.getLocalBounds().toFloat().reduced (thickness * 0.5f);
    constexpr auto cornerSize = 4.0f;

    const auto flatOnLeft = button.isConnectedOnLeft();
    const auto flatOnRight = button.isConnectedOnRight();
    const auto flatOnTop = button.isConnectedOnTop();
    const auto flatOnBottom = button.isConnectedOnBottom();

    // A corner stays round only if neither edge meeting there is connected to a neighbour. A
    // button connected on its left gets two square left corners and two round right ones, so a row
    // of joined buttons reads as one strip.
    if (flatOnLeft || flatOnRight || flatOnTop || flatOnBottom)
    {
        juce::Path path;
        path.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                  cornerSize, cornerSize,
                                  ! (flatOnLeft || flatOnTop),
                                  ! (flatOnRight || flatOnTop),
                                  ! (flatOnLeft || flatOnBottom),
                                  ! (flatOnRight || flatOnBottom));
        g.setColour (fill);
        g.fillPath (path);
        g.setColour (outline);
        g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    else
    {
        g.setColour (fill);
        g.fillRoundedRectangle (area, cornerSize);
        g.setColour (outline);
        g.drawRoundedRectangle (area, cornerSize, thickness);
    }

    const auto highlight = button.findColour (MyColourIds::controlHighlightColourId);

    if (hasVisibleAlpha (highlight))
    {
        g.setColour (highlight);
        // The line is 2 pixels wide and centred 1 pixel inside the bounds, so it covers the
        // outermost 2 pixels. It is drawn last, over the normal outline.
        g.drawRoundedRectangle (button.getLocalBounds().toFloat().reduced (1.0f), cornerSize, 2.0f);
    }
}

juce::Font MyLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Gives 14.4 for a height of 24. The footer measures its texts through this same method, so
    // changing the factor moves its layout too, while drawButtonText stays in agreement with it.
    return juce::Font (0.6f * (float) buttonHeight);
}

void MyLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                    bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));

    auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                             : juce::TextButton::textColourOffId)
                      .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    if (shouldDrawButtonAsDown)
        colour = colour.overlaidWith (button.findColour (MyColourIds::Button::textDownColourId));
    else if (shouldDrawButtonAsHighlighted)
        colour = colour.overlaidWith (button.findColour (MyColourIds::Button::textOverColourId));

    g.setColour (colour);

    const auto w = button.getWidth();
    const auto h = button.getHeight();
    // For a button of 80 by 24, yIndent is min(4, 7) = 4 and cornerSize is 12, so each side indent
    // is 12 / 4 = 3 and the text gets 74 by 16 pixels. A connected side divides by 8 instead,
    // leaving an indent of 1.
    const auto yIndent = juce::jmin (4, juce::roundToInt (0.3f * (float) h));
    const auto cornerSize = juce::jmin (w, h) / 2;
    // At a height of 1 yIndent rounds to 0, so the divisor is held at 1 or more to avoid an
    // integer division by zero.
    const auto leftIndent = cornerSize / juce::jmax (1, button.isConnectedOnLeft() ? 2 * yIndent : yIndent);
    const auto rightIndent = cornerSize / juce::jmax (1, button.isConnectedOnRight() ? 2 * yIndent : yIndent);
    const auto textWidth = w - leftIndent - rightIndent;

    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), leftIndent, yIndent, textWidth, h - 2 * yIndent,
                          juce::Justification::centred, 2);
}

int MyLookAndFeel::getAlertWindowButtonHeight()
{
    return 30;
}

void MyLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                  int, int, int, int, juce::ComboBox& box)
{
    // Inside a property panel's choice row the box gets square corners; elsewhere they are rounded
    // by 3 pixels.
    const auto cornerSize = box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr ? 0.0f : 3.0f;
    const auto w = (float) width;
    const auto h = (float) height;

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, cornerSize);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (juce::Rectangle<float> (0.0f, 0.0f, w, h).reduced (0.5f), cornerSize, 1.0f);

    juce::Path arrow;
    // The arrow scales with the height alone and sits in the square at the right end. For a box of
    // 100 by 20 it spans x from 85 to 95, with its top at y 6.6 and its tip at 13.4.
    // positionComboBoxText keeps the text out of that square.
    arrow.addTriangle (w - 0.75f * h, 0.33f * h,
                       w - 0.25f * h, 0.33f * h,
                       w - 0.5f * h, 0.33f * h + 0.34f * h);
    // withAlpha replaces the alpha of the colour instead of scaling it, so an arrow colour set to
    // transparent would still show.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    g.fillPath (arrow);
}

juce::Font MyLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // The cap takes over from a height of about 18: a box 16 high gets 13.6, one 24 high gets 15
    // instead of 20.4.
    return juce::Font (juce::jmin (0.85f * (float) box.getHeight(), 15.0f));
}

void MyLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Taking the height off the width reserves the arrow's square: in a box of 100 by 20 the label
    // ends at x 81 and the arrow starts at 85.
    label.setBounds (1, 1, box.getWidth() - box.getHeight(), box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

void MyLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // While the label is edited its text editor shows the text, so drawing it here too would
    // double it. Both branches leave the outline's colour set for the shared call at the end.
    if (! label.isBeingEdited())
    {
        const auto alphaFactor = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = getLabelFont (label);

        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alphaFactor));
        g.setFont (font);

        const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        // The line limit is the number of whole lines that fit, but at least one: an area 40 high
        // with a font of 15 allows two. Text that is still too long is squeezed down to the
        // label's own minimum scale.
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alphaFactor));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRoundedRectangle (label.getLocalBounds().toFloat().reduced (0.25f), 4.0f, 0.5f);
}

void MyLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                      float sliderPos, float minSliderPos, float maxSliderPos,
                                      juce::Slider::SliderStyle style, juce::Slider& slider)
{
    using Style = juce::Slider::SliderStyle;

    const auto horizontal = slider.isHorizontal();
    const auto fx = (float) x;
    const auto fy = (float) y;
    const auto fw = (float) width;
    const auto fh = (float) height;
    const auto highlight = slider.findColour (MyColourIds::controlHighlightColourId);

    // Bar styles have no track or thumb, so they are finished here. y grows downwards, so a
    // vertical bar hangs from the value to the bottom: with y 0, height 100 and the value at 30 it
    // fills 30 to 100.
    if (style == Style::LinearBar || style == Style::LinearBarVertical)
    {
        const auto bar = horizontal ? juce::Rectangle<float> (fx, fy + 0.5f, sliderPos - fx, fh - 1.0f)
                                    : juce::Rectangle<float> (fx + 0.5f, sliderPos, fw - 1.0f, fy + fh - sliderPos);
        g.setColour (slider.findColour (juce::Slider::trackColourId));
        g.fillRect (bar);

        if (hasVisibleAlpha (highlight))
        {
            g.setColour (highlight);
            g.drawRect (bar.reduced (1.0f), 2.0f);
        }

        return;
    }

    const auto isTwoValue = style == Style::TwoValueHorizontal || style == Style::TwoValueVertical;
    const auto isThreeValue = style == Style::ThreeValueHorizontal || style == Style::ThreeValueVertical;

    const auto cross = horizontal ? fh : fw;
    // A quarter of the space across the slider, at most 6 pixels: 20 gives 5, and anything from 24
    // up gives 6.
    const auto trackWidth = juce::jmin (0.25f * cross, 6.0f);

    // The start is the minimum's end of the track: left when horizontal, bottom when vertical.
    const juce::Point<float> startPoint (horizontal ? fx : fx + 0.5f * fw,
                                         horizontal ? fy + 0.5f * fh : fy + fh);
    const juce::Point<float> endPoint (horizontal ? fx + fw : startPoint.x,
                                       horizontal ? startPoint.y : fy);

    juce::Point<float> minPoint, valuePoint;

    if (isTwoValue || isThreeValue)
    {
        minPoint = horizontal ? juce::Point<float> (minSliderPos, 0.5f * fh) : juce::Point<float> (0.5f * fw, minSliderPos);
        // The coloured track starts at the lower limit in both styles. With two values it runs to
        // the upper limit; with three it stops at the current value between them.
        const auto valuePos = isTwoValue ? maxSliderPos : sliderPos;
        valuePoint = horizontal ? juce::Point<float> (valuePos, 0.5f * fh) : juce::Point<float> (0.5f * fw, valuePos);
    }
    else
    {
        // A slider with a single value fills from the minimum's end, so minPoint coincides with
        // the start and the background has nothing to cover before it.
        minPoint = startPoint;
        valuePoint = horizontal ? juce::Point<float> (sliderPos, fy + 0.5f * fh)
                                : juce::Point<float> (fx + 0.5f * fw, sliderPos);
    }

    const juce::PathStrokeType trackStroke (trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // The background covers only what the value track leaves free.
    juce::Path backgroundTrack;
    backgroundTrack.startNewSubPath (startPoint);
    backgroundTrack.lineTo (minPoint);
    backgroundTrack.startNewSubPath (valuePoint);
    backgroundTrack.lineTo (endPoint);
    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.strokePath (backgroundTrack, trackStroke);

    juce::Path valueTrack;
    valueTrack.startNewSubPath (minPoint);
    valueTrack.lineTo (valuePoint);
    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.strokePath (valueTrack, trackStroke);

    // A two-value slider has no current value to mark and shows only the pointers drawn further
    // down.
    if (! isTwoValue)
    {
        // The result is a full diameter despite the method's name, so a result of 15 puts the edge
        // 7.5 pixels from the centre.
        const auto diameter = (float) getSliderThumbRadius (slider);
        const juce::Rectangle<float> thumb (valuePoint.x - 0.5f * diameter, valuePoint.y - 0.5f * diameter,
                                            diameter, diameter);

        {
            // The shadow darkens the track around the thumb and nothing outside it.
            const juce::Graphics::ScopedSaveState savedState (g);

            const auto tw = (int) trackWidth;
            const auto hw = (int) (trackWidth / 2.0f);
            // The layout's bounds are cut down to the track's strip. With bounds 30 high and a
            // track of 6, 12 pixels go from the top and the bottom, and 3 are added at each end to
            // take in the rounded caps.
            auto shadowArea = getSliderLayout (slider).sliderBounds;

            if (horizontal)
                shadowArea = shadowArea.reduced (0, (height - tw) / 2).expanded (hw, 0);
            else
                shadowArea = shadowArea.reduced ((width - tw) / 2, 0).expanded (0, hw);

            juce::Path clip;
            clip.addRoundedRectangle (shadowArea.toFloat(), trackWidth / 2.0f);
            // The clip holds only until savedState goes out of scope. The thumb is drawn after
            // that; under this clip it would be cut down to the track's strip.
            g.reduceClipRegion (clip);

            // The radius follows the track, 21 for a width of 6, and is held at 1 or more because
            // DropShadow asserts on a radius of zero.
            juce::DropShadow (juce::Colours::black, juce::jmax (1, (int) (trackWidth * 3.5f)), {})
                .drawForRectangle (g, thumb.toNearestInt());
        }

        g.setColour (slider.findColour (juce::Slider::thumbColourId));
        g.fillEllipse (thumb);

        if (hasVisibleAlpha (highlight))
        {
            g.setColour (highlight);
            g.drawEllipse (thumb.reduced (1.0f), 3.0f);
        }
    }

    if (isTwoValue || isThreeValue)
    {
        // trackWidth is at most a quarter of cross, so sr comes out equal to it. Both pointers are
        // two track widths across and therefore centred on their positions.
        const auto sr = juce::jmin (trackWidth, 0.4f * cross);
        const auto pointerColour = slider.findColour (juce::Slider::thumbColourId);

        if (horizontal)
        {
            // The direction counts quarter turns of a shape that points up. Here 2 points down
            // from above the track and 4 points up from below it, so both limits stay visible when
            // their positions coincide. jmax and jmin hold the pointers inside a slider that is
            // very thin.
            drawPointer (g, minSliderPos - sr, juce::jmax (0.0f, fy + 0.5f * fh - 2.0f * trackWidth),
                         2.0f * trackWidth, pointerColour, 2);
            drawPointer (g, maxSliderPos - trackWidth, juce::jmin (fy + fh - 2.0f * trackWidth, fy + 0.5f * fh),
                         2.0f * trackWidth, pointerColour, 4);
        }
        else
        {
            // The same arrangement turned sideways: 1 points right from the left of the track, 3
            // points left from its right.
            drawPointer (g, juce::jmax (0.0f, fx + 0.5f * fw - 2.0f * trackWidth), minSliderPos - trackWidth,
                         2.0f * trackWidth, pointerColour, 1);
            drawPointer (g, juce::jmin (fx + fw - 2.0f * trackWidth, fx + 0.5f * fw), maxSliderPos - sr,
                         2.0f * trackWidth, pointerColour, 3);
        }
    }
}

void MyLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                      float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                      juce::Slider& slider)
{
    // Leaves a margin of 4 pixels around the knob: 48 by 48 gives a radius of 20. Halving is done
    // in integers, so a smaller side of 7 gives 3 - 4 = -1, and nothing is drawn below 8 pixels.
    const auto radius = juce::jmin (width / 2, height / 2) - 4;

    if (radius < 0)
        return;

    const auto r = (float) radius;
    // Maps the proportion 0 to 1 linearly onto the arc, so 0.5 lies midway between the two end
    // angles. JUCE measures them clockwise from twelve o'clock.
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    const juce::Point<float> centre ((float) x + 0.5f * (float) width, (float) y + 0.5f * (float) height);
    const juce::Rectangle<float> circle (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);

    g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
    g.fillEllipse (circle);
    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    g.drawEllipse (circle, 1.0f);

    juce::Path pointer;
    // The pointer is built around the origin pointing to twelve o'clock, from 18 to 10 pixels out
    // at a radius of 20. It has to be rotated before it is moved to the centre; the other order
    // would swing it around the component's corner.
    pointer.startNewSubPath (0.0f, -0.9f * r);
    pointer.lineTo (0.0f, -0.5f * r);
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (centre));
    g.strokePath (pointer, juce::PathStrokeType (4.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));

    const auto highlight = slider.findColour (MyColourIds::controlHighlightColourId);

    if (hasVisibleAlpha (highlight))
    {
        g.setColour (highlight);
        g.drawEllipse (circle.reduced (1.0f), 2.0f);
    }
}

int MyLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    // Used as the thumb's diameter.
    const auto cross = slider.isHorizontal() ? slider.getHeight() : slider.getWidth();
    // Half the space across the slider, up to 18: a slider 30 high gets 15, one 60 high gets 18.
    return juce::jmin (18, (int) (0.5f * (float) cross));
}

juce::Label* MyLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    // Long values may be squeezed to half their width before they are shortened; drawLabel passes
    // this limit on when it draws the text.
    label->setMinimumHorizontalScale (0.5f);
    return label;
}

void MyLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool, bool)
{
    const auto fw = (float) w;
    const auto fh = (float) h;

    juce::Path triangle;
    // Fills the lower right half of the square. The corners lie one pixel past the bounds, so the
    // soft edges on the right and bottom are clipped away and only the diagonal shows.
    triangle.addTriangle (0.0f, fh + 1.0f, fw + 1.0f, 0.0f, fw + 1.0f, fh + 1.0f);
    g.setColour (Palette::defaultFill);
    g.fillPath (triangle);
}

} // namespace vlib
