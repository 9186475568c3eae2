/*
 * Parses an icon path, scales it in place whenever the button is resized, and strokes it over the
 * background drawn by the look-and-feel. Toggle state picks the base colours; disabled, hover and
 * press states then adjust the stroke.
 */
#include "vlib/gui/PathButton.h"

namespace vlib
{

PathButton::PathButton (const juce::String& buttonName)
    : juce::Button (buttonName)
{
}

PathButton::~PathButton() = default;

void PathButton::setPath (const char* svgPathData)
{
    path = juce::Drawable::parseSVGPath (svgPathData);
}

void PathButton::resized()
{
    // The margin is 30% of the shorter side, at least the stroke thickness and at most 6: a 12
    // pixel side gives 3.6, a 40 pixel side gives 6.
    auto margin = 0.3f * (float) juce::jmin (getWidth(), getHeight());
    margin = juce::jmin (juce::jmax (margin, strokeType.getStrokeThickness()), 6.0f);
    const auto box = getLocalBounds().toFloat().reduced (margin);

    // Refitting an already fitted path gives the same result as fitting the original.
    if (! box.isEmpty() && ! path.getBounds().isEmpty())
        path.applyTransform (path.getTransformToScaleToFit (box, true, juce::Justification::centred));
}

void PathButton::colourChanged()
{
    repaint();
}

void PathButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto on = getToggleState();

    getLookAndFeel().drawButtonBackground (g, *this, findColour (on ? buttonOnColourId : buttonColourId),
                                           shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    auto colour = findColour (on ? pathColourOnId : pathColourOffId);

    // Halves the colour's own alpha instead of setting a fixed one, so 204 becomes 102.
    if (! isEnabled())
        colour = colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (colour.getAlpha() * 0.5f)));

    // A copy, so the thickening below does not build up from one paint to the next.
    auto stroke = strokeType;

    if (shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted)
    {
        colour = colour.overlaidWith (findColour (shouldDrawButtonAsDown ? MyColourIds::Button::textDownColourId
                                                                         : MyColourIds::Button::textOverColourId));
        stroke.setStrokeThickness (stroke.getStrokeThickness() * 1.2f);
    }

    g.setColour (colour);
    g.strokePath (path, stroke);
}

} // namespace vlib
