#pragma once

#include "vlib/gui/MySlider.h"

namespace vlib
{

/**
    A slider that shows only its value text in a rounded box and is dragged up and down,
    450 pixels for the whole range. While the host highlights it, its outline is drawn in
    the highlight colour and its own outline colour waits to be restored.
*/
class TextBoxSlider : public MySlider
{
public:
    TextBoxSlider();
    ~TextBoxSlider() override;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    juce::Colour savedOutlineColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextBoxSlider)
};

} // namespace vlib
