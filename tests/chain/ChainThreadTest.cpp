#include <gtest/gtest.h>

#include "tests/chain/ChainTestSupport.h"

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

using namespace chain_test;

// Automation and an editor's meter reads race with the audio thread as they do in a
// host; built with ThreadSanitizer, any unsynchronised access is reported.
TEST (ChainThreads, ParametersChangeAndMetersAreReadWhileTheAudioThreadProcesses)
{
    for (const int channels : { 2, 1 })
    {
        SCOPED_TRACE (channels);
        auto processor = makePrepared (48000.0, 256, channels);
        std::atomic<bool> running { true };
        std::atomic<int> blocks { 0 };

        // Whatever the automation does, the output stays a bounded signal: the gains lift
        // by +2.4 dB at most, and a torn band-limit pair or cut-off would blow it up.
        const auto signal = makeNoise (channels, 256, 0.05f);
        const auto bound = 8.0f * signal.getMagnitude (0, 256);
        std::atomic<int> badOutputs { 0 };

        std::thread audio ([&] {
            juce::AudioBuffer<float> block (channels, 256);
            juce::MidiBuffer midi;

            while (running.load() || blocks.load() < 200)
            {
                for (int c = 0; c < channels; ++c)
                    block.copyFrom (c, 0, signal, c, 0, 256);

                processor->processBlock (block, midi);
                ++blocks;

                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < 256; ++i)
                        if (! (std::abs (block.getSample (c, i)) <= bound))
                            ++badOutputs;
            }
        });

        std::thread automation ([&] {
            std::mt19937 random (8);
            std::uniform_real_distribution<float> normalised (0.0f, 1.0f);
            auto& parameters = processor->getParameters();

            while (running.load())
                parameters[(int) (random() % (unsigned) parameters.size())]->setValueNotifyingHost (normalised (random));
        });

        // What the editor reads is always a value the audio thread or the callbacks wrote
        // whole: a level, a band gain between the floor and 2 (a block without samples),
        // a pair of band limits under the factor-10 rule.
        std::atomic<int> badReads { 0 };

        std::thread editor ([&] {
            float sum = 0.0f;
            while (running.load())
            {
                for (int lane = 0; lane < CalmorCoreProcessor::numBands; ++lane)
                {
                    const auto level = processor->core.bandLevels[lane].load();
                    const auto gain = processor->core.bandMinGains[lane].load();
                    if (! (level >= 0.0f && level < 10.0f && gain >= 0.1f && gain <= 2.0f))
                        ++badReads;
                }

                const auto limits = processor->bandLimits.load();
                if (! (limits.low >= 25.0f && limits.high <= 16000.0f && limits.high >= limits.low * 9.999f))
                    ++badReads;

                sum += (float) processor->processorSpec.sampleRate.load();
            }
            volatile float sink = sum; // keeps the reads
            (void) sink;
        });

        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        running = false;
        automation.join();
        editor.join();
        audio.join();

        EXPECT_EQ (badOutputs.load(), 0);
        EXPECT_EQ (badReads.load(), 0);
    }
}

namespace
{

// A pair inside the parameter range, the high limit at least `ratio` times the low one.
// A glide multiplies each limit by a rounded single-precision step thousands of times, so
// a pair in between may stray from its ends by a few parts in 10^4.
bool isValidPair (float low, float high, float ratio = 10.0f)
{
    constexpr auto rounding = 1.0e-3f;
    return low >= 25.0f * (1.0f - rounding) && high <= 16000.0f * (1.0f + rounding)
        && high >= low * ratio * (1.0f - rounding);
}

// Each limit glides on its own from the value it has reached to its new target, so while
// glides run the two may come closer than the factor 10 of their targets: at worst where
// one limit has glided all the way up while the other, its glide restarted block after
// block, has covered only 1 - 1/e of the same distance, about a factor 2.2 apart.
constexpr float glidingRatio = 2.0f;

juce::String describePair (float low, float high)
{
    return juce::String (low, 6) + " / " + juce::String (high, 6) + " Hz";
}

} // namespace

