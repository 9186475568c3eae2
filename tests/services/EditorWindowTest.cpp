// The X11 declarations let the window test keep Xlib from ending the process on errors.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <gtest/gtest.h>

#include "tests/services/SettingsTestSupport.h"
#include "tests/services/TestEditor.h"

using namespace services_testing;

namespace
{

// A plug-in relies on its host to catch X errors. A bare virtual display has no window
// manager, so some window properties the framework sets name atoms that do not exist there.
int ignoreXError (::Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

TEST (EditorWindow, UndoAndRedoKeysReachTheUndoManager)
{
    // Connecting to the display loads the X functions first.
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr);
    juce::X11Symbols::getInstance()->xSetErrorHandler (ignoreXError);

    SettingsFolder settings;
    TestProcessor processor;
    const auto gain = [&processor] { return processor.parameters.getRawParameterValue ("GAIN")->load(); };

    TestEditor editor (processor);
    (void) processor.parameters.copyState();
    editor.addToDesktop (0);
    auto* peer = editor.getPeer();
    ASSERT_NE (peer, nullptr);

    editor.gain.setValue (5.0, juce::sendNotificationSync);
    (void) processor.parameters.copyState();

    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FLOAT_EQ (gain(), 3.0f);

    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('Z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FLOAT_EQ (gain(), 5.0f);

    editor.removeFromDesktop();
}
