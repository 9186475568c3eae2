#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "vlib/services/ProcessorSpecListener.h"

namespace vlib
{

/** "UNSUPPORTED SAMPLE RATE", shown only while the processor runs at a rate outside the
    ones it processes (there the audio passes untouched). Its owner places it.
*/
class SampleRateSupportPrefab : public juce::Label,
                                public ProcessorSpecListener
{
public:
    explicit SampleRateSupportPrefab (ProcessorSpec& specToFollow);

    void sampleRateChanged (double sampleRate) override;

    const double minSampleRate;
    const double maxSampleRate;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleRateSupportPrefab)
};

} // namespace vlib
