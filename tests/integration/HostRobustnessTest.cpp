#include <gtest/gtest.h>

#include "tests/helpers/MessageLoop.h"
#include "tests/integration/TestBundle.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>

namespace
{

// Noise with loud bursts and stretches of silence, so every stage opens, closes and decays.
void fillTestSignal (juce::AudioBuffer<float>& buffer, std::mt19937& random, int offset)
{
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto phase = ((offset + i) / 2048) % 4;
            const auto level = phase == 0 ? 0.8f : phase == 1 ? 0.001f
                                             : phase == 2     ? 0.0f
                                                              : 1.0e-30f;
            buffer.setSample (c, i, level * noise (random));
        }
}

// Finite and never subnormal: what every host expects of an effect's output.
::testing::AssertionResult isWellFormed (const juce::AudioBuffer<float>& buffer, int numChannels)
{
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto sample = buffer.getSample (c, i);
            if (! std::isfinite (sample) || std::fpclassify (sample) == FP_SUBNORMAL)
                return ::testing::AssertionFailure() << "channel " << c << " sample " << i << " is " << sample;
        }

    return ::testing::AssertionSuccess();
}

void setRandomParameters (juce::AudioPluginInstance& instance, std::mt19937& random)
{
    std::uniform_real_distribution<float> normalised (0.0f, 1.0f);
    for (auto* parameter : instance.getParameters())
        parameter->setValueNotifyingHost (normalised (random));
}

} // namespace

TEST (HostRobustness, EverySampleRateAndBlockSizeGivesWellFormedOutput)
{
    auto plugin = loadTestBundle();
    ASSERT_NE (plugin, nullptr);
    auto& instance = plugin->getInstance();
    std::mt19937 random (7);

    for (const double sampleRate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        for (const int blockSize : { 1, 2, 7, 64, 512, 1000, 4096 })
        {
            SCOPED_TRACE (juce::String (sampleRate) + " Hz, blocks of " + juce::String (blockSize));
            ASSERT_TRUE (plugin->prepare (sampleRate, blockSize));

            const auto totalSamples = juce::jmax (blockSize * 3, 8192);
            juce::AudioBuffer<float> audio (2, totalSamples);

            for (int pass = 0; pass < 3; ++pass)
            {
                setRandomParameters (instance, random);
                fillTestSignal (audio, random, pass * totalSamples);
                plugin->process (audio);
                ASSERT_TRUE (isWellFormed (audio, 2));
            }
        }
    }
}

// A host may offer any rate. Outside the supported ones the audio comes back untouched;
// inside, with every stage on and the band limits at their extremes, it comes back finite
// and bounded, also where the high limit lies far above Nyquist.
TEST (HostRobustness, AtEveryRateAHostMayOfferTheOutputIsFiniteAndOutsideTheSupportedRatesUntouched)
{
    auto plugin = loadTestBundle();
    ASSERT_NE (plugin, nullptr);

    ASSERT_TRUE (plugin->setParameterText ("Threshold", "-30 dB"));
    for (int n = 1; n <= 6; ++n)
        ASSERT_TRUE (plugin->setParameterText ("Range " + juce::String (n), "-24 dB"));
    for (const auto* name : { "HPF Enable", "LPF Enable", "HF Bias" })
        ASSERT_TRUE (plugin->setParameterText (name, "On"));
    ASSERT_TRUE (plugin->setParameterText ("Stereo Link", "50"));

    struct Limits
    {
        const char* low;
        const char* high;
    };
    const Limits limits[] { { "25 Hz", "250 Hz" }, { "1.6 kHz", "16.0 kHz" }, { "25 Hz", "16.0 kHz" } };

    struct Case
    {
        double sampleRate;
        bool supported;
    };
    // clang-format off
    const Case cases[] {
        { 1000.0, false }, { 2900.0, false }, { 7999.0, false },
        { 8000.0, true }, { 8001.0, true }, { 11025.0, true }, { 384000.0, true },
        { 384001.0, false },
    };
    // clang-format on

    // Loud noise, then a full-scale tone at Nyquist, then silence.
    std::mt19937 random (5);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    juce::AudioBuffer<float> input (2, 16384);
    input.clear();
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 12288; ++i)
            input.setSample (c, i, i < 8192 ? noise (random) : (i % 2 == 0 ? 0.9f : -0.9f));

    for (const auto& limit : limits)
    {
        // The high limit first, so that the low one is never held at a tenth of it.
        ASSERT_TRUE (plugin->setParameterText ("High Freq", limit.high));
        ASSERT_TRUE (plugin->setParameterText ("Low Freq", limit.low));
        ASSERT_EQ (plugin->findParameter ("Low Freq")->getCurrentValueAsText(), limit.low);
        ASSERT_EQ (plugin->findParameter ("High Freq")->getCurrentValueAsText(), limit.high);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, limits " + limit.low + " to " + limit.high);
            ASSERT_TRUE (plugin->prepare (c.sampleRate, 512));

            auto output = input;
            plugin->process (output);

            bool untouched = true;
            float peak = 0.0f;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < output.getNumSamples(); ++i)
                {
                    const auto sample = output.getSample (ch, i);
                    ASSERT_TRUE (std::isfinite (sample)) << "channel " << ch << " sample " << i;
                    peak = juce::jmax (peak, std::abs (sample));
                    untouched = untouched && std::memcmp (&sample, input.getReadPointer (ch) + i, sizeof (float)) == 0;
                }

            EXPECT_LE (peak, 8.0f * 0.9f);
            EXPECT_EQ (untouched, ! c.supported);
        }
    }
}

