#pragma once

#include <juce_core/juce_core.h>

namespace vlib
{

/** Whole hertz with " Hz" below 1000 Hz, kilohertz with the given decimals and " kHz"
    from there on, optionally without trailing zeros.
*/
juce::String formatFrequency (float frequency, int numberOfDecimals, bool trimTrailingZeros);

} // namespace vlib
