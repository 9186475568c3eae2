#include "vlib/gui/SampleRateSupportPrefab.h"

#include "vlib/gui/Palette.h"
#include "vlib/processor/SupportedSampleRates.h"

namespace vlib
{

SampleRateSupportPrefab::SampleRateSupportPrefab (ProcessorSpec& specToFollow)
    : juce::Label ({}, {}),
      ProcessorSpecListener (specToFollow),
      minSampleRate (SupportedSampleRates::minimum),
      maxSampleRate (SupportedSampleRates::maximum)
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
    // Hidden at a rate of 0 (never prepared) and at one that is not a number.
    setVisible (sampleRate > 0.0 && (sampleRate < minSampleRate || sampleRate > maxSampleRate));
}

} // namespace vlib
