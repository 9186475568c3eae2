/*
 * Sets up a vertical bar slider and paints its box. Each paint picks one of two states from the
 * alpha of the highlight colour, blanking or restoring the component's own outline colour as it
 * goes, so painting also changes state that the next paint reads.
 */
#include "vlib/gui/TextBoxSlider.h"

#include "vlib/gui/MyColourIds.h"
#include "vlib/gui/Palette.h"

namespace vlib
{

TextBoxSlider::TextBoxSlider()
    : savedOutlineColour (Palette::defaultText)
{
    setSliderStyle (LinearBarVertical);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    setColour (textBoxOutlineColourId, savedOutlineColour);
    setColour (trackColourId, juce::Colours::transparentBlack);
    setColour (backgroundColourId, juce::Colours::black);
    setSliderSnapsToMousePosition (false);
    setMouseDragSensitivity (450);
}

TextBoxSlider::~TextBoxSlider() = default;

void TextBoxSlider::mouseUp (const juce::MouseEvent& e)
{
    // Read first, because the base mouseUp switches unbounded movement off.
    const auto wasUnbounded = e.source.isUnboundedMouseMovementEnabled();

    parkPointerBeforeRestore();
    juce::Slider::mouseUp (e);
    ownDragDisabled = false;

    // The framework would show the pointer over the value; here it comes back where it was pressed.
    if (wasUnbounded)
        juce::Desktop::setMousePosition (e.getMouseDownScreenPosition());

    // An alt-click must not leave the text editor that the click opened.
    if (e.mods.isAltDown())
        hideTextBox (true);
}

void TextBoxSlider::paint (juce::Graphics& g)
{
    constexpr auto cornerSize = 4.0f;

    g.setColour (findColour (backgroundColourId));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerSize);

    const auto highlight = findColour (MyColourIds::controlHighlightColourId);

    if (highlight.getAlpha() == 0)
    {
        if (findColour (textBoxOutlineColourId) != savedOutlineColour)
            setColour (textBoxOutlineColourId, savedOutlineColour);

        return;
    }

    // After one highlighted paint the outline is transparent; saving that on the next paint would
    // lose the colour to restore.
    if (const auto current = findColour (textBoxOutlineColourId); current.getAlpha() != 0)
        savedOutlineColour = current;

    // Alpha 0 keeps the slider's own outline from showing along with the highlight.
    setColour (textBoxOutlineColourId, highlight.withAlpha (0.0f));
    g.setColour (highlight);
    // The 2 pixel stroke is centred on its path, so an inset of 1 keeps it inside the bounds.
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), cornerSize, 2.0f);
}

} // namespace vlib
