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

} // namespace vlib