// Automation moves "Low Freq" on the audio thread, an editor moves "High Freq" on another
// and states with other pairs are restored on a third. Each pair the audio thread takes
// (the engine's ramp targets and the filters' cut-offs) must keep the factor 10, and each
// pair the engine passes while it glides must stay well apart.
TEST (ChainThreads, BandLimitsFromSeveralThreadsReachTheAudioAsValidPairs)
{
    auto processor = makePrepared (48000.0, 32, 2);
    auto& core = processor->core;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<int> invalidPairs { 0 };
    std::atomic<float> firstInvalidLow { 0.0f }, firstInvalidHigh { 0.0f };

    std::vector<juce::MemoryBlock> states;
    for (const auto& [low, high] : { std::pair (25.0f, 250.0f), std::pair (1600.0f, 16000.0f), std::pair (200.0f, 4000.0f) })
    {
        CalmorAudioProcessor source;
        setPlain (source, ParameterIDs::highFrequency, high);
        setPlain (source, ParameterIDs::lowFrequency, low);
        source.getStateInformation (states.emplace_back());
    }

    std::thread audio ([&] {
        auto signal = makeNoise (2, 32, 0.05f);
        juce::AudioBuffer<float> block (2, 32);
        juce::MidiBuffer midi;
        std::mt19937 random (21);
        std::uniform_real_distribution<float> normalised (0.0f, 1.0f);
        auto* lowFrequency = processor->parameters.getParameter (ParameterIDs::lowFrequency);

        const auto check = [&] (float low, float high, float ratio = 10.0f) {
            if (! isValidPair (low, high, ratio) && invalidPairs++ == 0)
            {
                firstInvalidLow = low;
                firstInvalidHigh = high;
            }
        };

        while (running.load() || blocks.load() < 2000)
        {
            if (blocks.load() % 3 == 0)
                lowFrequency->setValueNotifyingHost (normalised (random));

            block.copyFrom (0, 0, signal, 0, 0, 32);
            block.copyFrom (1, 0, signal, 1, 0, 32);
            processor->processBlock (block, midi);
            ++blocks;

            check (core.lowFreq.value.getTargetValue(), core.highFreq.value.getTargetValue());
            check (core.lowFreq.value.getCurrentValue(), core.highFreq.value.getCurrentValue(), glidingRatio);
            check (processor->highPass.cutoff.pending.load(), processor->lowPass.cutoff.pending.load());
        }
    });

    std::thread editor ([&] {
        std::mt19937 random (22);
        std::uniform_real_distribution<float> normalised (0.0f, 1.0f);
        auto* highFrequency = processor->parameters.getParameter (ParameterIDs::highFrequency);

        while (running.load())
            highFrequency->setValueNotifyingHost (normalised (random));
    });

    std::thread restore ([&] {
        for (size_t round = 0; running.load(); ++round)
        {
            const auto& state = states[round % states.size()];
            processor->setStateInformation (state.getData(), (int) state.getSize());
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    running = false;
    editor.join();
    restore.join();
    audio.join();

    EXPECT_EQ (invalidPairs.load(), 0) << "first: " << describePair (firstInvalidLow.load(), firstInvalidHigh.load());

    const auto limits = processor->bandLimits.load();
    EXPECT_TRUE (isValidPair (limits.low, limits.high)) << describePair (limits.low, limits.high);
}

// Two threads move "Low Freq" and "High Freq" at the same moment, round after round. Once
// both have stopped, neither write is lost: each limit is the value last set, or the one
// the factor-10 rule forced from the other, in one of the two orders the writes can land.
TEST (ChainThreads, BothLimitsMovedAtOnceEndAsTheirLastValuesUnderTheRule)
{
    CalmorAudioProcessor processor;
    constexpr int rounds = 4000;

    // Log-uniform over each parameter's range, so that about half the rounds force a limit.
    std::mt19937 random (31);
    std::uniform_real_distribution<float> octaves (0.0f, 6.0f);
    std::vector<float> lows, highs;
    for (int r = 0; r < rounds; ++r)
    {
        lows.push_back (25.0f * std::exp2 (octaves (random)));
        highs.push_back (250.0f * std::exp2 (octaves (random)));
    }

    std::atomic<int> openRound { -1 }, finished { 0 };
    const auto mover = [&] (const char* id, const std::vector<float>& values) {
        return std::thread ([&, id] {
            for (int r = 0; r < rounds; ++r)
            {
                while (openRound.load() < r)
                    ; // spins, so that both threads write as soon as the round opens
                processor.parameterChanged (id, values[(size_t) r]);
                ++finished;
            }
        });
    };

    auto low = mover (ParameterIDs::lowFrequency, lows);
    auto high = mover (ParameterIDs::highFrequency, highs);
    int lost = 0;
    juce::String firstLost;

    for (int r = 0; r < rounds; ++r)
    {
        const auto before = processor.bandLimits.load();
        openRound = r;
        while (finished.load() < 2 * (r + 1))
            std::this_thread::yield();

        // Low first, or high first.
        const auto lowFirst = juce::jmin (lows[(size_t) r], before.high * processor.inverseFrequencyRatio);
        const BandLimits lowThenHigh { lowFirst, juce::jmax (highs[(size_t) r], lowFirst * processor.frequencyRatio) };
        const auto highFirst = juce::jmax (highs[(size_t) r], before.low * processor.frequencyRatio);
        const BandLimits highThenLow { juce::jmin (lows[(size_t) r], highFirst * processor.inverseFrequencyRatio), highFirst };

        const auto after = processor.bandLimits.load();
        if (after != lowThenHigh && after != highThenLow && lost++ == 0)
            firstLost << "round " << r << ": " << describePair (after.low, after.high) << " from "
                      << describePair (before.low, before.high) << " with " << lows[(size_t) r] << " and " << highs[(size_t) r];
    }

    low.join();
    high.join();
    EXPECT_EQ (lost, 0) << "first: " << firstLost;
}
