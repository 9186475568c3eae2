#pragma once

#include "vlib/gui/MyColourIds.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vlib
{

/**
    A passive bar between two values of a range: the value and a second value that the bar
    is drawn from, in one colour at or above the second value and another below it.
*/
class LinearBarMeter : public juce::Component,
                       public MyColourIds::LinearBarMeter
{
public:
    enum Orientation
    {
        vertical = 0,  // the bar grows upwards
        horizontal = 1 // the bar grows to the right
    };

    LinearBarMeter();
    ~LinearBarMeter() override;

    void setValue (float newValue);
    void setSecondValue (float newSecondValue);

    /** A new scale; the stored values are snapped and mapped onto it again. */
    void setRange (const juce::NormalisableRange<float>& newRange);

    void paint (juce::Graphics&) override;

    juce::NormalisableRange<float> range;
    int orientation = vertical;
    float value = 0.0f;
    float valueProportion = 0.0f;
    float secondValue = 0.0f;
    float secondValueProportion = 0.0f;
    float cornerRadius = 0.0f;

private:
    void mapValue (float newValue, float& storedValue, float& storedProportion) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinearBarMeter)
};

} // namespace vlib
