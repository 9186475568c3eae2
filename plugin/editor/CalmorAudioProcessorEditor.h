#pragma once

#include "plugin/editor/SixSlidersMarks.h"
#include "plugin/processor/CalmorAudioProcessor.h"
#include "vlib/gui/LinearMultiMeterSlider.h"
#include "vlib/gui/MainFooterPrefab.h"
#include "vlib/gui/MultiplicativeRangeConstrainer.h"
#include "vlib/gui/MyAudioProcessorEditor.h"
#include "vlib/gui/ParameterAttachments.h"
#include "vlib/gui/ParameterLinker.h"
#include "vlib/gui/PathButton.h"
#include "vlib/gui/RangeSlidersConstrainer.h"
#include "vlib/gui/SampleRateSupportPrefab.h"
#include "vlib/gui/SliderMarks.h"
#include "vlib/gui/TextBoxSlider.h"

#include <array>

/**
    The plug-in's window: the threshold and six range sliders with their band meters, the
    linker, the frequency limits with their band captions, the filter, bias and stereo-link
    controls, the scales and the footer, every control bound to its parameter.

    A 33 ms timer feeds the meters from the band levels and gains the audio thread leaves in
    the processor.
*/
class CalmorAudioProcessorEditor : public vlib::MyAudioProcessorEditor,
                                   public juce::Timer
{
public:
    using MeterSlider = vlib::LinearMultiMeterSlider<2>;

    /** A fixed view of one element, so the threshold slider is reached like a group of sliders. */
    template <typename T, size_t N>
    struct FixedView
    {
        T& operator[] (size_t index) const noexcept
        {
            jassert (index < N);
            return first[index];
        }
        T* begin() const noexcept { return first; }
        T* end() const noexcept { return first + N; }
        static constexpr size_t size() noexcept { return N; }

        T* first;
    };

    explicit CalmorAudioProcessorEditor (CalmorAudioProcessor& p);
    ~CalmorAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void numChannelsChanged (int totalNumInputChannels, int totalNumOutputChannels,
                             int mainBusNumInputChannels, int mainBusNumOutputChannels) override;
    void timerCallback() override;

    MeterSlider thresholdSlider;
    std::array<MeterSlider, 6> rangeSliders;
    FixedView<MeterSlider, 1> thresholdSliders { &thresholdSlider };

    vlib::ParameterLinker<vlib::PathButton> rangeLinker;
    std::array<juce::Label, 4> frequencyLabels;
    juce::Label thresholdLabel;
    juce::TextButton hfBiasButton;
    vlib::SliderMarks thresholdMarks;
    vlib::TextBoxSlider lowFreqSlider;
    vlib::TextBoxSlider highFreqSlider;
    vlib::RangeSlidersConstrainer<vlib::MultiplicativeRangeConstrainer> frequencyConstrainer;
    vlib::TextBoxSlider stereoLinkSlider;
    vlib::PathButton highPassButton { {} };
    vlib::PathButton lowPassButton { {} };
    juce::Label stereoLinkLabel;
    SixSlidersMarks rangeMarks;
    vlib::MainFooterPrefab footer { "Calmor Primo" };
    vlib::SampleRateSupportPrefab sampleRateSupport;
    vlib::ParameterAttachments attachments;
    CalmorAudioProcessor& audioProcessor;

private:
    void updateMeters();
    void updateFrequencyLabels();
    void setupAccessibility();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CalmorAudioProcessorEditor)
};
