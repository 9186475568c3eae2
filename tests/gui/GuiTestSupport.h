#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace gui_testing
{

/** Paints the component and its children into a fresh transparent image, scaled by the given factor. */
juce::Image paintToImage (juce::Component& component, float scale = 1.0f);

/** Writes a PNG of the image into the build tree's picture folder; returns the file written. */
juce::File savePicture (const juce::Image& image, const juce::String& fileName);

/** The number of pixels of the area for which the predicate holds. */
int countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& predicate);

/** True when the pixel lies within the tolerance of the colour in every channel (alpha included). */
bool isNear (juce::Colour pixel, juce::Colour expected, int tolerance = 3);

/** The leftmost and rightmost columns of one row whose pixels satisfy the predicate; {-1, -1} when none. */
juce::Range<int> extentInRow (const juce::Image& image, int row, const std::function<bool (juce::Colour)>& predicate);

/** The same for one column. */
juce::Range<int> extentInColumn (const juce::Image& image, int column, const std::function<bool (juce::Colour)>& predicate);

/**
    A mouse gesture delivered straight to one component, as the framework would deliver it:
    positions are in the component's coordinates and every drag carries the offset from the
    mouse-down point. The framework's current modifiers follow the gesture and are cleared at
    the end.
*/
class DirectGesture
{
public:
    DirectGesture (juce::Component& target, juce::Point<float> downPosition,
                   juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier);
    ~DirectGesture();

    void dragTo (juce::Point<float> newPosition, juce::ModifierKeys modifiers);
    void dragTo (juce::Point<float> newPosition) { dragTo (newPosition, buttonsAndKeys); }
    void dragBy (float dx, float dy, juce::ModifierKeys modifiers) { dragTo (position + juce::Point<float> (dx, dy), modifiers); }
    void dragBy (float dx, float dy) { dragBy (dx, dy, buttonsAndKeys); }

    /** Moves in whole-pixel steps, like a real pointer reporting every pixel. */
    void dragInSteps (float dx, float dy, int steps, juce::ModifierKeys modifiers);
    void dragInSteps (float dx, float dy, int steps) { dragInSteps (dx, dy, steps, buttonsAndKeys); }

    void release();
    void release (juce::ModifierKeys modifiers);

    juce::Point<float> getPosition() const { return position; }

private:
    juce::MouseEvent makeEvent (juce::Point<float> at, juce::ModifierKeys modifiers, bool dragged) const;

    juce::Component& target;
    juce::Point<float> downPosition, position;
    juce::ModifierKeys buttonsAndKeys;
    juce::Time downTime;
    bool released = false;
};

/**
    Puts a component on the desktop in a window of its own and feeds it mouse events through
    its peer, so they travel the framework's whole path (mouse source, hit testing, hover and
    pressed states, unbounded movement) as a user's would.
*/
class DesktopMouse
{
public:
    explicit DesktopMouse (juce::Component& topLevel, juce::Point<int> screenPosition = { 40, 40 });
    ~DesktopMouse();

    void moveTo (juce::Point<float> local, juce::ModifierKeys keys = {});
    void press (juce::Point<float> local, juce::ModifierKeys buttonsAndKeys = juce::ModifierKeys::leftButtonModifier);
    void dragTo (juce::Point<float> local, juce::ModifierKeys buttonsAndKeys = juce::ModifierKeys::leftButtonModifier);
    void release (juce::Point<float> local, juce::ModifierKeys keys = {});
    void click (juce::Point<float> local, juce::ModifierKeys keys = {});

    juce::Point<float> toScreen (juce::Point<float> local) const;

private:
    // Events come 10 ms apart: a press and release that close together is a click, not a drag.
    void send (juce::Point<float> local, juce::ModifierKeys modifiers, int millisecondsLater = 10);

    juce::Component& component;
    juce::int64 time;
};

} // namespace gui_testing
