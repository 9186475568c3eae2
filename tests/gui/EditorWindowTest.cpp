/*
 * Checks that undo and redo shortcuts sent to the editor's own window peer reach the processor's
 * undo manager, using one gain change from 3 to 5 as the step.
 */
#include <gtest/gtest.h>

#include "tests/gui/TestEditor.h"
#include "tests/helpers/DesktopWindows.h"
#include "tests/helpers/SettingsTestSupport.h"

using namespace services_testing;

TEST (EditorWindow, UndoAndRedoKeysReachTheUndoManager)
{
    testing_helpers::ignoreXErrors();

    SettingsFolder settings;
    TestProcessor processor;
    const auto gain = [&processor] { return processor.parameters.getRawParameterValue ("GAIN")->load(); };

    TestEditor editor (processor);
    (void) processor.parameters.copyState();
    editor.addToDesktop (0);
    auto* peer = editor.getPeer();
    ASSERT_NE (peer, nullptr);

    // The tree copy before this change sets the starting value and the one after it records the
    // step; without both there is nothing to undo.
    editor.gain.setValue (5.0, juce::sendNotificationSync);
    (void) processor.parameters.copyState();

    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FLOAT_EQ (gain(), 3.0f);

    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('Z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FLOAT_EQ (gain(), 5.0f);

    editor.removeFromDesktop();
}
