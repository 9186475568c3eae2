#include <gtest/gtest.h>

#include "vlib/services/UndoManagerSetup.h"

namespace
{

// Three values set in three undo steps, the last one undone: both undo and redo have
// something to do, and each leaves its own value behind.
struct UndoHistory
{
    UndoHistory()
    {
        for (int value = 1; value <= 2; ++value)
        {
            undoManager.beginNewTransaction();
            tree.setProperty ("value", value, &undoManager);
        }

        undoManager.undo();
    }

    int value() const { return tree["value"]; }

    juce::UndoManager undoManager;
    juce::ValueTree tree { "Probe" };
};

constexpr auto command = juce::ModifierKeys::commandModifier;
constexpr auto shift = juce::ModifierKeys::shiftModifier;
constexpr auto alt = juce::ModifierKeys::altModifier;

// Nothing else uses these undo managers.
const juce::CriticalSection noOtherUser;

} // namespace

TEST (UndoKeys, ListedKeysUndoOrRedoAndAreReportedUsed)
{
    enum Effect
    {
        none = 1,
        undo = 0,
        redo = 2
    };

    struct Case
    {
        int keyCode;
        int modifiers;
        bool used;
        Effect effect;
    };

    const Case cases[] = {
        { 'z', command, true, undo },
        { 'Z', command, true, undo },
        { 'y', command, true, redo },
        { 'Y', command, true, redo },
        { 'z', command | shift, true, redo },
        { 'Z', command | shift, true, redo },
        { 'z', command | alt, false, none },
        { 'y', command | shift, false, none },
        { 'y', command | alt, false, none },
        { 'z', command | shift | alt, false, none },
        { 'z', 0, false, none },
        { 'z', shift, false, none },
        { 'x', command, false, none },
        { 'Z' + 256, command, false, none },
        { 'z' | 0x10000, command, false, none },
        { juce::KeyPress::F1Key, command, false, none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::KeyPress (c.keyCode, juce::ModifierKeys (c.modifiers), 0).getTextDescription()
                      + " (code " + juce::String (c.keyCode) + ")");
        UndoHistory history;
        juce::Component window;
        vlib::UndoManagerSetup setup (&history.undoManager, window, noOtherUser);

        const juce::KeyPress key (c.keyCode, juce::ModifierKeys (c.modifiers), 0);
        EXPECT_EQ (setup.keyPressed (key, &window), c.used);
        EXPECT_EQ (history.value(), (int) c.effect);
    }
}

TEST (UndoKeys, ListedKeysAreUsedEvenWithNothingToUndoOrRedo)
{
    juce::UndoManager empty;
    juce::Component window;
    vlib::UndoManagerSetup setup (&empty, window, noOtherUser);

    EXPECT_TRUE (setup.keyPressed (juce::KeyPress ('z', command, 0), &window));
    EXPECT_TRUE (setup.keyPressed (juce::KeyPress ('y', command, 0), &window));
    EXPECT_TRUE (setup.keyPressed (juce::KeyPress ('z', command | shift, 0), &window));
}

TEST (UndoSteps, TickStartsAStepOnlyWhileNoMouseButtonIsDown)
{
    juce::UndoManager undoManager;
    juce::ValueTree tree ("Probe");
    juce::Component window;
    vlib::UndoManagerSetup setup (&undoManager, window, noOtherUser);

    tree.setProperty ("a", 1, &undoManager);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    setup.timerCallback();
    tree.setProperty ("b", 1, &undoManager);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    setup.timerCallback();
    tree.setProperty ("c", 1, &undoManager);

    undoManager.undo();
    EXPECT_FALSE (tree.hasProperty ("c"));
    EXPECT_TRUE (tree.hasProperty ("b"));

    undoManager.undo();
    EXPECT_FALSE (tree.hasProperty ("b"));
    EXPECT_FALSE (tree.hasProperty ("a")) << "a and b were made in one step: the button was down at the tick";
}
