/*
 * Two nested listeners, one per broadcaster, turn change messages into virtual calls, so neither
 * callback has to ask which broadcaster sent it.
 */
#include "vlib/services/ProcessorSpecListener.h"

namespace vlib
{

ProcessorSpecListener::ProcessorSpecListener (ProcessorSpec& specToFollow)
    : spec (&specToFollow)
{
    // The callbacks follow owner without a null check, so it is set before either listener is
    // registered.
    sampleRateListener.owner = this;
    numChannelsListener.owner = this;

    spec->sampleRateBroadcaster.addChangeListener (&sampleRateListener);
    spec->numChannelsBroadcaster.addChangeListener (&numChannelsListener);
}

ProcessorSpecListener::~ProcessorSpecListener()
{
    // The destructor still reaches through spec, so the ProcessorSpec must outlive this object.
    spec->sampleRateBroadcaster.removeChangeListener (&sampleRateListener);
    spec->numChannelsBroadcaster.removeChangeListener (&numChannelsListener);
}

// Empty defaults let a derived class override just the callback it needs.
void ProcessorSpecListener::sampleRateChanged (double) {}
void ProcessorSpecListener::numChannelsChanged (int, int, int, int) {}

void ProcessorSpecListener::SampleRateListener::changeListenerCallback (juce::ChangeBroadcaster*)
{
    owner->sampleRateChanged (owner->spec->sampleRate.load());
}

void ProcessorSpecListener::NumChannelsListener::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto& s = *owner->spec;
    owner->numChannelsChanged (s.totalNumInputChannels.load(), s.totalNumOutputChannels.load(),
                               s.mainBusNumInputChannels.load(), s.mainBusNumOutputChannels.load());
}

} // namespace vlib
