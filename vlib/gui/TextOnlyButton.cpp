/*
 * Paints a button through the look and feel's text drawing alone, with two of its outline colours
 * set to transparent.
 */
#include "vlib/gui/TextOnlyButton.h"

#include "vlib/gui/MyColourIds.h"

namespace vlib
{

TextOnlyButton::TextOnlyButton()
    : juce::TextButton (juce::String())
{
    setColour (MyColourIds::Button::outlineDownColourId, juce::Colours::transparentBlack);
    setColour (MyColourIds::Button::outlineOverColourId, juce::Colours::transparentBlack);
}

TextOnlyButton::~TextOnlyButton() = default;

void TextOnlyButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Leaves out the background drawing that juce::TextButton does before its text.
    getLookAndFeel().drawButtonText (g, *this, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

} // namespace vlib
