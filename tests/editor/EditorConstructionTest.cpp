/*
 * Checks the state an editor comes up in: the parameter behind each control, focus order, colours,
 * texts, stacking and layout, and when the stereo link box and the sample rate warning are shown.
 * The tests open the editor through the fixture, which also holds its processor, so a value set on
 * one side can be read on the other. Whatever is set or prepared before openEditor() has to be
 * picked up while the editor is built. Later changes reach it through the attachments or, for
 * channel count and sample rate, once the message loop has run.
 */
#include <gtest/gtest.h>

#include "tests/editor/EditorTestSupport.h"
#include "tests/helpers/MessageLoop.h"
#include "vlib/gui/MyColourIds.h"

#include <cstring>

using editor_testing::EditorTest;
using BarMeter = vlib::LinearBarMeter;

namespace
{

// The text of a component for a failure message.
juce::String describe (const juce::Component& component)
{
    // The name wins, then the component ID. A component with neither gives an empty text, and the
    // failure message then shows only the compared values.
    return component.getName().isNotEmpty() ? component.getName() : component.getComponentID();
}

} // namespace

// Each row is driven twice, first from the parameter and then from the control. The two values of
// a row differ, so its last check passes only if the control really wrote to the parameter. The
// low frequency ends at 200 Hz, under a tenth of both high values (800 and 400 Hz), so the rule
// that pulls the low limit down leaves these rows alone.
TEST_F (EditorTest, BindsEveryControlToItsParameterInBothDirections)
{
    auto& e = openEditor();

    struct Binding
    {
        juce::Component* control;
        const char* id;
        const char* name;
        float fromHost;   // a value the host sets, which the control must show
        float fromEditor; // a value the control sets, which must reach the parameter
    };

    // clang-format off
    const Binding table[] {
        { &e.thresholdSlider.slider,   ParameterIDs::threshold,      "Threshold",    -60.0f,  -30.0f },
        { &e.rangeSliders[0].slider,   ParameterIDs::range (0),      "Range 1",      -12.0f,    3.0f },
        { &e.rangeSliders[1].slider,   ParameterIDs::range (1),      "Range 2",       -6.0f,   -1.5f },
        { &e.rangeSliders[2].slider,   ParameterIDs::range (2),      "Range 3",        6.0f,  -24.0f },
        { &e.rangeSliders[3].slider,   ParameterIDs::range (3),      "Range 4",       -3.0f,    4.0f },
        { &e.rangeSliders[4].slider,   ParameterIDs::range (4),      "Range 5",      -18.0f,   -9.0f },
        { &e.rangeSliders[5].slider,   ParameterIDs::range (5),      "Range 6",        2.0f,  -20.0f },
        { &e.lowFreqSlider,            ParameterIDs::lowFrequency,   "Low Freq",     100.0f,  200.0f },
        { &e.highFreqSlider,           ParameterIDs::highFrequency,  "High Freq",   8000.0f, 4000.0f },
        { &e.highPassButton,           ParameterIDs::highPass,       "HPF Enable",     1.0f,    0.0f },
        { &e.lowPassButton,            ParameterIDs::lowPass,        "LPF Enable",     1.0f,    0.0f },
        { &e.hfBiasButton,             ParameterIDs::hfBias,         "HF Bias",        1.0f,    0.0f },
        { &e.stereoLinkSlider,         ParameterIDs::stereoLink,     "Stereo Link",   40.0f,   75.0f },
        { &e.footer.bypassButton,      ParameterIDs::bypass,         "Bypass",         1.0f,    0.0f },
    };
    // clang-format on

    EXPECT_EQ (e.attachments.sliderAttachments.size(), 10u);
    // Together the two counts match the table's fourteen rows: seven meter sliders and three plain
    // sliders, then four buttons. An attachment added without a row here changes one of them.
    EXPECT_EQ (e.attachments.buttonAttachments.size(), 4u);

    for (const auto& binding : table)
    {
        SCOPED_TRACE (binding.id);
        auto* parameter = processor.parameters.getParameter (binding.id);
        // Ends the test on an unknown ID, because the pointer is dereferenced a few lines further
        // on.
        ASSERT_NE (parameter, nullptr);

        // The component ID has to be the parameter's ID: FocusOrderAndAccessibility looks a
        // button's parameter up by it.
        EXPECT_EQ (binding.control->getComponentID(), binding.id);
        EXPECT_EQ (binding.control->getName(), binding.name);
        EXPECT_EQ (binding.control->getTitle(), binding.name);
        // JUCE hosts use this index to find the parameter behind a control, so it must be the
        // processor's own index, not the row's position in the table.
        EXPECT_EQ (e.getControlParameterIndex (*binding.control), parameter->getParameterIndex());

        setParameter (binding.id, binding.fromHost);

        if (auto* slider = dynamic_cast<juce::Slider*> (binding.control))
        {
            EXPECT_NEAR (slider->getValue(), binding.fromHost, 1.0e-3);
            // The synchronous notification calls the attachment before setValue returns, so the
            // parameter can be read below without running the message loop.
            slider->setValue (binding.fromEditor, juce::sendNotificationSync);
        }
        else if (auto* button = dynamic_cast<juce::Button*> (binding.control))
        {
            // Buttons carry 0 or 1, and anything above 0.5 counts as on. The host switches the
            // button on and the control switches it off again.
            EXPECT_EQ (button->getToggleState(), binding.fromHost > 0.5f);
            button->setToggleState (binding.fromEditor > 0.5f, juce::sendNotificationSync);
        }

        EXPECT_NEAR (getParameter (binding.id), binding.fromEditor, 1.0e-3);
    }

    // Only the controls are bound, never their parts.
    EXPECT_EQ (e.getControlParameterIndex (e.thresholdSlider), -1);
    // The linker moves six parameters, so there is no single index it could report.
    EXPECT_EQ (e.getControlParameterIndex (e.rangeLinker), -1);
    EXPECT_EQ (e.getControlParameterIndex (e.thresholdLabel), -1);
}

