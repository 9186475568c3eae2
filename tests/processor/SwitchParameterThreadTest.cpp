#include <gtest/gtest.h>

#include "vlib/processor/SwitchParameter.h"

#include <atomic>
#include <random>
#include <thread>

// A host may set a switch from its audio thread while another thread reads it: a reader
// only ever finds one of the two ends, never the value that was sent.
TEST (SwitchParameterThreads, AReaderNeverSeesAValueBetweenTheEnds)
{
    vlib::SwitchParameter parameter ({ "S", 1 }, "Switch", false);
    juce::AudioProcessorParameter& asParameter = parameter;
    std::atomic<bool> running { true };
    std::atomic<int> reads { 0 };
    std::atomic<float> strayValue { 0.0f };

    std::thread writer ([&] {
        std::mt19937 random (5);
        std::uniform_real_distribution<float> inBetween (0.01f, 0.99f);
        for (int i = 0; i < 200000 || reads.load() < 1000; ++i)
            asParameter.setValue (inBetween (random));
        running = false;
    });

    while (running)
    {
        const auto value = asParameter.getValue();
        if (value != 0.0f && value != 1.0f)
            strayValue = value;
        ++reads;
    }

    writer.join();
    EXPECT_EQ (strayValue.load(), 0.0f);
}
