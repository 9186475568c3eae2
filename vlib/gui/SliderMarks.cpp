#include "vlib/gui/SliderMarks.h"

namespace vlib
{

namespace
{
bool isLinear (const juce::Slider& slider)
{
    return slider.isHorizontal() || slider.isVertical();
}
} // namespace

SliderMarks::SliderMarks() = default;

SliderMarks::~SliderMarks() = default;

void SliderMarks::setMarks (juce::Slider* sliderToFollow, std::vector<Mark> newMarks, bool placeOnRightSide,
                            juce::Justification newJustification, int newMarkHeight)
{
    slider = sliderToFollow;
    marks = std::move (newMarks);
    onRightSide = placeOnRightSide;
    justification = newJustification;
    markHeight = newMarkHeight;
    markBounds.resize (marks.size());
    resized();
    repaint();
}

void SliderMarks::resized()
{
    if (slider == nullptr || marks.empty())
        return;

    const auto width = getWidth();
    const auto half = width / 2;

    // On the right the box runs past the component's edge; what lies outside is clipped.
    const auto x = onRightSide ? half + 12 : 0;
    const auto boxWidth = onRightSide ? width : half - 12;

    for (size_t i = 0; i < marks.size(); ++i)
    {
        // Marks of a slider that is not linear all sit at the top.
        const auto position = isLinear (*slider) ? (int) slider->getPositionOfValue ((double) marks[i].value) : 0;
        markBounds[i] = { x, position - markHeight / 2, boxWidth, markHeight };
    }
}

void SliderMarks::paint (juce::Graphics& g)
{
    g.setFont ((float) markHeight);

    for (size_t i = 0; i < marks.size() && i < markBounds.size(); ++i)
    {
        g.setColour (marks[i].colour);
        g.drawText (marks[i].text, markBounds[i], justification, false);
    }
}

} // namespace vlib
