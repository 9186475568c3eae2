#pragma once

#include "vlib/gui/MyColourIds.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vlib
{

/**
    A button that strokes a vector path, fitted inside it with a margin, in a colour that
    follows its toggle state, over the look-and-feel's button background.
*/
class PathButton : public juce::Button,
                   public MyColourIds::PathButton
{
public:
    explicit PathButton (const juce::String& buttonName);
    ~PathButton() override;

    /** Takes SVG path data. The path is fitted at the next resize, so set it before laying out. */
    void setPath (const char* svgPathData);

    void resized() override;
    void colourChanged() override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::Path path;
    juce::PathStrokeType strokeType { 1.25f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PathButton)
};

} // namespace vlib
