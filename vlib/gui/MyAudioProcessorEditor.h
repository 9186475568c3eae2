#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "vlib/gui/MyLookAndFeel.h"
#include "vlib/gui/ParameterAttachments.h"
#include "vlib/processor/MyAudioProcessor.h"
#include "vlib/services/PersistentGlobalScaleFactor.h"
#include "vlib/services/ProcessorSpecListener.h"
#include "vlib/services/UndoManagerSetup.h"

#include <map>

namespace vlib
{

/** The base of a plug-in's editor window.

    Follows the processor's sample rate and channel counts, groups the user's changes into
    undo steps with undo and redo keys, holds the shared look-and-feel and the persistent
    interface scale while the window is open, keeps the editor's own subtree "EditorState"
    in the processor's state and tells the host when it changes, and binds controls to
    parameters so that the host can ask which parameter a control sets.

    The derived editor owns the ParameterAttachments, declared after its controls, and
    calls attachSlider and attachButton from its constructor.
*/
class MyAudioProcessorEditor : public juce::AudioProcessorEditor,
                               public ProcessorSpecListener,
                               public juce::ValueTree::Listener
{
public:
    MyAudioProcessorEditor (MyAudioProcessor& processorToEdit, ParameterAttachments* attachments);
    ~MyAudioProcessorEditor() override;

    /** Binds the control to the parameter with that ID and names the control after it. */
    void attachSlider (juce::Slider& control, const char* parameterID);
    void attachButton (juce::Button& control, const char* parameterID);

    /** Points editorState at the "EditorState" child of the processor's state, adding one
        when the state has none.
    */
    void attachEditorState();

    void setControlHighlight (ParameterControlHighlightInfo info) override;
    int getControlParameterIndex (juce::Component& control) override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeParentChanged (juce::ValueTree& tree) override;

protected:
    UndoManagerSetup undoManagerSetup;
    std::shared_ptr<MyLookAndFeel> lookAndFeel;
    juce::ValueTree editorState;
    ParameterAttachments* parameterAttachments;
    MyAudioProcessor* myAudioProcessor;
    PersistentGlobalScaleFactor globalScaleFactor;
    std::map<juce::Component*, int> componentParameterIndices;

private:
    juce::RangedAudioParameter* findParameter (const char* parameterID) const;

    /** Records the parameter's index for the control and names the control after it. */
    void recordControl (juce::Component& control, const juce::RangedAudioParameter& parameter);

    // Listens to editorState for the editor. A restore calls it on the host's thread, under
    // the processor's state lock, while the message thread may be destroying the editor, whose
    // destruction rewrites its virtual table before it can take the lock: so the calls reach
    // the editor's own handlers directly, and this listener outlives the destructor's body.
    struct EditorStateListener : juce::ValueTree::Listener
    {
        explicit EditorStateListener (MyAudioProcessorEditor& owner) : editor (owner) {}

        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
        {
            editor.MyAudioProcessorEditor::valueTreePropertyChanged (tree, property);
        }

        void valueTreeParentChanged (juce::ValueTree& tree) override
        {
            editor.MyAudioProcessorEditor::valueTreeParentChanged (tree);
        }

        MyAudioProcessorEditor& editor;
    };

    EditorStateListener editorStateListener { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyAudioProcessorEditor)
};

} // namespace vlib