TEST_F (EditorTest, FocusOrderAndAccessibility)
{
    auto& e = openEditor();

    // clang-format off
    const std::pair<juce::Component*, int> focusOrder[] {
        { &e.thresholdSlider, 1 },     { &e.rangeSliders[0], 2 },  { &e.rangeSliders[1], 3 },
        { &e.rangeSliders[2], 4 },     { &e.rangeSliders[3], 5 },  { &e.rangeSliders[4], 6 },
        { &e.rangeSliders[5], 7 },     { &e.lowFreqSlider, 8 },    { &e.highFreqSlider, 9 },
        { &e.highPassButton, 10 },     { &e.lowPassButton, 11 },   { &e.stereoLinkSlider, 12 },
        { &e.hfBiasButton, 13 },       { &e.footer.bypassButton, 14 },
    };
    // clang-format on

    for (const auto& [component, order] : focusOrder)
        EXPECT_EQ (component->getExplicitFocusOrder(), order) << describe (*component);

    // The order sits on the meter sliders, not on the sliders inside them.
    EXPECT_EQ (e.thresholdSlider.slider.getExplicitFocusOrder(), 0);
    // In JUCE an explicit order of 0 means that none was set. A number here as well would put the
    // same control into the order twice.
    EXPECT_EQ (e.rangeSliders[0].slider.getExplicitFocusOrder(), 0);

    // These stay out of the accessibility tree, so a screen reader does not stop at them. The
    // controls themselves carry titles, which the binding test checks.
    std::vector<juce::Component*> hidden { &e.thresholdLabel, &e.stereoLinkLabel, &e.rangeLinker };
    for (auto& label : e.frequencyLabels)
        hidden.push_back (&label);

    for (auto* component : hidden)
        EXPECT_FALSE (component->isAccessible()) << describe (*component);

    for (auto* button : std::initializer_list<juce::Button*> { &e.highPassButton, &e.lowPassButton, &e.hfBiasButton })
    {
        // Being toggleable only describes the button; it is getClickingTogglesState that makes a
        // click flip it. Both are needed for the click below to reach the parameter.
        EXPECT_TRUE (button->isToggleable()) << describe (*button);
        EXPECT_TRUE (button->getClickingTogglesState()) << describe (*button);

        // A click switches the parameter, as a user's would.
        const auto before = button->getToggleState();
        // triggerClick only posts a message, so the old state is read first and the loop has to
        // run before anything changes. If the wait times out, its result is dropped and the
        // parameter check below fails instead.
        button->triggerClick();
        testing_helpers::runMessageLoopUntil ([&] { return button->getToggleState() != before; }, 1000);
        EXPECT_NE (getParameter (button->getComponentID().toRawUTF8()) > 0.5f, before) << describe (*button);
    }
}

