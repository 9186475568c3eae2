#include <gtest/gtest.h>

#include "plugin/parameters/ParameterIDs.h"
#include "plugin/processor/CalmorAudioProcessor.h"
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

struct Case
{
    float sent;
    float held;
};

const float nan = std::numeric_limits<float>::quiet_NaN();

// clang-format off
const Case inBetweenValues[] { { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 0.24f, 0.0f }, { 0.4999f, 0.0f }, { 0.5f, 1.0f },
                               { 0.76f, 1.0f }, { -3.0f, 0.0f }, { 7.0f, 1.0f }, { nan, 0.0f } };
// clang-format on

} // namespace

TEST (SwitchParameter, HoldsTheNearerEndOfWhatItIsSent)
{
    CalmorAudioProcessor processor;

    for (const auto& c : inBetweenValues)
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

// Code that knows the switch as the framework's bool parameter reads and writes the same
// value as a host does through the normalised one.
TEST (SwitchParameter, EveryAccessorOfTheBoolParameterSeesTheValue)
{
    vlib::SwitchParameter parameter ({ "S", 1 }, "Switch", false);
    juce::AudioParameterBool& asBool = parameter;
    juce::AudioProcessorParameter& asParameter = parameter;

    for (const auto& c : inBetweenValues)
    {
        SCOPED_TRACE (c.sent);
        asParameter.setValueNotifyingHost (c.sent);
        EXPECT_EQ (asParameter.getValue(), c.held);
        EXPECT_EQ (asBool.get(), c.held != 0.0f);
        EXPECT_EQ ((bool) asBool, c.held != 0.0f);
    }

    // Assignment sets through the host's value, and only when the switch changes.
    ValueRecorder recorder;
    parameter.addListener (&recorder);

    for (const bool on : { true, true, false, false, true })
    {
        const auto changes = recorder.values.size();
        const auto wasOn = asBool.get();
        asBool = on;
        EXPECT_EQ (asParameter.getValue(), on ? 1.0f : 0.0f);
        EXPECT_EQ (asBool.get(), on);
        EXPECT_EQ (recorder.values.size(), changes + (wasOn != on ? 1 : 0));
    }

    parameter.removeListener (&recorder);
}

// A rounded value is not announced again later: every listener hears of a change once, while
// it is set, and nothing follows from the message thread.
TEST (SwitchParameter, NothingIsAnnouncedAfterASet)
{
    vlib::SwitchParameter parameter ({ "S", 1 }, "Switch", false);
    juce::AudioProcessorParameter& asParameter = parameter;
    ValueRecorder recorder;
    parameter.addListener (&recorder);

    asParameter.setValueNotifyingHost (0.3f);
    asParameter.setValueNotifyingHost (0.7f);
    asParameter.setValue (0.2f);
    const auto heardWhileSetting = recorder.values;
    testing_helpers::runMessageLoop (300);

    EXPECT_EQ (heardWhileSetting.size(), 2u);
    EXPECT_EQ (recorder.values, heardWhileSetting);
    EXPECT_EQ (asParameter.getValue(), 0.0f);

    parameter.removeListener (&recorder);
}
