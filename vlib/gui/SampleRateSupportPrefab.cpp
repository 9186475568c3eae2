#include "vlib/gui/SampleRateSupportPrefab.h"

#include "vlib/gui/Palette.h"

namespace vlib
{

SampleRateSupportPrefab::SampleRateSupportPrefab (ProcessorSpec& specToFollow)
    : juce::Label ({}, {}),
      ProcessorSpecListener (specToFollow),
      maxSampleRate (384000.0)
{
    setText ("UNSUPPORTED SAMPLE RATE", juce::dontSendNotification);
    setColour (juce::Label::backgroundColourId, Palette::windowBackground);
    setJustificationType (juce::Justification::centred);

    // The broadcasters announce only later changes: show the current state at once.
    sampleRateChanged (spec->sampleRate.load());
    numChannelsChanged (spec->totalNumInputChannels.load(), spec->totalNumOutputChannels.load(),
                        spec->mainBusNumInputChannels.load(), spec->mainBusNumOutputChannels.load());
}

void SampleRateSupportPrefab::sampleRateChanged (double sampleRate)
{
    setVisible (sampleRate > maxSampleRate);
}

} // namespace vlib