// Hosts may hand over longer blocks than they announced: the plug-in then answers as if the
// block had come in pieces of the prepared size, for every stage.
TEST (HostRobustness, BlocksLongerThanPreparedComeOutAsInPiecesOfThePreparedSize)
{
    struct Case
    {
        int channels;
        int length;
    };
    const Case cases[] { { 2, 513 }, { 2, 4096 }, { 2, 65536 }, { 1, 4096 } };
    const auto preparedSize = 512;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels) + " channels, blocks of " + juce::String (c.length));

        auto oneBlock = loadTestBundle();
        auto inPieces = loadTestBundle();
        ASSERT_NE (oneBlock, nullptr);
        ASSERT_NE (inPieces, nullptr);

        for (auto* plugin : { oneBlock.get(), inPieces.get() })
        {
            ASSERT_TRUE (plugin->prepare (48000.0, preparedSize, c.channels, c.channels));

            for (const auto* setting : { "Threshold=-40 dB", "Range 1=-30 dB", "Range 4=-30 dB", "Range 6=-30 dB",
                                         "HPF Enable=On", "LPF Enable=On", "HF Bias=On", "Stereo Link=50%" })
            {
                const auto text = juce::String (setting);
                ASSERT_TRUE (plugin->setParameterText (text.upToFirstOccurrenceOf ("=", false, false),
                                                       text.fromFirstOccurrenceOf ("=", false, false)));
            }
        }

        std::mt19937 random (17);
        juce::AudioBuffer<float> input (c.channels, c.length);

        // Two blocks in a row, so the second starts from the state the first left.
        for (int pass = 0; pass < 2; ++pass)
        {
            fillTestSignal (input, random, pass * c.length);
            auto actual = input;
            auto expected = input;
            oneBlock->processAsOneBlock (actual);
            inPieces->process (expected);

            ASSERT_TRUE (isWellFormed (actual, c.channels));
            ASSERT_GT (expected.getMagnitude (0, c.length), 0.0f);

            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < c.length; ++i)
                    ASSERT_EQ (actual.getSample (ch, i), expected.getSample (ch, i))
                        << "pass " << pass << ", channel " << ch << ", sample " << i;
        }
    }
}

