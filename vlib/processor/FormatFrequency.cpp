/*
 * Turns a frequency into display text, choosing the unit before rounding, so 999.6 gives "1000
 * Hz".
 */
#include "vlib/processor/FormatFrequency.h"

namespace vlib
{

juce::String formatFrequency (float frequency, int numberOfDecimals, bool trimTrailingZeros)
{
    if (frequency >= 1000.0f)
    {
        auto text = juce::String (frequency * 0.001f, numberOfDecimals);

        // Without the check for a point, "100" would shrink to "1"; "2.00" becomes "2." and then
        // "2".
        if (trimTrailingZeros && text.containsChar ('.'))
        {
            text = text.trimCharactersAtEnd ("0");
            if (text.endsWithChar ('.'))
                text = text.dropLastCharacters (1);
        }

        return text + " kHz";
    }

    return juce::String (juce::roundToInt (frequency)) + " Hz";
}

} // namespace vlib
