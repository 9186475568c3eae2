#pragma once

namespace testing_helpers
{

/** Lets tests put windows on a bare virtual display.

    A plug-in relies on its host to catch X errors. A display without a window manager
    lacks some atoms that the framework names in window properties, and Xlib's default
    handler would end the test process over them. Safe to call any number of times.
*/
void ignoreXErrors();

} // namespace testing_helpers
