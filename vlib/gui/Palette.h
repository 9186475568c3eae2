#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vlib::Palette
{

// The greys are the window background with white laid over it at 0.08, 0.12 and 0.8.
inline const juce::Colour green { 0xff79e58d };
inline const juce::Colour rose { 0xffe5798c };
inline const juce::Colour windowBackground { 0xff111111 };
inline const juce::Colour widgetBackground { 0xff242424 };
inline const juce::Colour white { 0xffffffff };
inline const juce::Colour lighterBackground { 0xff2e2e2e };
inline const juce::Colour defaultText { 0xccffffff };
inline const juce::Colour outline { 0xff6e6e6e };
inline const juce::Colour defaultFill { 0xffcfcfcf };

} // namespace vlib::Palette
