#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace vlib
{

/** Holds the attachments that bind an editor's controls to their parameters.

    The editor declares it after all of its controls, so every attachment is gone before
    the control it binds.
*/
class ParameterAttachments
{
public:
    explicit ParameterAttachments (juce::AudioProcessorValueTreeState& parameters);

    void addSliderAttachment (juce::Slider& slider, const char* parameterID);
    void addButtonAttachment (juce::Button& button, const char* parameterID);

    juce::AudioProcessorValueTreeState& parameterState;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;

private:
    JUCE_DECLARE_NON_COPYABLE (ParameterAttachments)
};

} // namespace vlib
