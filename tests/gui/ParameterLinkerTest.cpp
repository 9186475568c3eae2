/*
 * Drives a button that moves three host parameters as one group, and checks both sides of the
 * result: what the host receives and what the linker keeps in dragValues. A bare processor listens
 * to its own parameters and writes value changes and gestures to a text log. Tests set starting
 * values, send mouse input, then compare values, stored values and log. Host values stay within 0
 * to 1 while stored values may run past the ends, which preserves the distances between
 * parameters. Moving up means negative y and raises the values, by 0.004 per pixel at full speed.
 */
#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"
#include "vlib/gui/MyLookAndFeel.h"
#include "vlib/gui/ParameterLinker.h"

using namespace gui_testing;

namespace
{

const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

// Three parameters hosted by a bare processor, recording what reaches the host.
class Host : public juce::AudioProcessor,
             private juce::AudioProcessorParameter::Listener
{
public:
    // The defaults come out as 0.25, 0.5 and 0.75, which the reset tests expect. IDs count from 1
    // while the log uses the processor's index from 0, so R1 is logged as 0.
    Host()
    {
        for (int i = 0; i < 3; ++i)
        {
            auto parameter = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID ("R" + juce::String (i + 1), 1),
                                                                          "Range " + juce::String (i + 1),
                                                                          juce::NormalisableRange<float> (0.0f, 1.0f),
                                                                          0.25f * (float) (i + 1));
            parameters.push_back (parameter.get());
            parameter->addListener (this);
            // The processor takes ownership here. The raw pointer and the listener have to be set
            // up first, because release() empties the unique_ptr.
            addParameter (parameter.release());
        }
    }

    // Runs before the base class deletes the parameters, so the stored pointers are still valid
    // here.
    ~Host() override
    {
        for (auto* parameter : parameters)
            parameter->removeListener (this);
    }

    // Values are matched to parameters by position, so pass no more than three. setValue does not
    // call the listeners, and clearing the log makes a test count only what its own input causes.
    void set (std::initializer_list<float> values)
    {
        size_t i = 0;

        for (auto v : values)
            parameters[i++]->setValue (v);

        log.clear();
    }

    std::vector<float> values() const
    {
        std::vector<float> result;

        for (auto* parameter : parameters)
            result.push_back (parameter->getValue());

        return result;
    }

    std::vector<juce::RangedAudioParameter*> parameters;
    juce::StringArray log;

    const juce::String getName() const override { return "Host"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    // Logs the index without the value: the log is for order and counts, while values() gives the
    // numbers.
    void parameterValueChanged (int index, float) override { log.add ("value " + juce::String (index)); }
    void parameterGestureChanged (int index, bool starting) override
    {
        log.add ((starting ? "begin " : "end ") + juce::String (index));
    }
};

class ParameterLinkerTest : public ::testing::Test
{
protected:
    ParameterLinkerTest()
    {
        linker.parameters = host.parameters;
        // One entry per parameter, because expectValues reads them even when no drag took place.
        // The zeros also reveal whether a gesture has written to them.
        linker.dragValues.assign (host.parameters.size(), 0.0);
        linker.setSize (20, 20);
    }

    // Compares the clamped host values and the unclamped stored ones position by position. Both
    // lists need the same length, as the loop runs over the first.
    void expectValues (std::vector<float> expected, std::vector<double> stored, double tolerance = 1e-5)
    {
        const auto actual = host.values();

        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_NEAR (actual[i], expected[i], tolerance) << "parameter " << i;
            EXPECT_NEAR (linker.dragValues[i], stored[i], tolerance) << "stored " << i;
        }
    }

    int count (const juce::String& prefix) const
    {
        int n = 0;

        for (auto& entry : host.log)
            n += entry.startsWith (prefix) ? 1 : 0;

        return n;
    }

    std::shared_ptr<vlib::MyLookAndFeel> lookAndFeel = vlib::MyLookAndFeel::getSharedInstance();
    // The linker holds plain pointers to the host's parameters. Being declared after the host, it
    // is destroyed before them.
    Host host;
    vlib::ParameterLinker<vlib::PathButton> linker;
};

TEST_F (ParameterLinkerTest, DragMovesTheGroupAndComesBack)
{
    host.set ({ 0.2f, 0.5f, 0.9f });

    DirectGesture gesture (linker, { 10.0f, 10.0f });
    // 50 pixels add 0.2 to each value. The third goes from 0.9 to 1.1 in the store, but the host
    // gets 1.0. Keeping the 1.1 is what lets the way back end at 0.9 instead of 0.8.
    gesture.dragInSteps (0, -50, 10);
    expectValues ({ 0.4f, 0.7f, 1.0f }, { 0.4, 0.7, 1.1 });

    gesture.dragInSteps (0, 50, 10);
    expectValues ({ 0.2f, 0.5f, 0.9f }, { 0.2, 0.5, 0.9 });
    gesture.release();

    EXPECT_EQ (count ("begin"), 3);
    EXPECT_EQ (count ("end"), 3);
}

