#pragma once

#include <juce_core/juce_core.h>

/** The texts hosts and the editor show for the parameters, and how typed text is read. */
namespace ValueTexts
{
juce::String decibelsToText (float value, int maximumStringLength);
float textToDecibels (const juce::String& text);

juce::String frequencyToText (float value, int maximumStringLength);
float textToFrequency (const juce::String& text);

juce::String percentToText (float value, int maximumStringLength);
float textToPercent (const juce::String& text);

juce::String bypassToText (bool value, int maximumStringLength);
} // namespace ValueTexts
