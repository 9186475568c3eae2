#include <gtest/gtest.h>

#include "tests/integration/TestBundle.h"

#include <random>
#include <thread>

// A host sends the switches values between their ends, from its generic view and from the
// automation it plays. Through the built component and controller, driven as a host that is
// not built on the framework drives them: what the host reads back, saves and restores
// agree, and the plug-in reports no edit, since neither a user nor automation made one.
namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

struct Switch
{
    const char* title;
    const char* offText;
    const char* onText;
};

// clang-format off
const Switch switches[] { { "HPF Enable", "Off", "On" }, { "LPF Enable", "Off", "On" },
                          { "HF Bias", "Off", "On" },    { "Bypass", "Normal", "Bypassed" } };
// clang-format on

// Longer than several periods of any timer the plug-in's message thread might run.
void waitForLateEdits()
{
    std::this_thread::sleep_for (std::chrono::milliseconds (400));
}

class HostEdits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = loadTestBundleDirectly();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->prepare (sampleRate, blockSize));

        for (const auto& s : switches)
        {
            const auto id = plugin->findParameter (s.title);
            ASSERT_TRUE (id.has_value()) << s.title;
            ids.push_back (*id);
        }
    }

    // Values between the ends, the halfway point and its neighbours among them.
    std::vector<double> nextValues()
    {
        static const double awkward[] { 0.3, 0.7, 0.5, 0.4999, 0.001, 0.999, 0.24, 0.76 };
        std::uniform_real_distribution<double> inBetween (0.001, 0.999);
        std::vector<double> values;
        for (size_t i = 0; i < ids.size(); ++i)
            values.push_back (round < 2 ? awkward[(size_t) round * ids.size() + i] : inBetween (random));
        ++round;
        return values;
    }

    static double nearerEnd (double value) { return value >= 0.5 ? 1.0 : 0.0; }

    // A block of quiet noise that carries the changes, if any.
    void processBlock (const std::vector<host::DirectPlugin::Change>& changes = {}, bool playing = false)
    {
        std::vector<juce::AudioBuffer<float>> inputs (1, juce::AudioBuffer<float> (2, blockSize));
        std::vector<juce::AudioBuffer<float>> outputs (1, juce::AudioBuffer<float> (2, blockSize));
        std::uniform_real_distribution<float> noise (-0.01f, 0.01f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                inputs[0].setSample (c, i, noise (random));

        ASSERT_TRUE (plugin->process (inputs, outputs, blockSize, changes, playing));
    }

    // What the controller reads and shows, and what a state of the component restores,
    // against the ends expected.
    ::testing::AssertionResult restoresAs (const juce::MemoryBlock& state, const std::vector<double>& expected)
    {
        auto fresh = loadTestBundleDirectly();
        if (fresh == nullptr || ! fresh->setState (state))
            return ::testing::AssertionFailure() << "the state did not load";

        for (size_t i = 0; i < ids.size(); ++i)
            if (fresh->getParamNormalized (ids[i]) != expected[i])
                return ::testing::AssertionFailure() << switches[i].title << " restores as "
                                                     << fresh->getParamNormalized (ids[i]) << ", not " << expected[i];

        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<host::DirectPlugin> plugin;
    std::vector<juce::uint32> ids;
    std::mt19937 random { 4711 };
    int round = 0;
};

} // namespace

// A host's generic view sets a switch while the transport stands: the controller reads back
// the end the switch took at once, and shows its text.
TEST_F (HostEdits, AGenericViewReadsBackSavesAndRestoresTheNearerEnd)
{
    for (int r = 0; r < 8; ++r)
    {
        SCOPED_TRACE ("round " + juce::String (r));
        const auto sent = nextValues();
        std::vector<double> expected;

        for (size_t i = 0; i < ids.size(); ++i)
        {
            plugin->setParamNormalized (ids[i], sent[i]);
            expected.push_back (nearerEnd (sent[i]));

            const auto readBack = plugin->getParamNormalized (ids[i]);
            EXPECT_EQ (readBack, expected[i]) << switches[i].title << " sent " << sent[i];
            EXPECT_EQ (plugin->getParamText (ids[i], readBack), expected[i] != 0.0 ? switches[i].onText : switches[i].offText)
                << switches[i].title;
        }

        processBlock();
        const auto state = plugin->getState();
        EXPECT_TRUE (restoresAs (state, expected));

        // Other values, then the state again into this instance.
        for (size_t i = 0; i < ids.size(); ++i)
            plugin->setParamNormalized (ids[i], 1.0 - sent[i]);

        ASSERT_TRUE (plugin->setState (state));
        for (size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ (plugin->getParamNormalized (ids[i]), expected[i]) << switches[i].title << " after the restore";
    }

    waitForLateEdits();
    const auto edits = plugin->getEdits();
    EXPECT_EQ (edits.total(), 0) << edits.begun << " begun, " << edits.performed << " performed, " << edits.ended
                                 << " ended, " << edits.fromBlocks << " handed back from blocks";
}

// The host plays automation: each value reaches the component with a block, and the
// controller as the host shows it. The component keeps the nearer end, which its state
// saves, and the controller reads it back at once.
TEST_F (HostEdits, PlayedAutomationSavesTheNearerEndAndIsNotReportedBack)
{
    for (int r = 0; r < 8; ++r)
    {
        SCOPED_TRACE ("round " + juce::String (r));
        const auto sent = nextValues();
        std::vector<host::DirectPlugin::Change> changes;
        std::vector<double> expected;

        for (size_t i = 0; i < ids.size(); ++i)
        {
            changes.push_back ({ ids[i], sent[i] });
            plugin->setParamNormalized (ids[i], sent[i]);
            expected.push_back (nearerEnd (sent[i]));
        }

        processBlock (changes, true);
        processBlock ({}, true);

        for (size_t i = 0; i < ids.size(); ++i)
        {
            const auto readBack = plugin->getParamNormalized (ids[i]);
            EXPECT_EQ (readBack, expected[i]) << switches[i].title << " sent " << sent[i];
            EXPECT_EQ (plugin->getParamText (ids[i], readBack), expected[i] != 0.0 ? switches[i].onText : switches[i].offText)
                << switches[i].title;
        }

        EXPECT_TRUE (restoresAs (plugin->getState(), expected));
    }

    waitForLateEdits();
    const auto edits = plugin->getEdits();
    EXPECT_EQ (edits.total(), 0) << edits.begun << " begun, " << edits.performed << " performed, " << edits.ended
                                 << " ended, " << edits.fromBlocks << " handed back from blocks";
}

// Only a parameter of steps reads back the step it took: a continuous one reads back exactly
// what the host's view sent it, however the plug-in rounds it inside.
TEST_F (HostEdits, AContinuousParameterReadsBackWhatTheHostSent)
{
    struct Case
    {
        const char* title;
        double sent;
    };
    const Case cases[] { { "Threshold", 0.123456789 }, { "Stereo Link", 0.3337 }, { "Low Freq", 0.0021 }, { "Range 2", 0.50005 } };

    for (const auto& c : cases)
    {
        const auto id = plugin->findParameter (c.title);
        ASSERT_TRUE (id.has_value()) << c.title;
        plugin->setParamNormalized (*id, c.sent);
        EXPECT_EQ (plugin->getParamNormalized (*id), c.sent) << c.title;
    }
}
