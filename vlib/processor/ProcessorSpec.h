#pragma once

#include <juce_events/juce_events.h>

#include "vlib/dsp/RelaxedAtomic.h"

namespace vlib
{

/** The sample rate and channel counts of the last prepareToPlay.

    Written by the processor when the host prepares it; the interface reads the
    fields on the message thread once one of the broadcasters has announced a change.
*/
struct ProcessorSpec
{
    RelaxedAtomic<double> sampleRate { 0.0 };
    RelaxedAtomic<int> totalNumInputChannels { 0 };
    RelaxedAtomic<int> totalNumOutputChannels { 0 };
    RelaxedAtomic<int> mainBusNumInputChannels { 0 };
    RelaxedAtomic<int> mainBusNumOutputChannels { 0 };

    juce::ChangeBroadcaster sampleRateBroadcaster;
    juce::ChangeBroadcaster numChannelsBroadcaster;
};

} // namespace vlib
