// The X11 declarations let the desktop tests hold the shared display while they move the pointer.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "tests/gui/GuiTestSupport.h"

#include "tests/helpers/DesktopWindows.h"

#include <cstdlib>

namespace gui_testing
{

juce::Image paintToImage (juce::Component& component, float scale)
{
    // Each side is at least one pixel, so a component with no size still gives an image that can
    // be drawn on; a width of 576 at scale 2 gives 1152.
    juce::Image image (juce::Image::ARGB,
                       juce::jmax (1, juce::roundToInt ((float) component.getWidth() * scale)),
                       juce::jmax (1, juce::roundToInt ((float) component.getHeight() * scale)),
                       true);
    juce::Graphics g (image);
    // Scaling the context rather than the finished image makes text and edges render at the final
    // resolution.
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
    return image;
}

juce::File savePicture (const juce::Image& image, const juce::String& fileName)
{
    const juce::File folder (CALMOR_GUI_PICTURE_DIR);
    folder.createDirectory();

    auto file = folder.getChildFile (fileName);
    // A file stream starts writing at the end of an existing file, so an old picture has to go
    // first.
    file.deleteFile();

    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;

    // Failure gives an empty File, for which existsAsFile() is false, so callers can test the
    // result directly.
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
        return {};

    return file;
}

int countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& predicate)
{
    // An area reaching past the image is cut to it, so a mark box that extends beyond its
    // component can be passed as it is; one wholly outside counts 0.
    area = area.getIntersection (image.getBounds());
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (predicate (image.getPixelAt (x, y)))
                ++count;

    return count;
}

bool isNear (juce::Colour pixel, juce::Colour expected, int tolerance)
{
    // The limit is inclusive: with a tolerance of 3, a channel expected at 100 accepts 97 to 103.
    const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };

    return near (pixel.getAlpha(), expected.getAlpha())
        && near (pixel.getRed(), expected.getRed())
        && near (pixel.getGreen(), expected.getGreen())
        && near (pixel.getBlue(), expected.getBlue());
}

// Scans the whole line and keeps the first and last match, ignoring gaps. Both ends are inclusive,
// unlike a usual Range: matches at 4, 5 and 9 give {4, 9}, whose getLength() is 5 although six
// pixels are spanned.
static juce::Range<int> extentAlong (int length, const std::function<juce::Colour (int)>& pixelAt,
                                     const std::function<bool (juce::Colour)>& predicate)
{
    int first = -1, last = -1;

    for (int i = 0; i < length; ++i)
    {
        if (predicate (pixelAt (i)))
        {
            if (first < 0)
                first = i;

            last = i;
        }
    }

    return { first, last };
}

juce::Range<int> extentInRow (const juce::Image& image, int row, const std::function<bool (juce::Colour)>& predicate)
{
    return extentAlong (
        image.getWidth(), [&] (int x) { return image.getPixelAt (x, row); }, predicate);
}

juce::Range<int> extentInColumn (const juce::Image& image, int column, const std::function<bool (juce::Colour)>& predicate)
{
    return extentAlong (
        image.getHeight(), [&] (int y) { return image.getPixelAt (column, y); }, predicate);
}

//==============================================================================
DirectGesture::DirectGesture (juce::Component& targetToUse, juce::Point<float> downPositionToUse, juce::ModifierKeys modifiers)
    : target (targetToUse),
      downPosition (downPositionToUse),
      position (downPositionToUse),
      buttonsAndKeys (modifiers),
      downTime (juce::Time::getCurrentTime())
{
    // Set before the event so that handlers asking the framework for the modifiers agree with the
    // event they receive.
    juce::ModifierKeys::currentModifiers = modifiers;
    target.mouseDown (makeEvent (position, modifiers, false));
}

DirectGesture::~DirectGesture()
{
    if (! released)
        release();
}

void DirectGesture::dragTo (juce::Point<float> newPosition, juce::ModifierKeys modifiers)
{
    position = newPosition;
    juce::ModifierKeys::currentModifiers = modifiers;
    target.mouseDrag (makeEvent (position, modifiers, true));
}

void DirectGesture::dragInSteps (float dx, float dy, int steps, juce::ModifierKeys modifiers)
{
    // Each point is worked out from the start, so rounding does not build up and the last step
    // lands on the full offset: dx 10 in 4 steps visits 2.5, 5, 7.5 and 10. With no steps nothing
    // is sent.
    const auto start = position;

    for (int i = 1; i <= steps; ++i)
        dragTo (start + juce::Point<float> (dx, dy) * ((float) i / (float) steps), modifiers);
}

