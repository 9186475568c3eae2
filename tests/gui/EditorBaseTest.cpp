/*
 * Exercises the editor base class through TestEditor: binding controls to parameters, highlight
 * colours, the EditorState child of the parameter tree, undo grouping, channel counts, and the
 * shared look and feel and scale. Each test gets a fresh processor from the fixture, builds
 * editors on it, then acts through the controls or through the processor's state. HostDisplay
 * records what the processor tells its listeners, and Gesture drives a control while keeping the
 * framework's global button state in step. Undo steps and asynchronous results appear once the
 * tree has been copied or the message loop has run, so the order of those calls matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/gui/TestEditor.h"
#include "tests/helpers/SettingsTestSupport.h"
#include "tests/helpers/TestProcessor.h"
#include "vlib/gui/MyAudioProcessorEditor.h"
#include "vlib/gui/MyColourIds.h"

using namespace services_testing;

namespace
{

// What the host hears through updateHostDisplay.
struct HostDisplay : public juce::AudioProcessorListener
{
    // Registers with the processor for as long as this object lives, so the processor must outlive
    // it; changes made before construction, such as those from building an editor first, are not
    // counted.
    explicit HostDisplay (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostDisplay() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override { changes.push_back (details); }

    int nonParameterStateChanges() const
    {
        return (int) std::count_if (changes.begin(), changes.end(), [] (const ChangeDetails& d) {
            return d.nonParameterStateChanged && ! d.parameterInfoChanged && ! d.programChanged && ! d.latencyChanged;
        });
    }

    juce::AudioProcessor& processor;
    std::vector<ChangeDetails> changes;
};

// A mouse gesture delivered straight to one control, the framework's button state
// following it as the native layer would set it.
class Gesture
{
public:
    Gesture (juce::Component& c, juce::Point<float> at) : target (c), downAt (at), downTime (juce::Time::getCurrentTime())
    {
        // The global modifiers are set before the event, because code that runs on mouse-down or
        // on a timer may ask the framework for the button state rather than read it from the
        // event.
        juce::ModifierKeys::currentModifiers = buttonDown;
        target.mouseDown (event (at, false));
    }

    ~Gesture() { release(); }

    void dragTo (juce::Point<float> at)
    {
        target.mouseDrag (event (at, true));
        last = at;
    }

    void release()
    {
        if (released)
            return;

        // Set before the event is built: event() reads the flag and leaves the button out of the
        // modifiers once it is true.
        released = true;
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        target.mouseUp (event (last, true).withNewPosition (last));
    }

private:
    juce::MouseEvent event (juce::Point<float> at, bool dragged) const
    {
        return { juce::Desktop::getInstance().getMainMouseSource(), at, released ? juce::ModifierKeys() : buttonDown,
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY, &target, &target, juce::Time::getCurrentTime(),
                 downAt, downTime, 1, dragged };
    }

    const juce::ModifierKeys buttonDown { juce::ModifierKeys::leftButtonModifier };
    juce::Component& target;
    juce::Point<float> downAt, last { downAt };
    juce::Time downTime;
    bool released = false;
};

// Runs the message loop so that timers and posted callbacks can fire; without it a test body holds
// the message thread and they stay pending.
void dispatchFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

class EditorBaseTest : public ::testing::Test
{
protected:
    // The modifiers are global to the process, so a test that ends with a button still set would
    // leak it into the next.
    ~EditorBaseTest() override { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }

    float gain() const { return processor.parameters.getRawParameterValue ("GAIN")->load(); }

    int indexOf (const char* id) const { return processor.parameters.getParameter (id)->getParameterIndex(); }

    // A ValueTree is a handle to a shared node, so writing to the result changes the processor's
    // own state; with no such child the handle is invalid.
    juce::ValueTree editorStateChild() const { return processor.parameters.state.getChildWithName ("EditorState"); }

    int numEditorStateChildren() const
    {
        int n = 0;
        for (const auto& child : processor.parameters.state)
            n += child.hasType ("EditorState") ? 1 : 0;
        return n;
    }

    // Parameter changes reach the undo history when the tree state copies them into its
    // tree; a host's save does that at once. The first copy of a value is never recorded.
    void recordParameterChanges() { (void) processor.parameters.copyState(); }

    // Declared before the processor, so the settings folder is set up first and torn down last.
    SettingsFolder settings;
    TestProcessor processor;
};

} // namespace

TEST_F (EditorBaseTest, BoundControlsAnswerTheirParameterAndEverythingElseMinusOne)
{
    TestEditor editor (processor);

    EXPECT_EQ (editor.getControlParameterIndex (editor.gain), indexOf ("GAIN"));
    EXPECT_EQ (editor.getControlParameterIndex (editor.mix), indexOf ("MIX"));
    EXPECT_EQ (editor.getControlParameterIndex (editor.link), indexOf ("LINK"));
    EXPECT_NE (indexOf ("GAIN"), indexOf ("MIX"));

    EXPECT_EQ (editor.getControlParameterIndex (editor.label), -1);
    EXPECT_EQ (editor.getControlParameterIndex (editor), -1);
    // The lookup answers for the bound component itself, not for the parts a slider builds inside
    // it.
    for (auto* inner : editor.gain.getChildren())
        EXPECT_EQ (editor.getControlParameterIndex (*inner), -1);
}

TEST_F (EditorBaseTest, BoundControlsAreNamedAfterTheirParameter)
{
    TestEditor editor (processor);

    struct Case
    {
        juce::Component& control;
        const char* id;
        const char* name;
    };

    for (const auto& c : { Case { editor.gain, "GAIN", "Gain" }, Case { editor.mix, "MIX", "Mix" }, Case { editor.link, "LINK", "Link" } })
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (c.control.getComponentID(), c.id);
        EXPECT_EQ (c.control.getName(), c.name);
        EXPECT_EQ (c.control.getTitle(), c.name);
    }

    // The attachments are live: the controls show the parameters' values.
    EXPECT_DOUBLE_EQ (editor.gain.getValue(), 3.0);
    EXPECT_DOUBLE_EQ (editor.mix.getValue(), 0.5);
}

TEST_F (EditorBaseTest, BindingRunsTheControlsCallbacksOnceInOrder)
{
    // Declared before the editor: its attachments must go before the controls they bind.
    juce::TextButton button;
    juce::Slider slider, plain;
    TestEditor editor (processor);

    std::vector<juce::String> calls;
    button.onClick = [&] { calls.push_back ("click"); };
    button.onStateChange = [&] { calls.push_back ("state"); };
    editor.attachButton (button, "BYPASS");
    // The exact list shows that binding ran each callback once, click first; both were installed
    // beforehand to catch it.
    EXPECT_THAT (calls, ::testing::ElementsAre ("click", "state"));

    // The slider's callback runs when the slider already shows the parameter's value.
    std::vector<double> seen;
    slider.onValueChange = [&] { seen.push_back (slider.getValue()); };
    editor.attachSlider (slider, "MIX");
    ASSERT_FALSE (seen.empty());
    EXPECT_DOUBLE_EQ (seen.back(), 0.5);

    editor.attachSlider (plain, "GAIN");
    EXPECT_DOUBLE_EQ (plain.getValue(), 3.0);
}

TEST_F (EditorBaseTest, BindingAControlAgainKeepsTheLaterIndexAndBothAttachments)
{
    TestEditor editor (processor);
    const auto slidersBefore = editor.attachments.sliderAttachments.size();
    const auto entriesBefore = editor.componentParameterIndices.size();

    editor.attachSlider (editor.mix, "GAIN");

    EXPECT_EQ (editor.getControlParameterIndex (editor.mix), indexOf ("GAIN"));
    EXPECT_EQ (editor.mix.getComponentID(), "GAIN");
    // The attachment list grows by one while the index map keeps its size: the map holds one entry
    // per control, and the second binding overwrites it.
    EXPECT_EQ (editor.attachments.sliderAttachments.size(), slidersBefore + 1);
    EXPECT_EQ (editor.componentParameterIndices.size(), entriesBefore);
}

TEST_F (EditorBaseTest, HighlightRequestColoursTheMatchingControlOnly)
{
    TestEditor editor (processor);
    const auto id = vlib::MyColourIds::controlHighlightColourId;
    const juce::Colour suggested (0xffff8000);

    editor.setControlHighlight ({ indexOf ("MIX"), true, suggested });
    EXPECT_EQ (editor.mix.findColour (id), suggested);
    EXPECT_FALSE (editor.gain.isColourSpecified (id));
    EXPECT_FALSE (editor.link.isColourSpecified (id));

    editor.setControlHighlight ({ indexOf ("MIX"), false, suggested });
    EXPECT_TRUE (editor.mix.isColourSpecified (id));
    // Switching off stores a fully transparent colour instead of removing it, which is why the
    // colour still counts as specified here but not on a control that has had no request.
    EXPECT_EQ (editor.mix.findColour (id).getARGB(), 0x00000000u);

    editor.setControlHighlight ({ indexOf ("LINK"), true, suggested });
    EXPECT_EQ (editor.link.findColour (id), suggested);

    // A parameter no control belongs to: nothing changes.
    editor.setControlHighlight ({ indexOf ("BYPASS"), true, juce::Colours::red });
    editor.setControlHighlight ({ 1000, true, juce::Colours::red });
    EXPECT_EQ (editor.link.findColour (id), suggested);
    EXPECT_EQ (editor.mix.findColour (id).getARGB(), 0x00000000u);
    EXPECT_FALSE (editor.gain.isColourSpecified (id));
}

TEST_F (EditorBaseTest, EditorStateIsAddedOnceAfterTheExistingChildrenWithoutAnUndoStep)
{
    recordParameterChanges();
    const auto childrenBefore = processor.parameters.state.getNumChildren();
    ASSERT_GT (childrenBefore, 0);
    ASSERT_FALSE (processor.undoManager.canUndo());

    {
        TestEditor editor (processor);
        EXPECT_EQ (numEditorStateChildren(), 1);
        EXPECT_EQ (processor.parameters.state.getNumChildren(), childrenBefore + 1);
        // Children are numbered from zero, so the count before is the index of the appended child:
        // with 4 existing children the new one is at 4.
        EXPECT_TRUE (processor.parameters.state.getChild (childrenBefore).hasType ("EditorState"));

        // A second call finds the child already there and adds none; the same holds for the editor
        // reopened below.
        editor.attachEditorState();
        EXPECT_EQ (numEditorStateChildren(), 1);
    }

    TestEditor reopened (processor);
    EXPECT_EQ (numEditorStateChildren(), 1);
    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST_F (EditorBaseTest, ChangeUnderEditorStateReachesTheHostAsANonParameterStateChange)
{
    TestEditor editor (processor);
    HostDisplay host (processor);

    auto state = editorStateChild();
    state.setProperty ("zoom", 2, nullptr);
    EXPECT_EQ (host.nonParameterStateChanges(), 1);

    juce::ValueTree nested ("Panel");
    state.appendChild (nested, nullptr);
    nested.setProperty ("open", true, nullptr);
    // nested is still the same node after being appended. Adding it and setting its property raise
    // the count by one together, from 1 to 2.
    EXPECT_EQ (host.nonParameterStateChanges(), 2);

    // Elsewhere in the processor's state: not the editor's business.
    processor.parameters.state.setProperty ("other", 1, nullptr);
    EXPECT_EQ (host.nonParameterStateChanges(), 2);
}

TEST_F (EditorBaseTest, RestoredStateIsFollowedByTheEditor)
{
    // A saved state whose EditorState carries a value, and one without any.
    juce::MemoryBlock withEditorState, withoutEditorState;
    {
        TestProcessor other;
        other.parameters.state.appendChild (juce::ValueTree ("EditorState", { { "zoom", 3 } }), nullptr);
        other.getStateInformation (withEditorState);

        TestProcessor plain;
        plain.getStateInformation (withoutEditorState);
    }

    TestEditor editor (processor);
    HostDisplay host (processor);

    for (const auto* block : { &withEditorState, &withoutEditorState })
    {
        // Holds on to the old node, so it can still be written to after the restore has replaced
        // it in the tree.
        auto previous = editorStateChild();
        processor.setStateInformation (block->getData(), (int) block->getSize());

        auto restored = editorStateChild();
        ASSERT_TRUE (restored.isValid());
        // Trees compare by node, not by content, so this shows that a different node is in place.
        EXPECT_NE (restored, previous);
        EXPECT_EQ (numEditorStateChildren(), 1);

        const auto heard = host.nonParameterStateChanges();
        previous.setProperty ("stale", 1, nullptr);
        EXPECT_EQ (host.nonParameterStateChanges(), heard) << "the replaced tree is no longer followed";

        // The value has to differ, as setting an equal one sends no notice: the first pass goes
        // from 3 to 4, the second adds zoom to a tree without it.
        restored.setProperty ("zoom", 4, nullptr);
        EXPECT_EQ (host.nonParameterStateChanges(), heard + 1);
    }

    EXPECT_EQ ((int) editorStateChild()["zoom"], 4);
}

TEST_F (EditorBaseTest, DragAcrossSeveralTicksUndoesAsOneStep)
{
    TestEditor editor (processor);
    recordParameterChanges();

    {
        // The scope ends the gesture, so the mouse-up arrives before the last copy and the undo.
        Gesture drag (editor.gain, { 100.0f, 10.0f });
        for (const auto x : { 120.0f, 150.0f, 180.0f })
        {
            drag.dragTo ({ x, 10.0f });
            // Each move is put in the history on its own and followed by a wait of 1100 ms, long
            // enough for the tick that separates undo steps in the next test. With the button
            // held, the three moves must stay in one step.
            recordParameterChanges();
            dispatchFor (1100);
        }
    }

    recordParameterChanges();
    EXPECT_GT (gain(), 7.0f);

    processor.undoManager.undo();
    EXPECT_FLOAT_EQ (gain(), 3.0f);
    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST_F (EditorBaseTest, ChangesSeparatedByATickUndoAsTwoSteps)
{
    TestEditor editor (processor);
    recordParameterChanges();

    editor.gain.setValue (5.0, juce::sendNotificationSync);
    recordParameterChanges();
    // The tick falls between the change from 3 to 5 and the one from 5 to 7, so the first undo
    // gives 5 and the second gives 3.
    dispatchFor (1100);

    editor.gain.setValue (7.0, juce::sendNotificationSync);
    recordParameterChanges();

    processor.undoManager.undo();
    EXPECT_FLOAT_EQ (gain(), 5.0f);

    processor.undoManager.undo();
    EXPECT_FLOAT_EQ (gain(), 3.0f);
}

TEST_F (EditorBaseTest, EditorFollowsTheProcessorsChannelCounts)
{
    processor.prepareWith (48000.0, juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    // Lets notices from the first layout drain before the editor exists; the list below holds one
    // entry, for the second layout.
    dispatchFor (20);

    TestEditor editor (processor);
    processor.prepareWith (48000.0, juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo());
    dispatchFor (50);

    EXPECT_THAT (editor.channelCounts, ::testing::ElementsAre (std::vector<int> { 1, 2, 1, 2 }));
}

TEST_F (EditorBaseTest, OpenEditorsHoldTheSharedLookAndFeelAndInterfaceScale)
{
    writeSettings (settings.getSettingsFile(), { { "GlobalScaleFactor", "1.5" } });
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);

    std::weak_ptr<vlib::MyLookAndFeel> shared;
    {
        TestEditor first (processor);
        EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.5f);

        TestEditor second (processor);
        EXPECT_EQ (first.lookAndFeel, second.lookAndFeel);
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), first.lookAndFeel.get());

        // A weak pointer, since a strong one would keep the shared object alive past both editors
        // and the check for its end would fail.
        shared = first.lookAndFeel;
        juce::Desktop::getInstance().setGlobalScaleFactor (1.25f);
    }

    EXPECT_TRUE (shared.expired());
    EXPECT_EQ (readSettings (settings.getSettingsFile())["GlobalScaleFactor"], "1.25");
    // Desktop is shared by the whole process, so the scale is put back for later tests.
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
}

TEST_F (EditorBaseTest, UnknownParameterIdLeavesTheControlUnbound)
{
    juce::Slider slider;
    juce::TextButton button;
    TestEditor editor (processor);
    const auto sliders = editor.attachments.sliderAttachments.size();
    const auto buttons = editor.attachments.buttonAttachments.size();

    int calls = 0;
    slider.onValueChange = [&] { ++calls; };
    button.onClick = [&] { ++calls; };

    editor.attachSlider (slider, "MISSING");
    editor.attachButton (button, "MISSING");

    EXPECT_EQ (editor.getControlParameterIndex (slider), -1);
    EXPECT_EQ (editor.getControlParameterIndex (button), -1);
    EXPECT_TRUE (slider.getComponentID().isEmpty());
    EXPECT_EQ (editor.attachments.sliderAttachments.size(), sliders);
    EXPECT_EQ (editor.attachments.buttonAttachments.size(), buttons);
    EXPECT_EQ (calls, 0);
}
