#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vlib
{

/**
    A slider with a drag of its own: the pointer is hidden and unbounded while the button is
    down, its movement is summed in whole pixels into a virtual pointer held inside the
    slider's range, any modifier key slows it to a fifth, and the right button does nothing.

    Holding the virtual pointer inside the range means a drag far past an end turns back at
    once when the direction reverses.
*/
class MySlider : public juce::Slider
{
public:
    MySlider();
    ~MySlider() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override;

protected:
    /** Moves the pointer out of the way before the framework puts it back, where the platform needs it. */
    void parkPointerBeforeRestore() const;

    // True while the current gesture gets no drag of its own (right button, or alt at mouse-down).
    bool ownDragDisabled = false;

private:
    juce::Point<double> lastDragOffset;
    juce::Point<double> dragAccumulator;
    double dragLimitLow = 0.0;
    double dragLimitHigh = 0.0;
    double fineDragFactor = 0.2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MySlider)
};

} // namespace vlib
