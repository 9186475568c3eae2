/*
 * A timer marks where undo steps end, and a key listener on the window walks back and forth
 * through them.
 */
#include "vlib/services/UndoManagerSetup.h"

namespace vlib
{

UndoManagerSetup::UndoManagerSetup (juce::UndoManager* undoManagerToUse, juce::Component& targetWindow,
                                    const juce::CriticalSection& lockForUndo)
    : undoManager (undoManagerToUse),
      target (targetWindow),
      lock (lockForUndo)
{
    target.addKeyListener (this);

    // The window opens on a step of its own.
    timerCallback();
    startTimer (transactionIntervalMs);
}

UndoManagerSetup::~UndoManagerSetup()
{
    // The window may outlive this object; it must not call it afterwards.
    target.removeKeyListener (this);
}

void UndoManagerSetup::timerCallback()
{
    // Skipped ticks leave the step open: in a drag from 0 to 1200 ms the ticks at 500 and 1000 do
    // nothing, and the one at 1500 closes it.
    if (juce::ModifierKeys::getCurrentModifiers().isAnyMouseButtonDown())
        return;

    const juce::ScopedLock sl (lock);
    // This only makes the next recorded action open a new step, so idle ticks add no empty ones.
    undoManager->beginNewTransaction();
}

bool UndoManagerSetup::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto code = key.getKeyCode();
    if (code < 0 || code >= 256)
        return false;

    const auto letter = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code);
    // The flags are compared for equality, so a held mouse button must not count, while
    // command+alt+Z matches nothing and is passed on.
    const auto modifiers = key.getModifiers().withoutMouseButtons().getRawFlags();

    constexpr auto command = juce::ModifierKeys::commandModifier;
    constexpr auto commandShift = juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier;

    if (letter == 'Z' && modifiers == command)
    {
        const juce::ScopedLock sl (lock);
        undoManager->undo();
        // The key counts as used even when there was nothing to undo.
        return true;
    }

    if ((letter == 'Y' && modifiers == command) || (letter == 'Z' && modifiers == commandShift))
    {
        const juce::ScopedLock sl (lock);
        undoManager->redo();
        return true;
    }

    return false;
}

} // namespace vlib
