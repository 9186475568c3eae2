#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vlib
{

/**
    Scale labels beside a slider, each at the height where the slider shows its value, in
    the left or the right half of this component. Lay it out over the same vertical span as
    the slider.
*/
class SliderMarks : public juce::Component
{
public:
    struct Mark
    {
        float value;
        juce::String text;
        juce::Colour colour;
    };

    SliderMarks();
    ~SliderMarks() override;

    void setMarks (juce::Slider* sliderToFollow, std::vector<Mark> newMarks, bool placeOnRightSide,
                   juce::Justification newJustification, int newMarkHeight);

    void paint (juce::Graphics&) override;
    void resized() override;

    const std::vector<juce::Rectangle<int>>& getMarkBounds() const noexcept { return markBounds; }

private:
    juce::Slider* slider = nullptr;
    bool onRightSide = false;
    juce::Justification justification = juce::Justification::centredRight;
    int markHeight = 11;
    std::vector<Mark> marks;
    std::vector<juce::Rectangle<int>> markBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderMarks)
};

} // namespace vlib
