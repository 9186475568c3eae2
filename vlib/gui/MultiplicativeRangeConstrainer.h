#pragma once

#include <juce_core/juce_core.h>

namespace vlib
{

/** Keeps a high value at least upFactor times a low value, and the low one at most downFactor times the high one. */
struct MultiplicativeRangeConstrainer
{
    MultiplicativeRangeConstrainer() = default;

    MultiplicativeRangeConstrainer (double low, double high, double up, double down)
        : lowValue (low),
          highValue (juce::jmax (low * up, high)),
          upFactor (up),
          downFactor (down)
    {
    }

    /** Pulls a low value down to where the high value allows it; returns the value kept. */
    double constrainLow (double newLow)
    {
        lowValue = juce::jmin (highValue * downFactor, newLow);
        return lowValue;
    }

    /** Pushes a high value up to where the low value needs it; returns the value kept. */
    double constrainHigh (double newHigh)
    {
        highValue = juce::jmax (lowValue * upFactor, newHigh);
        return highValue;
    }

    double lowValue = 1.0;
    double highValue = 1.0;
    double upFactor = 1.0;
    double downFactor = 1.0;
};

} // namespace vlib
