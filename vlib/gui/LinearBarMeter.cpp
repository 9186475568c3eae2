/*
 * Keeps two readings, each as a snapped value and as its proportion of the range, and fills the
 * stretch between them. The setters do the mapping and request a repaint, so painting only scales
 * stored proportions to the current size. Replace the range through setRange(), as assigning the
 * field alone leaves the proportions on the old scale.
 */
#include "vlib/gui/LinearBarMeter.h"

namespace vlib
{

LinearBarMeter::LinearBarMeter() = default;

LinearBarMeter::~LinearBarMeter() = default;

void LinearBarMeter::mapValue (float newValue, float& storedValue, float& storedProportion) const
{
    storedValue = range.snapToLegalValue (newValue);
    storedProportion = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (storedValue));
}

void LinearBarMeter::setValue (float newValue)
{
    mapValue (newValue, value, valueProportion);
    repaint();
}

void LinearBarMeter::setSecondValue (float newSecondValue)
{
    mapValue (newSecondValue, secondValue, secondValueProportion);
    repaint();
}

void LinearBarMeter::setRange (const juce::NormalisableRange<float>& newRange)
{
    range = newRange;
    // Snapping overwrites the stored value: with plain ranges, 8 becomes 5 under 0 to 5 and stays
    // 5 when 0 to 10 returns.
    setValue (value);
    setSecondValue (secondValue);
    repaint();
}

void LinearBarMeter::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const juce::Rectangle<float> bounds (width, height);

    // Sorted, so the bar has no negative length when the value lies below the second one.
    const auto lo = juce::jmin (valueProportion, secondValueProportion);
    const auto hi = juce::jmax (valueProportion, secondValueProportion);

    auto bar = bounds;

    if (orientation == vertical)
    {
        // At height 100 with proportions 0.25 and 0.75, 25 go from the bottom and 25 from the top,
        // leaving the middle 50.
        bar.removeFromBottom (juce::jmin (height, lo * height));
        bar.removeFromTop (juce::jmin (bar.getHeight(), height - height * hi));
    }
    else if (orientation == horizontal)
    {
        bar.removeFromLeft (juce::jmin (width, lo * width));
        bar.removeFromRight (juce::jmin (bar.getWidth(), width - width * hi));
    }

    g.setColour (findColour (backgroundColourId));
    g.fillRoundedRectangle (bounds, cornerRadius);

    // Compared on the snapped values, not the proportions.
    g.setColour (findColour (value >= secondValue ? barColourId : barBelowColourId));
    g.fillRoundedRectangle (bar, cornerRadius);

    g.setColour (findColour (outlineColourId));
    g.drawRoundedRectangle (bounds, cornerRadius, 1.0f);
}

} // namespace vlib
