/*
 * Replaces the slider's own pointer tracking with a summed, rescaled and clamped offset. A press
 * works out how far the drag may travel each way from the current value, each move adds its scaled
 * step to the running sum, and the base class then receives an event placed at the press position
 * plus that sum. A right button or an alt press sets a flag that mutes later moves until release
 * clears it.
 */
#include "vlib/gui/MySlider.h"

namespace vlib
{

namespace
{
bool hasRightButton (const juce::MouseEvent& e)
{
    return e.mods.isRightButtonDown() || juce::ModifierKeys::currentModifiers.isRightButtonDown();
}

bool isVerticalLinear (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearVertical || style == juce::Slider::LinearBarVertical
        || style == juce::Slider::TwoValueVertical || style == juce::Slider::ThreeValueVertical;
}
} // namespace

MySlider::MySlider()
{
    // Always the framework's absolute drag, fed by the virtual pointer.
    setVelocityBasedMode (false);
    // The final false keeps modifier keys from switching to velocity mode, since here they select
    // the fine drag.
    setVelocityModeParameters (1.0, 1, 0.0, false);
    setPopupMenuEnabled (false);
}

MySlider::~MySlider() = default;

void MySlider::mouseDown (const juce::MouseEvent& e)
{
    if (hasRightButton (e))
    {
        ownDragDisabled = true;
        return;
    }

    juce::Slider::mouseDown (e);

    // Alt-click is the framework's reset gesture; no drag follows it.
    if (e.mods.isAltDown())
    {
        ownDragDisabled = true;
        return;
    }

    lastDragOffset = {};
    dragAccumulator = {};

    const auto style = getSliderStyle();
    double length = 0.0;

    if (isRotary() || ! getSliderSnapsToMousePosition())
        length = (double) getMouseDragSensitivity();
    else if (isVerticalLinear (style))
        length = (double) (getPositionOfValue (getMinimum()) - getPositionOfValue (getMaximum()));
    else if (style != IncDecButtons)
        length = (double) getPositionOfValue (getMaximum());

    length += 1.0;

    // Read after the base press, which may already have moved the value. With a length of 251 and
    // the value a quarter of the way up, the limits are -62.75 and 188.25.
    const auto proportion = valueToProportionOfLength (getValue());
    dragLimitLow = -proportion * length;
    dragLimitHigh = juce::jmax (dragLimitLow + length, dragLimitLow);

    e.source.enableUnboundedMouseMovement (true);
}

void MySlider::mouseDrag (const juce::MouseEvent& e)
{
    if (ownDragDisabled)
        return;

    if (hasRightButton (e))
    {
        ownDragDisabled = true;
        return;
    }

    const auto offset = e.getOffsetFromDragStart().toDouble();
    auto delta = offset - lastDragOffset;
    // Keeps the unscaled offset, so a modifier affects only the movement made while it is held: 10
    // pixels without and 10 with give 10 + 2 = 12.
    lastDragOffset = offset;

    if (e.mods.isAnyModifierKeyDown())
        delta *= fineDragFactor;

    dragAccumulator += delta;

    // The excluded style adds both axes into one value, so neither axis alone tells how far an end
    // is.
    if (getSliderStyle() != RotaryHorizontalVerticalDrag)
    {
        const auto limit = [this] (double v) { return v < dragLimitLow ? dragLimitLow : juce::jmin (dragLimitHigh, v); };

        // Screen y grows downwards while upward movement raises the value.
        dragAccumulator.x = limit (dragAccumulator.x);
        dragAccumulator.y = -limit (-dragAccumulator.y);
    }

    juce::Slider::mouseDrag (e.withNewPosition (e.mouseDownPosition + dragAccumulator.toFloat()));
}

void MySlider::mouseUp (const juce::MouseEvent& e)
{
    // Must come before the base call, which restores the pointer, and before the flag it reads is
    // cleared.
    parkPointerBeforeRestore();
    juce::Slider::mouseUp (e);
    ownDragDisabled = false;
}

void MySlider::modifierKeysChanged (const juce::ModifierKeys&)
{
    // The framework would end the hidden-pointer mode here; fine mode must come and go mid-drag.
}

void MySlider::parkPointerBeforeRestore() const
{
#if JUCE_MAC
    if (! ownDragDisabled)
        juce::Desktop::setMousePosition ({ 0, 0 });
#endif
}

} // namespace vlib
