#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vlib
{

/** Groups the user's changes into undo steps and gives a window its undo and redo keys.

    Every 500 ms a new undo transaction begins unless a mouse button is down, so a drag
    stays one step however long it lasts and separate edits become separate steps.
    Command+Z undoes; command+Y and command+shift+Z redo.

    Each use of the undo manager holds the given lock: a host saving or restoring on its
    own thread records into, or clears, the same undo manager under it.
*/
class UndoManagerSetup : public juce::Timer,
                         public juce::KeyListener
{
public:
    UndoManagerSetup (juce::UndoManager* undoManagerToUse, juce::Component& targetWindow,
                      const juce::CriticalSection& lockForUndo);
    ~UndoManagerSetup() override;

    void timerCallback() override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    static constexpr int transactionIntervalMs = 500;

private:
    juce::UndoManager* undoManager;
    juce::Component& target;
    const juce::CriticalSection& lock;

    JUCE_DECLARE_NON_COPYABLE (UndoManagerSetup)
};

} // namespace vlib