// A host may send any parameter a value that is not a number. The audio must not take it:
// the instance sounds as one that was never sent it, also once a sane value follows.
TEST (HostRobustness, AParameterValueThatIsNotANumberNeverReachesTheAudio)
{
    const auto notANumber = std::numeric_limits<float>::quiet_NaN();

    for (const auto* name : { "Threshold", "Range 1", "Range 6", "Low Freq", "High Freq", "Stereo Link" })
    {
        SCOPED_TRACE (name);

        auto sent = loadTestBundle();
        auto clean = loadTestBundle();
        ASSERT_NE (sent, nullptr);
        ASSERT_NE (clean, nullptr);

        for (auto* plugin : { sent.get(), clean.get() })
        {
            ASSERT_TRUE (plugin->prepare (48000.0, 256));
            ASSERT_TRUE (plugin->setParameterText ("Threshold", "-40 dB"));
            ASSERT_TRUE (plugin->setParameterText ("Range 3", "-24 dB"));
            ASSERT_TRUE (plugin->setParameterText ("HPF Enable", "On"));
        }

        std::mt19937 random (21);
        juce::AudioBuffer<float> input (2, 4096);

        for (int pass = 0; pass < 2; ++pass)
        {
            // The value that is not a number, then a sane one for both.
            sent->findParameter (name)->setValue (pass == 0 ? notANumber : 0.5f);
            if (pass == 1)
                clean->findParameter (name)->setValue (0.5f);

            fillTestSignal (input, random, pass * 4096);
            auto actual = input;
            auto expected = input;
            sent->process (actual);
            clean->process (expected);

            ASSERT_TRUE (isWellFormed (actual, 2)) << "pass " << pass;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 4096; ++i)
                    ASSERT_EQ (actual.getSample (c, i), expected.getSample (c, i))
                        << "pass " << pass << ", channel " << c << ", sample " << i;
        }
    }
}

TEST (HostRobustness, BusLayoutsAHostMayTry)
{
    auto plugin = loadTestBundle();
    ASSERT_NE (plugin, nullptr);
    auto& instance = plugin->getInstance();
    std::mt19937 random (11);

    struct Layout
    {
        int inputs;
        int outputs;
    };
    const Layout layouts[] { { 1, 1 }, { 1, 2 }, { 2, 1 }, { 2, 2 }, { 8, 8 }, { 0, 2 }, { 2, 0 } };

    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (juce::String (layout.inputs) + " in, " + juce::String (layout.outputs) + " out");

        if (! plugin->prepare (48000.0, 256, layout.inputs, layout.outputs))
            continue; // refusing a layout is a valid answer

        const auto channels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
        juce::AudioBuffer<float> audio (juce::jmax (1, channels), 4096);

        for (int pass = 0; pass < 4; ++pass)
        {
            setRandomParameters (instance, random);
            fillTestSignal (audio, random, pass * 4096);
            plugin->process (audio);
            ASSERT_TRUE (isWellFormed (audio, instance.getTotalNumOutputChannels()));
        }
    }
}

// A host may ask for anything before it sets up processing: only what the plug-in takes is
// answered as taken, and a set-up no buffer can be sized for is refused, not thrown out of
// the host's call. Afterwards the plug-in still plays as prepared.
TEST (HostRobustness, ArrangementsAndSetUpsThePlugInCannotTakeAreRefused)
{
    constexpr juce::uint64 mono = 1ull << 19, stereo = 3;

    struct Case
    {
        const char* what;
        std::vector<juce::uint64> inputs, outputs;
        bool taken;
        int channelsAfter;
    };
    // clang-format off
    const Case cases[] { { "stereo", { stereo }, { stereo }, true, 2 },
                         { "mono", { mono }, { mono }, true, 1 },
                         { "a second input bus", { stereo, stereo }, { stereo }, false, 2 },
                         { "a second output bus", { stereo }, { stereo, stereo }, false, 2 } };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto plugin = loadTestBundleDirectly();
        ASSERT_NE (plugin, nullptr);
        EXPECT_EQ (plugin->setBusArrangements (c.inputs, c.outputs), c.taken);

        EXPECT_FALSE (plugin->prepare (48000.0, -5));
        ASSERT_TRUE (plugin->prepare (48000.0, 256));

        const auto channels = c.channelsAfter;
        std::vector<juce::AudioBuffer<float>> inputs (1, juce::AudioBuffer<float> (channels, 256));
        std::vector<juce::AudioBuffer<float>> outputs (1, juce::AudioBuffer<float> (channels, 256));
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill (inputs[0].getWritePointer (ch), 0.5f, 256);

        ASSERT_TRUE (plugin->process (inputs, outputs, 256));
        EXPECT_TRUE (isWellFormed (outputs[0], channels));
        EXPECT_GT (outputs[0].getMagnitude (0, 0, 256), 0.1f);
    }
}

