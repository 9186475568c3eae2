#pragma once

#include "vlib/gui/LinearBarMeter.h"
#include "vlib/gui/MySlider.h"

#include <array>

namespace vlib
{

/**
    A slider with N bar meters laid over its track, so one control sets a value and shows
    live readings on the same scale. The meters lie behind the slider, which draws only its
    thumb on a transparent track and receives every mouse event.
*/
template <size_t N>
class LinearMultiMeterSlider : public juce::Component
{
public:
    static_assert (N > 0, "a meter slider needs at least one meter");

    LinearMultiMeterSlider()
    {
        slider.setColour (juce::Slider::backgroundColourId, juce::Colours::transparentBlack);
        slider.setColour (juce::Slider::trackColourId, juce::Colours::transparentBlack);
        addAndMakeVisible (slider);

        for (auto& meter : meters)
        {
            meter.setColour (LinearBarMeter::outlineColourId, juce::Colours::transparentBlack);
            meter.cornerRadius = 3.0f;
            meter.repaint();
            addAndMakeVisible (meter);
            meter.toBack();
            meter.setAccessible (false);
        }

        // Only the backmost meter paints the background, once, behind every bar.
        for (size_t i = 0; i + 1 < N; ++i)
            meters[i].setColour (LinearBarMeter::backgroundColourId, juce::Colours::transparentBlack);
    }

    ~LinearMultiMeterSlider() override = default;

    /** Gives the meters the slider's scale; call once the slider's range is final. */
    void updateMeterRanges()
    {
        const auto vertical = isVertical (slider.getSliderStyle());

        for (auto& meter : meters)
        {
            // The slider's interval and mapping functions are left out, so readings are not rounded to it.
            const juce::NormalisableRange<float> meterRange ((float) slider.getMinimum(), (float) slider.getMaximum(), 0.0f,
                                                             (float) slider.getSkewFactor(), slider.isSymmetricSkew());
            meter.setRange (meterRange);
            meter.setSecondValue ((float) slider.getMinimum());
            meter.orientation = vertical ? LinearBarMeter::vertical : LinearBarMeter::horizontal;
            meter.repaint();
        }
    }

    void resized() override
    {
        slider.setBounds (getLocalBounds());
        const auto sliderBounds = getLookAndFeel().getSliderLayout (slider).sliderBounds;
        auto area = sliderBounds;

        if (slider.isHorizontal())
        {
            const auto thickness = juce::jmin (sliderBounds.getHeight() / 4, 6);
            const auto half = (sliderBounds.getHeight() - thickness) / 2;
            area.removeFromTop (half);
            area.removeFromBottom (half);
            area = area.expanded (thickness / 2, 0);
        }
        else
        {
            const auto thickness = juce::jmin (sliderBounds.getWidth() / 4, 6);
            const auto half = (sliderBounds.getWidth() - thickness) / 2;
            area.removeFromLeft (half);
            area.removeFromRight (half);
            area = area.expanded (0, thickness / 2);
        }

        for (auto& meter : meters)
            meter.setBounds (area);
    }

    MySlider slider;
    std::array<LinearBarMeter, N> meters;

private:
    static bool isVertical (juce::Slider::SliderStyle style)
    {
        return style == juce::Slider::LinearVertical || style == juce::Slider::LinearBarVertical
            || style == juce::Slider::TwoValueVertical || style == juce::Slider::ThreeValueVertical;
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinearMultiMeterSlider)
};

} // namespace vlib