void DirectGesture::release()
{
    // Keys held at the press stay held at the release, whatever modifiers the drags used.
    release (buttonsAndKeys.withoutMouseButtons());
}

void DirectGesture::release (juce::ModifierKeys keys)
{
    // Stops the destructor from sending a second mouse-up.
    released = true;

    // The button that goes up is still reported in the mouse-up event, as the framework does.
    const auto modifiers = keys.withFlags (buttonsAndKeys.getRawFlags() & juce::ModifierKeys::allMouseButtonModifiers);
    // After a left press released with shift, the event carries left and shift while the global
    // state has shift alone; the global state is cleared once the handler returns.
    juce::ModifierKeys::currentModifiers = keys.withoutMouseButtons();
    target.mouseUp (makeEvent (position, modifiers, position != downPosition));
    juce::ModifierKeys::currentModifiers = {};
}

juce::MouseEvent DirectGesture::makeEvent (juce::Point<float> at, juce::ModifierKeys modifiers, bool dragged) const
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &target, &target, juce::Time::getCurrentTime(),
                             downPosition, downTime, 1, dragged);
}

//==============================================================================
DesktopMouse::DesktopMouse (juce::Component& topLevel, juce::Point<int> screenPosition)
    : component (topLevel),
      time (juce::Time::currentTimeMillis())
{
    testing_helpers::ignoreXErrors();

    // Test processes running side by side share one virtual display and so one pointer:
    // hold the display alone while this test moves and reads the pointer.
    auto* x11 = juce::X11Symbols::getInstance();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    x11->xGrabServer (display);
    // Waits until the server has handled the grab, so the window is not shown before the display
    // is held.
    x11->xSync (display, False);

    component.setTopLeftPosition (screenPosition);
    component.addToDesktop (0);
    component.setVisible (true);
}

// Runs the construction backwards: the last event needs the window's peer, so it goes before the
// removal, and the ungrab is flushed because other clients stay blocked until the server receives
// it.
DesktopMouse::~DesktopMouse()
{
    // Leave the window so the next test starts with no component under the pointer.
    send ({ -30.0f, -30.0f }, {});
    juce::ModifierKeys::currentModifiers = {};
    component.removeFromDesktop();

    auto* x11 = juce::X11Symbols::getInstance();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    x11->xUngrabServer (display);
    x11->xFlush (display);
}

juce::Point<float> DesktopMouse::toScreen (juce::Point<float> local) const
{
    return component.localPointToGlobal (local);
}

void DesktopMouse::send (juce::Point<float> local, juce::ModifierKeys modifiers, int millisecondsLater)
{
    auto* peer = component.getPeer();
    jassert (peer != nullptr);

    // The real pointer goes along, since hover tests ask the platform where it is.
    juce::Desktop::setMousePosition (toScreen (local).roundToInt());
    juce::ModifierKeys::currentModifiers = modifiers;
    // Events carry this running time, not the clock, so intervals are exact however slowly the
    // test runs.
    time += millisecondsLater;
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, local, modifiers,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
}

void DesktopMouse::moveTo (juce::Point<float> local, juce::ModifierKeys keys)
{
    send (local, keys.withoutMouseButtons());
}

void DesktopMouse::press (juce::Point<float> local, juce::ModifierKeys buttonsAndKeys)
{
    // Long after any earlier press, so no two presses make a double-click.
    send (local, buttonsAndKeys.withoutMouseButtons(), 1000);
    // The move before it puts the pointer over the target with no button down. A click thus sends
    // events 1000, 1010 and 1020 ms after the previous one.
    send (local, buttonsAndKeys);
}

void DesktopMouse::dragTo (juce::Point<float> local, juce::ModifierKeys buttonsAndKeys)
{
    send (local, buttonsAndKeys);
}

void DesktopMouse::release (juce::Point<float> local, juce::ModifierKeys keys)
{
    // Dropping the buttons is what makes the peer see the mouse go up.
    send (local, keys.withoutMouseButtons());
    juce::ModifierKeys::currentModifiers = {};
}

void DesktopMouse::click (juce::Point<float> local, juce::ModifierKeys keys)
{
    press (local, keys.withFlags (juce::ModifierKeys::leftButtonModifier));
    release (local, keys);
}

} // namespace gui_testing
