#pragma once

#include "vlib/processor/ProcessorSpec.h"

namespace vlib
{

/** The base of interface objects that follow the processor's sample rate and channel
    counts.

    The callbacks come on the message thread after a prepare has changed the values, with
    the values the ProcessorSpec holds then; several changes before delivery arrive as one call.
    Only later changes are announced: a class that needs the current values calls both
    callbacks itself at the end of its constructor.
*/
class ProcessorSpecListener
{
public:
    explicit ProcessorSpecListener (ProcessorSpec& specToFollow);
    virtual ~ProcessorSpecListener();

    virtual void sampleRateChanged (double sampleRate);
    virtual void numChannelsChanged (int totalNumInputChannels, int totalNumOutputChannels,
                                     int mainBusNumInputChannels, int mainBusNumOutputChannels);

protected:
    ProcessorSpec* spec;

private:
    struct SampleRateListener : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override;
        ProcessorSpecListener* owner = nullptr;
    };

    struct NumChannelsListener : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override;
        ProcessorSpecListener* owner = nullptr;
    };

    SampleRateListener sampleRateListener;
    NumChannelsListener numChannelsListener;

    JUCE_DECLARE_NON_COPYABLE (ProcessorSpecListener)
};

} // namespace vlib
