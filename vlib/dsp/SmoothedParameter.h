#pragma once

#include "vlib/dsp/RelaxedAtomic.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vlib
{

/** A gliding value of a DSP block and the target that was last asked for.

    Parameter callbacks, on whatever thread, write only `pending`. The block's
    SmoothProcessor base takes it over as the ramp target at the start of the next
    audio block; `value` belongs to the audio thread. A linear one starts at 0, a
    multiplicative one (frequencies, Q) at 1.
*/
template <typename SmoothingType>
struct SmoothedParameter
{
    SmoothedParameter() = default;
    explicit SmoothedParameter (float initialPending) noexcept : pending (initialPending) {}

    juce::SmoothedValue<float, SmoothingType> value;
    RelaxedAtomic<float> pending { value.getTargetValue() };
};

using LinearSmoothedParameter = SmoothedParameter<juce::ValueSmoothingTypes::Linear>;
using MultiplicativeSmoothedParameter = SmoothedParameter<juce::ValueSmoothingTypes::Multiplicative>;

/** Hands new targets to two parameters whose ramps must stay in step. Audio thread only.

    When either target differs from the one its ramp heads for, both ramps stop where
    they are, so that the next SmoothProcessor::processSmoothed starts them together over
    the full ramp length. Multiplicative ramps that start and end together move their
    ratio steadily from the old ratio to the new one; a ramp restarted on its own could
    pass closer pairs than either end.
*/
template <typename SmoothingType>
void setPendingInStep (SmoothedParameter<SmoothingType>& first, float firstTarget,
                       SmoothedParameter<SmoothingType>& second, float secondTarget) noexcept
{
    first.pending = firstTarget;
    second.pending = secondTarget;

    if (firstTarget == first.value.getTargetValue() && secondTarget == second.value.getTargetValue())
        return;

    first.value.setCurrentAndTargetValue (first.value.getCurrentValue());
    second.value.setCurrentAndTargetValue (second.value.getCurrentValue());
}

} // namespace vlib