TEST_F (ParameterLinkerTest, GroupStopsWhenAllSitAtTheEndAndTurnsBackAtOnce)
{
    host.set ({ 0.2f, 0.5f, 0.9f });

    DirectGesture gesture (linker, { 10.0f, 10.0f });
    // The lowest value needs 0.8, or 200 pixels, to reach 1.0. The other 100 pixels add nothing,
    // so the stored values stop at 1.0, 1.3 and 1.7.
    gesture.dragInSteps (0, -300, 30);
    expectValues ({ 1.0f, 1.0f, 1.0f }, { 1.0, 1.3, 1.7 });

    // 300 pixels back subtract the full 1.2 from those stored values, so none of the surplus
    // travel has to be undone first.
    gesture.dragInSteps (0, 300, 30);
    expectValues ({ 0.0f, 0.1f, 0.5f }, { -0.2, 0.1, 0.5 });

    // And the same against the bottom end.
    gesture.dragInSteps (0, 400, 40);
    // Only 0.5 is left before the highest value reaches 0, which takes 125 of the 400 pixels. All
    // stored values move by exactly that amount, giving -0.7 and -0.4 for the others.
    expectValues ({ 0.0f, 0.0f, 0.0f }, { -0.7, -0.4, 0.0 });
}

TEST_F (ParameterLinkerTest, ModifierGivesAFifthOfTheSpeed)
{
    const juce::ModifierKeys fineKeys[] = { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier,
                                            juce::ModifierKeys::altModifier };

    for (const auto keys : fineKeys)
    {
        host.set ({ 0.2f, 0.5f, 0.9f });
        DirectGesture gesture (linker, { 10.0f, 10.0f });
        // 5 pixels at 0.004 give 0.02, and a fifth of that is 0.004. The key is held only while
        // dragging, since alt at the press would reset the group instead.
        gesture.dragInSteps (0, -5, 5, left.withFlags (keys.getRawFlags()));
        expectValues ({ 0.204f, 0.504f, 0.904f }, { 0.204, 0.504, 0.904 });
    }
}

TEST_F (ParameterLinkerTest, AltClickSetsDefaultsInOneGesturePerParameter)
{
    host.set ({ 0.2f, 0.5f, 0.9f });

    {
        DirectGesture gesture (linker, { 10.0f, 10.0f }, left.withFlags (juce::ModifierKeys::altModifier));
        gesture.dragBy (0, -40);
    }

    // Stored values still at their initial zeros show that the drag after an alt press is not
    // tracked.
    expectValues ({ 0.25f, 0.5f, 0.75f }, { 0.0, 0.0, 0.0 });
    // Parameter 1 was already at its default of 0.5 and is reported all the same. Each gesture
    // closes before the next one opens.
    EXPECT_EQ (host.log.joinIntoString (", "),
               "begin 0, value 0, end 0, begin 1, value 1, end 1, begin 2, value 2, end 2");
}

TEST_F (ParameterLinkerTest, DoubleClickSetsDefaults)
{
    host.set ({ 0.2f, 0.5f, 0.9f });
    // The handler is called directly with a hand-made event whose click count is 2, so no press or
    // release comes before it.
    linker.mouseDoubleClick (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                               &linker, &linker, juce::Time(), {}, juce::Time(), 2, false));
    // Exact comparison works because 0.25, 0.5 and 0.75 have exact float representations.
    EXPECT_EQ (host.values(), (std::vector<float> { 0.25f, 0.5f, 0.75f }));
    EXPECT_EQ (count ("begin"), 3);
    EXPECT_EQ (count ("end"), 3);
}

TEST_F (ParameterLinkerTest, RightClickSendsNothing)
{
    host.set ({ 0.2f, 0.5f, 0.9f });

    {
        DirectGesture gesture (linker, { 10.0f, 10.0f }, right);
        gesture.dragInSteps (0, -40, 4);
    }

    EXPECT_TRUE (host.log.isEmpty()) << host.log.joinIntoString (", ");
    EXPECT_EQ (host.values(), (std::vector<float> { 0.2f, 0.5f, 0.9f }));
}

TEST_F (ParameterLinkerTest, RightButtonMidDragFreezesTheGroupAndStillClosesTheGestures)
{
    host.set ({ 0.2f, 0.5f, 0.9f });

    {
        DirectGesture gesture (linker, { 10.0f, 10.0f });
        gesture.dragInSteps (0, -25, 5);
        // The first 25 pixels added 0.1. The right button joins here, and neither this step nor
        // the next one, with left alone again, may add more.
        gesture.dragBy (0, -25, left.withFlags (right.getRawFlags()));
        gesture.dragBy (0, -25, left);
    }

    expectValues ({ 0.3f, 0.6f, 1.0f }, { 0.3, 0.6, 1.0 });
    EXPECT_EQ (count ("begin"), 3);
    EXPECT_EQ (count ("end"), 3) << "a host must never be left with an open gesture";
}

TEST_F (ParameterLinkerTest, PointerComesBackWhereItWasPressed)
{
    host.set ({ 0.2f, 0.5f, 0.9f });
    // The press at y = 30 would fall outside the fixture's 20 pixel height.
    linker.setSize (20, 60);
    DesktopMouse mouse (linker, { 60, 300 });

    const juce::Point<float> pressAt (10.0f, 30.0f);
    mouse.press (pressAt);
    EXPECT_TRUE (linker.isDown());
    EXPECT_TRUE (juce::Desktop::getInstance().getMainMouseSource().isUnboundedMouseMovementEnabled());

    mouse.dragTo (pressAt.translated (0, -30));
    // Ends at y = -20, above the component, and the value still follows: 50 pixels raise 0.2 to
    // 0.4.
    mouse.dragTo (pressAt.translated (0, -50));
    EXPECT_NEAR (host.values()[0], 0.4f, 1e-5);

    mouse.release (pressAt.translated (0, -50));
    EXPECT_FALSE (linker.isDown());
    EXPECT_FALSE (juce::Desktop::getInstance().getMainMouseSource().isUnboundedMouseMovementEnabled());
    EXPECT_EQ (juce::Desktop::getMousePosition(), mouse.toScreen (pressAt).roundToInt());
    EXPECT_EQ (count ("end"), 3);
}

} // namespace
