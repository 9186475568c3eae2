// The X11 declarations are needed for the error handler's signature.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "tests/helpers/DesktopWindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_helpers
{

static int ignoreXError (::Display*, XErrorEvent*)
{
    return 0;
}

void ignoreXErrors()
{
    // Connecting to the display loads the X functions first.
    static const bool installed = [] {
        juce::ignoreUnused (juce::XWindowSystem::getInstance()->getDisplay());
        juce::X11Symbols::getInstance()->xSetErrorHandler (ignoreXError);
        return true;
    }();

    juce::ignoreUnused (installed);
}

} // namespace testing_helpers
