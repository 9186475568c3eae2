/*
 * A fixture editor whose parameter bindings, control bounds and reported channel counts tests can
 * inspect directly, since it makes its controls public and re-exports some members of its base.
 */
#pragma once

#include "tests/helpers/TestProcessor.h"
#include "vlib/gui/MyAudioProcessorEditor.h"

#include <vector>

namespace services_testing
{

// The smallest product editor: two sliders and a button bound to parameters, and a
// label that is bound to nothing.
class TestEditor : public vlib::MyAudioProcessorEditor
{
public:
    // The base is built before the members, so it receives the address of attachments before that
    // object exists and can do no more than keep it here.
    explicit TestEditor (TestProcessor& p)
        : vlib::MyAudioProcessorEditor (p, &attachments),
          attachments (p.parameters)
    {
        for (auto* slider : { &gain, &mix })
        {
            slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            addAndMakeVisible (slider);
        }

        addAndMakeVisible (link);
        addAndMakeVisible (label);

        attachSlider (gain, "GAIN");
        attachSlider (mix, "MIX");
        attachButton (link, "LINK");

        // Setting the size calls resized(), so it comes once the controls are in place.
        setSize (300, 100);
    }

    void resized() override
    {
        gain.setBounds (0, 0, 200, 20);
        mix.setBounds (0, 30, 200, 20);
        link.setBounds (0, 60, 100, 20);
        label.setBounds (100, 60, 100, 20);
    }

    void numChannelsChanged (int totalIn, int totalOut, int mainIn, int mainOut) override
    {
        channelCounts.push_back ({ totalIn, totalOut, mainIn, mainOut });
    }

    using vlib::MyAudioProcessorEditor::attachButton;
    using vlib::MyAudioProcessorEditor::attachSlider;
    using vlib::MyAudioProcessorEditor::componentParameterIndices;
    using vlib::MyAudioProcessorEditor::lookAndFeel;

    juce::Slider gain, mix;
    juce::ToggleButton link;
    juce::Label label;
    std::vector<std::vector<int>> channelCounts;

    // Declared after the controls, so it is destroyed before them and its bindings never outlive a
    // slider or button.
    vlib::ParameterAttachments attachments;
};

} // namespace services_testing
