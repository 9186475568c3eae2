#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vlib
{

/** A text button that draws its text and nothing else: no background, no outline. */
class TextOnlyButton : public juce::TextButton
{
public:
    TextOnlyButton();
    ~TextOnlyButton() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextOnlyButton)
};

} // namespace vlib
