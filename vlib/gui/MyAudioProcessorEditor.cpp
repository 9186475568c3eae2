#include "vlib/gui/MyAudioProcessorEditor.h"

#include "vlib/gui/MyColourIds.h"

namespace vlib
{

MyAudioProcessorEditor::MyAudioProcessorEditor (MyAudioProcessor& processorToEdit, ParameterAttachments* attachments)
    : juce::AudioProcessorEditor (processorToEdit),
      ProcessorSpecListener (processorToEdit.processorSpec),
      undoManagerSetup (&processorToEdit.undoManager, *this, processorToEdit.getStateLock()),
      lookAndFeel (MyLookAndFeel::getSharedInstance()),
      parameterAttachments (attachments),
      myAudioProcessor (&processorToEdit)
{
    // A restore on a host's thread re-binds the child from there, under the processor's
    // state lock: the listener is added under it, so no restore falls between.
    const juce::ScopedLock lock (myAudioProcessor->getStateLock());
    attachEditorState();
    editorState.addListener (&editorStateListener);
}

MyAudioProcessorEditor::~MyAudioProcessorEditor()
{
    // A restore on another thread may be re-binding the child in this moment.
    const juce::ScopedLock lock (myAudioProcessor->getStateLock());
    editorState.removeListener (&editorStateListener);
    editorState = {};
}

juce::RangedAudioParameter* MyAudioProcessorEditor::findParameter (const char* parameterID) const
{
    auto* parameter = myAudioProcessor->parameters.getParameter (parameterID);

    // Controls are bound to the product's own fixed IDs; an unknown one is a typo, and
    // the control is left unbound.
    jassert (parameter != nullptr);
    return parameter;
}

void MyAudioProcessorEditor::recordControl (juce::Component& control, const juce::RangedAudioParameter& parameter)
{
    componentParameterIndices[&control] = parameter.getParameterIndex();
    control.setComponentID (parameter.getParameterID());
    control.setName (parameter.name);
    control.setTitle (parameter.name);
}

void MyAudioProcessorEditor::attachSlider (juce::Slider& control, const char* parameterID)
{
    auto* parameter = findParameter (parameterID);
    if (parameter == nullptr)
        return;

    parameterAttachments->addSliderAttachment (control, parameterID);
    recordControl (control, *parameter);

    if (control.onValueChange)
        control.onValueChange();
}

void MyAudioProcessorEditor::attachButton (juce::Button& control, const char* parameterID)
{
    auto* parameter = findParameter (parameterID);
    if (parameter == nullptr)
        return;

    parameterAttachments->addButtonAttachment (control, parameterID);
    recordControl (control, *parameter);

    if (control.onClick)
        control.onClick();

    if (control.onStateChange)
        control.onStateChange();
}

void MyAudioProcessorEditor::attachEditorState()
{
    // Hosts save and restore from any thread while the editor opens: the child is added,
    // and bound, under the lock that a save's copy and a restore take.
    const juce::ScopedLock lock (myAudioProcessor->getStateLock());
    editorState = myAudioProcessor->getOrAddStateChild (MyAudioProcessor::editorStateType);
}

void MyAudioProcessorEditor::setControlHighlight (ParameterControlHighlightInfo info)
{
    for (auto& [control, index] : componentParameterIndices)
    {
        juce::ignoreUnused (index);

        if (getControlParameterIndex (*control) == info.parameterIndex)
        {
            control->setColour (MyColourIds::controlHighlightColourId,
                                info.isHighlighted ? info.suggestedColour : juce::Colour());
            return;
        }
    }
}

int MyAudioProcessorEditor::getControlParameterIndex (juce::Component& control)
{
    const auto found = componentParameterIndices.find (&control);
    return found != componentParameterIndices.end() ? found->second : -1;
}

void MyAudioProcessorEditor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    myAudioProcessor->updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
}

void MyAudioProcessorEditor::valueTreeParentChanged (juce::ValueTree&)
{
    attachEditorState();
}

} // namespace vlib
