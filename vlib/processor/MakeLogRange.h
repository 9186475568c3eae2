#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace vlib
{

/** A logarithmic range from start to end whose values snap to whole intervals.

    The range's own interval stays 0 and its skew 1: snapping happens only in the snap
    function, so the host's normalised value maps onto the logarithm of the plain value.
*/
template <typename Value>
juce::NormalisableRange<Value> makeLogRange (Value start, Value end, Value interval)
{
    const Value logStart = std::log (start);
    const Value logRange = std::log (end) - logStart;
    const Value invLogRange = Value (1) / logRange;
    const Value invInterval = Value (1) / interval;

    auto logRangeFrom0To1 = [logStart, logRange] (Value, Value, Value normalised) {
        return std::exp (logStart + normalised * logRange);
    };

    auto logRangeTo0To1 = [logStart, invLogRange] (Value, Value, Value value) {
        return (std::log (value) - logStart) * invLogRange;
    };

    auto logRangeSnapToLegal = [interval, invInterval] (Value rangeStart, Value rangeEnd, Value value) {
        const Value steps = std::round ((value - rangeStart) * invInterval);
        const Value snapped = rangeStart + steps * interval;
        return snapped < rangeStart ? rangeStart : juce::jmin (snapped, rangeEnd);
    };

    return { start, end, std::move (logRangeFrom0To1), std::move (logRangeTo0To1), std::move (logRangeSnapToLegal) };
}

} // namespace vlib
