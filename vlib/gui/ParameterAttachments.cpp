/*
 * Creates framework attachments that tie controls to parameters by ID and stores them, so each
 * binding lasts as long as this object.
 */
#include "vlib/gui/ParameterAttachments.h"

namespace vlib
{

ParameterAttachments::ParameterAttachments (juce::AudioProcessorValueTreeState& parameters)
    : parameterState (parameters)
{
}

void ParameterAttachments::addSliderAttachment (juce::Slider& slider, const char* parameterID)
{
    // Constructing the attachment also moves the slider to the parameter's current value.
    sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        parameterState, juce::String (parameterID), slider));
}

void ParameterAttachments::addButtonAttachment (juce::Button& button, const char* parameterID)
{
    buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        parameterState, juce::String (parameterID), button));
}

} // namespace vlib