TEST_F (EditorTest, MeterColours)
{
    auto& e = openEditor();

    struct Expected
    {
        const BarMeter* meter;
        juce::uint32 bar;
        juce::uint32 below; // 0 where the colour is left to the look-and-feel
    };

    // The pointers lead into the open editor's meters, so the table may be used only while that
    // editor lives. Within a meter slider the first meter has the brighter colours and the second
    // the darker ones.
    std::vector<Expected> table { { &e.thresholdSlider.meters[0], 0xff808080, 0 },
                                  { &e.thresholdSlider.meters[1], 0xff474747, 0 } };

    for (auto& rangeSlider : e.rangeSliders)
    {
        // A range bar has two colours: rose where it rises above 0 dB for boost, green where it
        // hangs below it for attenuation.
        table.push_back ({ &rangeSlider.meters[0], 0xffd06d7f, 0xff6dd080 });
        table.push_back ({ &rangeSlider.meters[1], 0xff733c46, 0xff3c7347 });
    }

    for (const auto& expected : table)
    {
        EXPECT_EQ (expected.meter->findColour (BarMeter::barColourId).getARGB(), expected.bar);

        // Without this test a 0 would be compared as transparent black, although it stands for no
        // expectation.
        if (expected.below != 0)
        {
            EXPECT_EQ (expected.meter->findColour (BarMeter::barBelowColourId).getARGB(), expected.below);
        }
    }

    // Threshold bars stand on the bottom of the scale, range bars on 0 dB.
    for (auto& meter : e.thresholdSlider.meters)
    {
        EXPECT_FLOAT_EQ (meter.secondValue, -140.0f);
        EXPECT_FLOAT_EQ (meter.range.start, -140.0f);
        EXPECT_FLOAT_EQ (meter.range.end, 0.0f);
        // A skew above 1 gives more of the scale to its upper end. Halfway through the range, -70
        // dB lies at 0.5 to the power of 1.8, about 0.29 of the way up.
        EXPECT_FLOAT_EQ (meter.range.skew, 1.8f);
    }

    for (auto& rangeSlider : e.rangeSliders)
    {
        for (auto& meter : rangeSlider.meters)
        {
            EXPECT_FLOAT_EQ (meter.secondValue, 0.0f);
            EXPECT_FLOAT_EQ (meter.range.start, -24.0f);
            EXPECT_FLOAT_EQ (meter.range.end, 6.0f);
        }
    }

    // The linker draws no outline in any state.
    for (auto id : { vlib::MyColourIds::Button::outlineColourId, vlib::MyColourIds::Button::outlineOnColourId,
                     vlib::MyColourIds::Button::outlineDownColourId, vlib::MyColourIds::Button::outlineOverColourId })
        EXPECT_TRUE (e.rangeLinker.findColour (id).isTransparent());
}

TEST_F (EditorTest, ControlsTextsAndLinker)
{
    auto& e = openEditor();

    EXPECT_EQ (e.thresholdLabel.getText(), "Threshold");
    EXPECT_EQ (e.stereoLinkLabel.getText(), "St.link");
    EXPECT_EQ (e.hfBiasButton.getButtonText(), "HF BIAS");
    EXPECT_EQ (e.stereoLinkLabel.getAttachedComponent(), &e.stereoLinkSlider);
    // Attached but not on the left, the label is kept above the slider by JUCE, with the slider's
    // width. In the layout test it starts at 185 and is 24 high, so it ends at 209, the slider's
    // top edge.
    EXPECT_FALSE (e.stereoLinkLabel.isAttachedOnLeft());
    EXPECT_EQ (e.stereoLinkLabel.getJustificationType(), juce::Justification::centredBottom);
    EXPECT_EQ (e.thresholdLabel.getJustificationType(), juce::Justification::centred);

    for (auto& label : e.frequencyLabels)
        EXPECT_EQ (label.getJustificationType(), juce::Justification::centred);

    for (auto* meterSlider : { &e.thresholdSlider, &e.rangeSliders[0], &e.rangeSliders[5] })
    {
        auto& slider = meterSlider->slider;
        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearVertical);
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_TRUE (slider.isTextBoxEditable());
        EXPECT_EQ (slider.getTextBoxWidth(), 72);
        EXPECT_EQ (slider.getTextBoxHeight(), 25);
    }

    // The sensitivity is the drag distance in pixels for the full range, so a larger number means
    // a finer control.
    EXPECT_EQ (e.stereoLinkSlider.getMouseDragSensitivity(), 400);
    EXPECT_EQ (e.lowFreqSlider.getMouseDragSensitivity(), 450);

    // The linker drags the six ranges, in order.
    ASSERT_EQ (e.rangeLinker.parameters.size(), 6u);
    // Compares pointers: the linker has to hold the processor's own parameter objects, with entry
    // i belonging to range i.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ (e.rangeLinker.parameters[i], processor.parameters.getParameter (ParameterIDs::range ((int) i)));

    // One slot for each linked parameter, all zero in an editor that has just opened.
    EXPECT_EQ (e.rangeLinker.dragValues, std::vector<double> (6, 0.0));

    // The switches draw their paths; the scales have every mark.
    EXPECT_FALSE (e.highPassButton.path.isEmpty());
    EXPECT_FALSE (e.lowPassButton.path.isEmpty());
    EXPECT_FALSE (e.rangeLinker.path.isEmpty());
    EXPECT_EQ (e.thresholdMarks.getMarkBounds().size(), 7u);
    EXPECT_EQ (e.rangeMarks.getGeometry().size(), 6u);

    // Hosts may not resize the window, and it has no corner to drag.
    EXPECT_FALSE (e.isResizable());
    EXPECT_EQ (e.resizableCorner, nullptr);
    EXPECT_EQ (e.getWidth(), 584);
    EXPECT_EQ (e.getHeight(), 340);
}

