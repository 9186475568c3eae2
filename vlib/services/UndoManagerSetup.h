#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vlib
{

/** Groups the user's changes into undo steps and gives a window its undo and redo keys.

    Every 500 ms a new undo transaction begins unless a mouse button is down, so a drag
    stays one step however long it lasts and separate edits become separate steps.
    Command+Z undoes; command+Y and command+shift+Z redo.
*/
class UndoManagerSetup : public juce::Timer,
                         public juce::KeyListener
{
public:
    UndoManagerSetup (juce::UndoManager* undoManagerToUse, juce::Component& targetWindow);
    ~UndoManagerSetup() override;

    void timerCallback() override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    static constexpr int transactionIntervalMs = 500;

private:
    juce::UndoManager* undoManager;
    juce::Component& target;

    JUCE_DECLARE_NON_COPYABLE (UndoManagerSetup)
};

} // namespace vlib
