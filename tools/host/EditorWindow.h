#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace host
{

/**
    A plug-in's editor in a top-level window of its own on the X display, as a host shows
    it: the plug-in's view is attached to a native window inside ours, and the X server
    composes what both draw.

    The plug-in runs its window through the host's event loop, so keep the message loop
    running (runMessageLoopUntil) while waiting for it to draw or to answer.
*/
class EditorWindow
{
public:
    /** Opens the instance's editor with the window's top-left corner at the given screen point. */
    EditorWindow (juce::AudioPluginInstance& instance, juce::Point<int> screenPosition);
    ~EditorWindow();

    /** The host's editor component: nullptr when the plug-in has no editor. */
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    /** The size of our window's content, as the host laid it out for the plug-in's view. */
    juce::Rectangle<int> getBounds() const;

    /** The plug-in's own native window, the innermost one inside ours, in our window's
        coordinates as the X server has it; empty until the view has attached one.
    */
    juce::Rectangle<int> getPluginWindowBounds() const;

    /** What the X server shows of our window, pixel for pixel; invalid when it cannot be read. */
    juce::Image capture() const;

    /** A left-button click at a point of our window, sent to the plug-in's native window as
        the X server sends a user's click; the pointer itself stays where it is.
    */
    bool click (juce::Point<int> position);

private:
    unsigned long getTopLevelWindow() const;
    unsigned long findPluginWindow() const;

    juce::AudioPluginInstance& instance;
    juce::Component window;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE (EditorWindow)
};

/** Readies Xlib for a host whose plug-in opens the display from a thread of its own, and
    keeps X errors from ending the process, which is Xlib's default answer to any error.
    Call it before the first plug-in is loaded and before anything opens the display.
*/
void prepareXDisplay();

/** Delivers messages until the condition holds or the time runs out; true when it held. */
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMilliseconds);

/** Writes the image as a PNG file, replacing any file there. */
bool writePng (const juce::Image& image, const juce::File& file);

} // namespace host
