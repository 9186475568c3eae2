/*
 * Converts parameter values to text and back, ignoring the maximum length that callers pass.
 */
#include "plugin/parameters/ValueTexts.h"

#include "vlib/processor/FormatFrequency.h"

namespace ValueTexts
{

juce::String decibelsToText (float value, int)
{
    return juce::String (value, 1) + " dB";
}

float textToDecibels (const juce::String& text)
{
    // Reads the leading number with its sign: "-12.5 dB" gives -12.5, and text without a number
    // gives 0.
    return text.getFloatValue();
}

juce::String frequencyToText (float value, int)
{
    return vlib::formatFrequency (value, 1, false);
}

float textToFrequency (const juce::String& text)
{
    // Signs and units are dropped; a lower-case k anywhere means kilo.
    auto value = text.retainCharacters ("0123456789.").getDoubleValue();

    // "1.5k" gives 1500, while a capital K leaves 1.5.
    if (text.containsChar ('k'))
        value *= 1000.0;

    return (float) value;
}

juce::String percentToText (float value, int)
{
    // 99 becomes "99%", but 100 already has three characters and stays "100".
    auto text = juce::String (value, 0);
    return text.length() <= 2 ? text + "%" : text;
}

float textToPercent (const juce::String& text)
{
    return textToFrequency (text);
}

juce::String bypassToText (bool value, int)
{
    return value ? "Bypassed" : "Normal";
}

} // namespace ValueTexts
