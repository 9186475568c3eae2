#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/**
    The decibel scale of the six range sliders: one component over all six slider columns
    that draws each mark's number at its left edge and short ticks in the gaps between
    neighbouring tracks. Every mark's height comes from one reference slider, which must
    share this component's top edge.
*/
class SixSlidersMarks : public juce::Component
{
public:
    struct Mark
    {
        float value;
        juce::String text;
        juce::Colour colour;
    };

    struct MarkGeometry
    {
        juce::RectangleList<int> ticks;
        juce::Rectangle<int> textBox;
    };

    SixSlidersMarks();
    ~SixSlidersMarks() override;

    void setMarks (juce::Slider* referenceSliderToUse, std::vector<Mark> newMarks);

    /** Recomputes the geometry; call again whenever the reference slider's layout changes. */
    void updateMarks();

    void resized() override;
    void paint (juce::Graphics&) override;

    const std::vector<MarkGeometry>& getGeometry() const noexcept { return geometry; }

private:
    juce::Slider* referenceSlider = nullptr;
    std::vector<Mark> marks;
    std::vector<MarkGeometry> geometry;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SixSlidersMarks)
};
