#include <gtest/gtest.h>

#include "plugin/CalmorAudioProcessor.h"
#include "plugin/ParameterIDs.h"
#include "tests/helpers/MessageLoop.h"
#include "vlib/processor/SwitchParameter.h"

#include <cmath>

namespace
{

struct ValueRecorder : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float newValue) override { values.push_back (newValue); }
    void parameterGestureChanged (int, bool) override {}
    std::vector<float> values;
};

} // namespace

TEST (SwitchParameter, HoldsTheNearerEndOfWhatItIsSent)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float sent;
        float held;
    };
    // clang-format off
    const Case cases[] { { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 0.24f, 0.0f }, { 0.4999f, 0.0f }, { 0.5f, 1.0f },
                         { 0.76f, 1.0f }, { -3.0f, 0.0f }, { 7.0f, 1.0f }, { nan, 0.0f } };
    // clang-format on

    CalmorAudioProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sent);
        for (auto* id : { ParameterIDs::highPass, ParameterIDs::lowPass, ParameterIDs::hfBias, ParameterIDs::bypass })
        {
            auto* parameter = processor.parameters.getParameter (id);
            parameter->setValueNotifyingHost (c.sent);
            EXPECT_EQ (parameter->getValue(), c.held) << id;
            EXPECT_EQ (processor.parameters.getRawParameterValue (id)->load(), c.held) << id;
        }

        // The stages follow the switch as it reads.
        const auto on = c.held != 0.0f;
        EXPECT_EQ (processor.highPass.crossfade.requested.load(), ! on);
        EXPECT_EQ (processor.lowPass.crossfade.requested.load(), ! on);
        EXPECT_EQ (processor.hfBias.crossfade.requested.load(), ! on);
        EXPECT_EQ (processor.bypassCrossfade.requested.load(), on);
        EXPECT_EQ (processor.parameters.getParameter (ParameterIDs::bypass)->getCurrentValueAsText(),
                   on ? "Bypassed" : "Normal");
        EXPECT_EQ (processor.parameters.getParameter (ParameterIDs::hfBias)->getCurrentValueAsText(), on ? "On" : "Off");
    }
}

// A host is not told of a change a parameter makes while the host sets it, so a rounded
// value is announced again from the message thread; an exact one is not.
TEST (SwitchParameter, AnnouncesARoundedValueFromTheMessageThread)
{
    vlib::SwitchParameter parameter ({ "S", 1 }, "Switch", false);
    ValueRecorder recorder;
    parameter.addListener (&recorder);

    parameter.setValue (1.0f);
    testing_helpers::runMessageLoop (150);
    EXPECT_TRUE (recorder.values.empty());

    parameter.setValue (0.3f);
    parameter.setValue (0.7f);
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return ! recorder.values.empty(); }, 2000));
    testing_helpers::runMessageLoop (150);
    EXPECT_EQ (recorder.values, std::vector<float> { 1.0f });

    parameter.removeListener (&recorder);
}
