/*
 * Works out pixel positions ahead of painting, so that paint only draws stored geometry. New marks
 * or a resize recompute it; a change to the reference slider alone does not, so its owner must
 * then call updateMarks. Marks and geometry pair up by index.
 */
#include "plugin/editor/SixSlidersMarks.h"

SixSlidersMarks::SixSlidersMarks() = default;

SixSlidersMarks::~SixSlidersMarks() = default;

void SixSlidersMarks::setMarks (juce::Slider* referenceSliderToUse, std::vector<Mark> newMarks)
{
    referenceSlider = referenceSliderToUse;
    marks = std::move (newMarks);
    // Sized first, because updateMarks writes one entry per mark.
    geometry.resize (marks.size());
    updateMarks();
    repaint();
}

void SixSlidersMarks::updateMarks()
{
    if (referenceSlider == nullptr || marks.empty())
        return;

    const auto width = getWidth();
    const auto column = width / 6;
    const auto textWidth = (column - 24) / 2;
    const auto linear = referenceSlider->isHorizontal() || referenceSlider->isVertical();

    for (size_t i = 0; i < marks.size(); ++i)
    {
        auto& mark = geometry[i];
        mark.ticks.clear();

        const auto y = linear ? (int) referenceSlider->getPositionOfValue ((double) marks[i].value) : 0;

        // One tick in each gap between neighbouring tracks, 12 pixels clear of each track's centre.
        for (int k = 0; k < 5; ++k)
        {
            // At width 600 a column is 100, so the first tick runs from 62 to 138, between track
            // centres 50 and 150. Columns of 24 pixels or less give empty ticks, which are
            // skipped.
            const juce::Rectangle<int> tick (width / 12 + 12 + k * column, y, column - 24, 1);

            if (! tick.isEmpty())
                mark.ticks.add (tick);
        }

        mark.textBox = { 0, y - 5, textWidth, 11 };
    }
}

void SixSlidersMarks::resized()
{
    updateMarks();
}

void SixSlidersMarks::paint (juce::Graphics& g)
{
    g.setFont (11.0f);

    for (size_t i = 0; i < marks.size() && i < geometry.size(); ++i)
    {
        g.setColour (marks[i].colour);
        g.fillRectList (geometry[i].ticks);
        g.drawText (marks[i].text, geometry[i].textBox.toFloat(), juce::Justification::centredRight, false);
    }
}