TEST (HostRobustness, StateAndParametersFromOtherThreadsWhileAudioRuns)
{
    auto plugin = loadTestBundle();
    ASSERT_NE (plugin, nullptr);
    auto& instance = plugin->getInstance();
    ASSERT_TRUE (plugin->prepare (48000.0, 128));

    const auto savedState = plugin->saveState();
    std::atomic<bool> running { true };
    std::atomic<bool> outputWellFormed { true };

    std::thread audio ([&] {
        std::mt19937 random (3);
        juce::AudioBuffer<float> block (2, 128);
        while (running)
        {
            fillTestSignal (block, random, 0);
            plugin->process (block);
            if (! isWellFormed (block, 2))
                outputWellFormed = false;
        }
    });

    std::thread automation ([&] {
        std::mt19937 random (5);
        while (running)
            setRandomParameters (instance, random);
    });

    std::atomic<bool> stateRoundsDone { false };
    std::thread stateThread ([&] {
        for (int round = 0; round < 200; ++round)
        {
            auto state = plugin->saveState();
            plugin->restoreState (round % 2 == 0 ? state : savedState);
        }
        stateRoundsDone = true;
    });

    // The host side of a state restore takes the message-thread lock, so this thread
    // keeps serving messages meanwhile, as a host's message thread does.
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return stateRoundsDone.load(); }, 120000));
    stateThread.join();
    running = false;
    audio.join();
    automation.join();

    EXPECT_TRUE (outputWellFormed);
}

// A host may hand over blocks whose buses do not match the layout, longer than it prepared
// for as well: more channels on a bus than the layout has, a bus more than the plug-in has,
// or a channel fewer. The plug-in reads and writes nothing outside the host's channels and
// its own buffers, every output the host gave comes back silent at any length, and the next
// block of the right shape is processed as usual.
TEST (HostRobustness, BlocksWhoseBusesDoNotFitTheLayoutComeOutSilentAtAnyLength)
{
    struct Case
    {
        const char* what;
        std::vector<int> inputs, outputs;
    };
    // clang-format off
    const Case cases[] { { "8 input channels", { 8 }, { 2 } },       { "8 output channels", { 2 }, { 8 } },
                         { "8 channels each way", { 8 }, { 8 } },    { "a second input bus", { 2, 2 }, { 2 } },
                         { "a second output bus", { 2 }, { 2, 2 } }, { "1 input channel", { 1 }, { 2 } } };
    // clang-format on
    const auto preparedSize = 256;

    const auto buffersFor = [] (const std::vector<int>& channelsPerBus, int length, float fill) {
        std::vector<juce::AudioBuffer<float>> buses;
        for (const auto channels : channelsPerBus)
        {
            buses.emplace_back (channels, length);
            for (int c = 0; c < channels; ++c)
                juce::FloatVectorOperations::fill (buses.back().getWritePointer (c), fill, length);
        }
        return buses;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto plugin = loadTestBundleDirectly();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->prepare (48000.0, preparedSize));

        for (const int length : { preparedSize + 1, 4 * preparedSize + 37, preparedSize, 7 })
        {
            SCOPED_TRACE ("blocks of " + juce::String (length));
            auto inputs = buffersFor (c.inputs, length, 0.5f);
            auto outputs = buffersFor (c.outputs, length, 0.25f); // what a previous block left

            plugin->process (inputs, outputs, length);

            for (size_t bus = 0; bus < outputs.size(); ++bus)
                for (int ch = 0; ch < outputs[bus].getNumChannels(); ++ch)
                    EXPECT_EQ (outputs[bus].getMagnitude (ch, 0, length), 0.0f) << "output bus " << bus << ", channel " << ch;
        }

        const auto length = 4 * preparedSize + 37;
        auto inputs = buffersFor ({ 2 }, length, 0.5f);
        auto outputs = buffersFor ({ 2 }, length, 0.0f);
        ASSERT_TRUE (plugin->process (inputs, outputs, length));
        EXPECT_TRUE (isWellFormed (outputs[0], 2));
        EXPECT_GT (outputs[0].getMagnitude (0, length - preparedSize, preparedSize), 0.1f);
    }
}
