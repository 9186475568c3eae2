// The X11 declarations: the window's pixels and the plug-in's click come straight from the server.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "tools/host/EditorWindow.h"

namespace host
{

namespace
{

// A window that went away between two requests, or a property the bare server lacks, is
// no reason to end the process.
int ignoreXError (::Display*, XErrorEvent*)
{
    // Xlib ignores what an error handler returns. A failed request still shows in the zero or null
    // result of its own call, which the callers below test.
    return 0;
}

::Display* getDisplay()
{
    return juce::XWindowSystem::getInstance()->getDisplay();
}

// The channel of a pixel under one of the visual's masks, scaled to 8 bits.
juce::uint8 channelOf (unsigned long pixel, unsigned long mask)
{
    // A mask of 0 has no set bit, so the loop below would never find one to stop at.
    if (mask == 0)
        return 0;

    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;

    // Shifted down, the mask is the channel's largest value, and multiplying before dividing keeps
    // the precision. A green mask of 0x07E0 gives shift 5 and maximum 63, so a channel value of 32
    // becomes 32 * 255 / 63 = 129. With an 8-bit mask the maximum is 255 and the value passes
    // unchanged.
    const auto maximum = mask >> shift;
    return (juce::uint8) (((pixel & mask) >> shift) * 255 / maximum);
}

} // namespace

EditorWindow::EditorWindow (juce::AudioPluginInstance& instanceToShow, juce::Point<int> screenPosition)
    : instance (instanceToShow)
{
    // Our window is on the screen before the view attaches to it, as in a host.
    window.setOpaque (true);
    // A provisional size that gives the native window a real area until the editor's own size is
    // known.
    window.setSize (100, 100);
    window.setTopLeftPosition (screenPosition);
    // Style flags of 0 ask for no title bar, so the component's coordinates are also those of the
    // native window.
    window.addToDesktop (0);
    window.setVisible (true);

    // The caller owns the editor this returns. Without one the window stays up and empty, and
    // getEditor() is how a caller finds out.
    editor.reset (instance.createEditorIfNeeded());
    if (editor == nullptr)
        return;

    window.addAndMakeVisible (*editor);
    window.setSize (editor->getWidth(), editor->getHeight());
}

EditorWindow::~EditorWindow()
{
    if (editor != nullptr)
    {
        // The processor has to forget its active editor before that editor is deleted. The view
        // then goes while our native window still exists, and only afterwards does the window
        // leave the desktop. The instance is held by reference, so it must outlive this object.
        instance.editorBeingDeleted (editor.get());
        window.removeChildComponent (editor.get());
        editor.reset();
    }

    window.removeFromDesktop();
}

juce::Rectangle<int> EditorWindow::getBounds() const
{
    return editor != nullptr ? editor->getBounds() : juce::Rectangle<int>();
}

unsigned long EditorWindow::getTopLevelWindow() const
{
    auto* peer = window.getPeer();
    // 0 stands for "no window" here, as it does in X, and the callers test for it.
    return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

unsigned long EditorWindow::findPluginWindow() const
{
    auto* x11 = juce::X11Symbols::getInstance();
    auto* display = getDisplay();

    // A window that vanished since it was listed counts as area 0, so the search below passes over
    // it.
    const auto areaOf = [&] (::Window w) {
        ::Window root = 0;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        return x11->xGetGeometry (display, w, &root, &x, &y, &width, &height, &border, &depth) != 0
                 ? (juce::int64) width * height
                 : (juce::int64) 0;
    };

    // Down through the largest child each time: our window holds the embedding window
    // (beside a one-pixel focus helper), which holds the plug-in's.
    auto current = (::Window) getTopLevelWindow();
    // Counts the steps taken down, so that the end of the descent can tell a window inside ours
    // from our own.
    auto depth = 0;

    for (;;)
    {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;

        if (current == 0 || x11->xQueryTree (display, current, &root, &parent, &children, &count) == 0)
            return 0;

        ::Window largest = 0;
        juce::int64 largestArea = 0;

        for (unsigned int i = 0; i < count; ++i)
        {
            const auto area = areaOf (children[i]);
            // The strict comparison leaves out windows without an area and keeps the first of
            // equals. Beside a 1 x 1 helper, a child of 800 x 600 wins with 480000 against 1.
            if (area > largestArea)
            {
                largest = children[i];
                largestArea = area;
            }
        }

        // Xlib allocates the list for each level and leaves freeing it to the caller; it is null
        // for a window without children.
        if (children != nullptr)
            x11->xFree (children);

        // The innermost window is reached. At depth 0 that is our own top-level window, which must
        // not pass for the plug-in's.
        if (largest == 0)
            return depth > 0 ? current : 0;

        current = largest;
        ++depth;
    }
}

juce::Rectangle<int> EditorWindow::getPluginWindowBounds() const
{
    auto* x11 = juce::X11Symbols::getInstance();
    auto* display = getDisplay();
    // Waits until the server has handled the requests sent so far, so that the geometry read next
    // includes earlier moves and resizes.
    x11->xSync (display, False);

    const auto plugin = (::Window) findPluginWindow();
    if (plugin == 0)
        return {};

    ::Window root = 0, child = 0;
    int x = 0, y = 0, toX = 0, toY = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;

    // The x and y of xGetGeometry are relative to the direct parent, which may be an embedding
    // window, so the plug-in window's origin is translated into the top-level window's coordinates
    // instead. Either call fails when the window has just gone, and the result is then empty.
    if (x11->xGetGeometry (display, plugin, &root, &x, &y, &width, &height, &border, &depth) == 0
        || x11->xTranslateCoordinates (display, plugin, (::Window) getTopLevelWindow(), 0, 0, &toX, &toY, &child) == 0)
        return {};

    return { toX, toY, (int) width, (int) height };
}

juce::Image EditorWindow::capture() const
{
    auto* x11 = juce::X11Symbols::getInstance();
    auto* display = getDisplay();
    const auto topLevel = (::Window) getTopLevelWindow();

    if (topLevel == 0 || window.getWidth() <= 0 || window.getHeight() <= 0)
        return {};

    x11->xSync (display, False);
    // The server includes visible child windows in the picture, which is how the plug-in's own
    // drawing gets into it. The request fails, and the result is null, when the window is not
    // viewable or reaches beyond the screen.
    auto* pixels = x11->xGetImage (display, topLevel, 0, 0, (unsigned int) window.getWidth(),
                                   (unsigned int) window.getHeight(), AllPlanes, ZPixmap);
    if (pixels == nullptr)
        return {};

    // The pixels need no clearing, since the loops below set each one.
    juce::Image image (juce::Image::RGB, pixels->width, pixels->height, false);

    for (int y = 0; y < pixels->height; ++y)
    {
        for (int x = 0; x < pixels->width; ++x)
        {
            // get_pixel resolves the image's byte order and depth, so only the masks are left to
            // apply.
            const auto pixel = pixels->f.get_pixel (pixels, x, y);
            const juce::Colour colour (channelOf (pixel, pixels->red_mask),
                                       channelOf (pixel, pixels->green_mask),
                                       channelOf (pixel, pixels->blue_mask));
            image.setPixelAt (x, y, colour);
        }
    }

    pixels->f.destroy_image (pixels);
    return image;
}

bool EditorWindow::click (juce::Point<int> position)
{
    auto* x11 = juce::X11Symbols::getInstance();
    auto* display = getDisplay();
    const auto plugin = (::Window) findPluginWindow();
    const auto bounds = getPluginWindowBounds();

    if (plugin == 0 || ! bounds.contains (position))
        return false;

    // The event carries the point twice, relative to the plug-in's window and to the screen. With
    // that window at (10, 20) in ours and ours at (100, 100) on the screen, a click at (50, 60) is
    // (40, 40) locally and (150, 160) on the screen.
    const auto local = position - bounds.getPosition();
    const auto screen = position + window.getScreenPosition();

    const auto send = [&] (int type, unsigned int state, long mask) {
        XEvent event {};
        auto& button = event.xbutton;
        button.type = type;
        button.display = display;
        button.window = plugin;
        button.root = x11->xRootWindow (display, x11->xDefaultScreen (display));
        button.time = CurrentTime;
        button.x = local.x;
        button.y = local.y;
        button.x_root = screen.x;
        button.y_root = screen.y;
        // X reports the buttons held just before the event: none for the press, button 1 for the
        // release.
        button.state = state;
        button.button = Button1;
        button.same_screen = True;
        // A non-zero result means that the event could be put in wire form, not that the plug-in
        // has handled it.
        return x11->xSendEvent (display, plugin, False, mask, &event) != 0;
    };

    const auto sent = send (ButtonPress, 0, ButtonPressMask)
                   && send (ButtonRelease, Button1Mask, ButtonReleaseMask);
    // Sent events may wait in Xlib's output buffer; this pushes them out without waiting for an
    // answer.
    x11->xFlush (display);
    return sent;
}

//==============================================================================
void prepareXDisplay()
{
    // The framework does both only in a standalone application. Set before any display is
    // opened, the handler is the one every later save and restore of a handler keeps.
    static const auto prepared = [] {
        // The static initialiser runs once however often the function is called, so a failure to
        // load the symbols is not tried again.
        auto* x11 = juce::X11Symbols::getInstance();
        if (! x11->loadAllSymbols())
            return false;

        // Xlib requires this before any other call of its own when several threads use it.
        x11->xInitThreads();
        x11->xSetErrorHandler (ignoreXError);
        return true;
    }();

    juce::ignoreUnused (prepared);
}

bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        // Short slices of 10 ms get the condition tested again soon. Messages are delivered on the
        // calling thread, which has to be the message thread.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // Tested before the old file is deleted, so a failed capture leaves an earlier picture in
    // place.
    if (! image.isValid())
        return false;

    file.getParentDirectory().createDirectory();
    // A FileOutputStream on an existing file starts at its end, so without this the new picture
    // would follow the old bytes.
    file.deleteFile();

    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}

} // namespace host