// JUCE paints later children over earlier ones and offers them the mouse first, so the order
// matters wherever bounds overlap. The marks share their area with the sliders and must lie
// beneath them. The linker reaches from x 72 to 117, across the edges of the threshold slider
// (ending at 76) and the first range slider (starting at 112), and lies beneath both.
TEST_F (EditorTest, ChildrenInTheirStackingOrder)
{
    auto& e = openEditor();

    std::vector<juce::Component*> expected { &e.footer, &e.lowFreqSlider, &e.highFreqSlider, &e.stereoLinkSlider,
                                             &e.stereoLinkLabel, &e.thresholdMarks, &e.rangeLinker, &e.rangeMarks,
                                             &e.thresholdSlider };

    for (auto& rangeSlider : e.rangeSliders)
        expected.push_back (&rangeSlider);

    for (auto* component : std::initializer_list<juce::Component*> { &e.highPassButton, &e.lowPassButton,
                                                                     &e.hfBiasButton, &e.thresholdLabel })
        expected.push_back (component);

    for (auto& label : e.frequencyLabels)
        expected.push_back (&label);

    expected.push_back (&e.sampleRateSupport);

    // The equal count catches a child missing from the list and keeps the index below within
    // range.
    ASSERT_EQ ((size_t) e.getNumChildComponents(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (e.getChildComponent ((int) i), expected[i]) << "child " << i << ": " << describe (*expected[i]);
}

TEST_F (EditorTest, StereoLinkFollowsTheInputsAtOpening)
{
    {
        // Never prepared: no channels yet.
        auto& e = openEditor();
        EXPECT_FALSE (e.stereoLinkSlider.isVisible());
        EXPECT_FALSE (e.stereoLinkLabel.isVisible());
        // The reference above dies with this editor, which is why it lives in a block of its own.
        // The second editor is then built on a processor that has its channels.
        editor.reset();
    }

    // Shown at once, before any change message arrives.
    prepare (2);
    auto& e = openEditor();
    EXPECT_TRUE (e.stereoLinkSlider.isVisible());
    EXPECT_TRUE (e.stereoLinkLabel.isVisible());
}

TEST_F (EditorTest, FrequencyBoxesOpenOnTheClampedLimits)
{
    // The high limit first, then a low limit the rule pulls down to a tenth of it.
    setParameter (ParameterIDs::highFrequency, 5000.0f);
    setParameter (ParameterIDs::lowFrequency, 2000.0f);
    // The rule keeps the low limit at or below a tenth of the high one: 5000 / 10 = 500, so the
    // 2000 Hz asked for becomes 500.
    ASSERT_FLOAT_EQ (processor.bandLimits.load().low, 500.0f);
    ASSERT_FLOAT_EQ (processor.bandLimits.load().high, 5000.0f);

    auto& e = openEditor();

    EXPECT_DOUBLE_EQ (e.lowFreqSlider.getValue(), 500.0);
    EXPECT_DOUBLE_EQ (e.highFreqSlider.getValue(), 5000.0);

    // The captions divide the band into five equal ratios. From 500 to 5000 Hz the step is the
    // fifth root of 10, about 1.585, which gives 792, 1256, 1991 and 3155 Hz. From 1000 Hz on they
    // are written in kHz with one decimal.
    const juce::StringArray captions { "792 Hz", "1.3 kHz", "2.0 kHz", "3.2 kHz" };
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (e.frequencyLabels[(size_t) k].getText(), captions[k]);
}

TEST_F (EditorTest, SampleRateWarningCoversTheControls)
{
    prepare (2, 768000.0);
    auto& e = openEditor();
    // A new component is invisible until told otherwise, and getComponentAt finds nothing in an
    // invisible one.
    e.setVisible (true);

    EXPECT_TRUE (e.sampleRateSupport.isVisible());
    EXPECT_EQ (e.getChildComponent (e.getNumChildComponents() - 1), &e.sampleRateSupport);
    // Without the warning this point would belong to the third range slider, which covers x 256 to
    // 328 and y 29 to 311.
    EXPECT_EQ (e.getComponentAt (300, 150), &e.sampleRateSupport);
    // The button's bounds are relative to the footer, so the footer's position is added to get
    // editor coordinates. The warning ends where the footer begins, at y 315, and leaves bypass
    // within reach.
    EXPECT_EQ (e.getComponentAt (e.footer.bypassButton.getBounds().getCentre() + e.footer.getPosition()),
               &e.footer.bypassButton);
}

// The warning and the processor's pass-through are one rule: an editor open while the rate
// changes, and one opened at the rate, show it exactly where a block comes back untouched.
TEST_F (EditorTest, SampleRateWarningShowsExactlyWhereTheAudioPassesUntouched)
{
    // Every stage on, so that wherever the chain runs it changes the sound.
    setParameter (ParameterIDs::threshold, -30.0f);
    for (auto* id : ParameterIDs::ranges)
        setParameter (id, -24.0f);
    for (auto* id : { ParameterIDs::highPass, ParameterIDs::lowPass, ParameterIDs::hfBias })
        setParameter (id, 1.0f);

    // This editor stays open through all the cases. It has to show the warning at the first rate,
    // hide it at 8000 Hz and show it again at 384001 Hz.
    auto& openBefore = openEditor();
    EXPECT_FALSE (openBefore.sampleRateSupport.isVisible()) << "never prepared";

    // The supported rates run from 8000 to 384000 Hz, both included. The cases step over each
    // limit by 1 Hz: 7999 and 8000, 384000 and 384001.
    struct Case
    {
        double sampleRate;
        bool unsupported;
    };
    // clang-format off
    const Case cases[] {
        { 1.0, true }, { 100.0, true }, { 1000.0, true }, { 1550.0, true }, { 2000.0, true }, { 2900.0, true },
        { 3000.0, true }, { 4000.0, true }, { 7999.0, true },
        { 8000.0, false }, { 8001.0, false }, { 11025.0, false }, { 44100.0, false }, { 384000.0, false },
        { 384001.0, true }, { 768000.0, true },
    };
    // clang-format on

    juce::Random random (3);
    juce::AudioBuffer<float> input (2, 512);
    // Noise between -0.25 and 0.25, the same in every run because the seed is fixed. The buffer
    // stays unchanged as the reference, and each case processes a copy.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (c, i, 0.5f * (random.nextFloat() - 0.5f));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        prepare (2, c.sampleRate);

        juce::AudioBuffer<float> output;
        output.makeCopyOf (input);
        juce::MidiBuffer midi;
        processor.processBlock (output, midi);

        // Compares bit for bit, without a tolerance: one altered sample in either channel means
        // that the chain ran.
        bool untouched = true;
        for (int ch = 0; ch < 2; ++ch)
            untouched = untouched
                     && std::memcmp (output.getReadPointer (ch), input.getReadPointer (ch), sizeof (float) * 512) == 0;
        EXPECT_EQ (untouched, c.unsupported);

        // The open editor hears of the new rate through the message loop, so it gets up to two
        // seconds. It is held against what the audio did, not against the table.
        EXPECT_TRUE (testing_helpers::runMessageLoopUntil (
            [&] { return openBefore.sampleRateSupport.isVisible() == untouched; }, 2000));

        // A second editor on the same processor, destroyed at the end of each case. No message
        // loop runs before the check, so its constructor has to set the warning by itself.
        CalmorAudioProcessorEditor openedNow (processor);
        EXPECT_EQ (openedNow.sampleRateSupport.isVisible(), untouched);
    }
}

// The columns are 72 wide. The range sliders start at 112 + 72 * i, and the last ends at 544, as
// do the marks beneath them. The four captions fill the columns of sliders 1 to 4, while the
// frequency boxes sit over the outer two, inset by 4 on each side: 112 + 4 = 116 and 472 + 4 =
// 476.
TEST_F (EditorTest, LayoutAtTheWindowSize)
{
    auto& e = openEditor();
    // The bounds below hold for this size only, so another size ends the test here.
    ASSERT_EQ (e.getLocalBounds(), juce::Rectangle<int> (0, 0, 584, 340));

    using R = juce::Rectangle<int>;
    // clang-format off
    const std::pair<juce::Component*, R> table[] {
        { &e.footer,               R (0, 315, 584, 25) },
        { &e.sampleRateSupport,    R (0, 0, 584, 315) },
        { &e.thresholdLabel,       R (4, 4, 72, 25) },
        { &e.highPassButton,       R (79, 4, 30, 25) },
        { &e.lowFreqSlider,        R (116, 4, 64, 25) },
        { &e.frequencyLabels[0],   R (184, 4, 72, 25) },
        { &e.frequencyLabels[1],   R (256, 4, 72, 25) },
        { &e.frequencyLabels[2],   R (328, 4, 72, 25) },
        { &e.frequencyLabels[3],   R (400, 4, 72, 25) },
        { &e.highFreqSlider,       R (476, 4, 64, 25) },
        { &e.lowPassButton,        R (547, 4, 30, 25) },
        { &e.thresholdSlider,      R (4, 29, 72, 282) },
        { &e.thresholdMarks,       R (4, 29, 72, 282) },
        { &e.rangeLinker,          R (72, 135, 45, 45) },
        { &e.rangeMarks,           R (112, 29, 432, 282) },
        { &e.rangeSliders[0],      R (112, 29, 72, 282) },
        { &e.rangeSliders[1],      R (184, 29, 72, 282) },
        { &e.rangeSliders[2],      R (256, 29, 72, 282) },
        { &e.rangeSliders[3],      R (328, 29, 72, 282) },
        { &e.rangeSliders[4],      R (400, 29, 72, 282) },
        { &e.rangeSliders[5],      R (472, 29, 72, 282) },
        { &e.hfBiasButton,         R (543, 140, 38, 35) },
        { &e.stereoLinkSlider,     R (542, 209, 40, 25) },
        { &e.stereoLinkLabel,      R (542, 185, 40, 24) },
    };
    // clang-format on

    for (const auto& [component, bounds] : table)
        EXPECT_EQ (component->getBounds(), bounds) << describe (*component);

    // The range marks follow the first range slider's final track: the 6 dB mark on its
    // top end, the -24 dB mark on its bottom end.
    const auto& geometry = e.rangeMarks.getGeometry();
    // Guards front() and back(), which must not be called on an empty container.
    ASSERT_EQ (geometry.size(), 6u);
    auto& reference = e.rangeSliders[0].slider;
    // Marks and range sliders share their top edge, y 29 in the table, so the slider's pixel
    // position is compared without conversion. The cast drops the fraction, as the text box has
    // whole-pixel bounds.
    EXPECT_EQ (geometry.front().textBox.getCentreY(), (int) reference.getPositionOfValue (6.0));
    EXPECT_EQ (geometry.back().textBox.getCentreY(), (int) reference.getPositionOfValue (-24.0));
    EXPECT_EQ (geometry.front().ticks.getBounds().getX(), 48);
}

TEST_F (EditorTest, NeverPreparedProcessorShowsMetersAtRest)
{
    auto& e = openEditor();
    // Calls the tick directly, so the result does not depend on when the timer fires.
    e.timerCallback();

    for (auto& meter : e.thresholdSlider.meters)
        EXPECT_FLOAT_EQ (meter.value, -140.0f);

    // Close to 0 rather than exactly 0, because the meter feed works out its decibels by
    // approximation.
    for (auto& rangeSlider : e.rangeSliders)
        for (auto& meter : rangeSlider.meters)
            EXPECT_NEAR (meter.value, 0.0f, 0.02f);
}
