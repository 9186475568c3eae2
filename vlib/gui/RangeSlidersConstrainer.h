#pragma once

#include "vlib/gui/MultiplicativeRangeConstrainer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vlib
{

/**
    Listens to the two sliders of a low and a high value and keeps them apart by its rule,
    correcting only the slider that moved, then runs `onChange`.

    Both sliders must outlive the constrainer.
*/
template <typename Rule>
class RangeSlidersConstrainer : private juce::Slider::Listener
{
public:
    RangeSlidersConstrainer() = default;

    ~RangeSlidersConstrainer() override
    {
        detach();
    }

    /** Binds the two sliders and sets them, keeping the high value at least `ratio` times the
        low one; both end constrained and `onChange` runs twice.
    */
    void setSliders (juce::Slider& low, juce::Slider& high, double lowValue, double highValue, double ratio)
    {
        detach();

        lowSlider = &low;
        highSlider = &high;
        lowSlider->addListener (this);
        highSlider->addListener (this);

        lowSlider->setValue (lowValue, juce::dontSendNotification);
        highSlider->setValue (highValue, juce::dontSendNotification);

        rule = Rule (lowValue, highValue, ratio, 1.0 / ratio);

        sliderValueChanged (lowSlider);
        sliderValueChanged (highSlider);
    }

    const Rule& getRule() const noexcept { return rule; }

    std::function<void()> onChange;

private:
    void sliderValueChanged (juce::Slider* slider) override
    {
        if (slider == lowSlider)
            lowSlider->setValue (rule.constrainLow (lowSlider->getValue()), juce::dontSendNotification);
        else if (slider == highSlider)
            highSlider->setValue (rule.constrainHigh (highSlider->getValue()), juce::dontSendNotification);

        if (onChange)
            onChange();
    }

    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}

    void detach()
    {
        if (lowSlider != nullptr)
            lowSlider->removeListener (this);

        if (highSlider != nullptr)
            highSlider->removeListener (this);
    }

    Rule rule;
    juce::Slider* lowSlider = nullptr;
    juce::Slider* highSlider = nullptr;

    JUCE_DECLARE_NON_COPYABLE (RangeSlidersConstrainer)
};

} // namespace vlib
