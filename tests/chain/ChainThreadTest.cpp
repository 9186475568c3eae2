#include <gtest/gtest.h>

#include "tests/chain/ChainTestSupport.h"

#include <atomic>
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

        std::thread audio ([&]
        {
            auto signal = makeNoise (channels, 256, 0.05f);
            juce::AudioBuffer<float> block (channels, 256);
            juce::MidiBuffer midi;

            while (running.load() || blocks.load() < 200)
            {
                for (int c = 0; c < channels; ++c)
                    block.copyFrom (c, 0, signal, c, 0, 256);

                processor->processBlock (block, midi);
                ++blocks;
            }
        });

        std::thread automation ([&]
        {
            std::mt19937 random (8);
            std::uniform_real_distribution<float> normalised (0.0f, 1.0f);
            auto& parameters = processor->getParameters();

            while (running.load())
                parameters[(int) (random() % (unsigned) parameters.size())]->setValueNotifyingHost (normalised (random));
        });

        std::thread editor ([&]
        {
            float sum = 0.0f;
            while (running.load())
            {
                for (int lane = 0; lane < CalmorCoreProcessor::numBands; ++lane)
                    sum += processor->core.bandLevels[lane].load() + processor->core.bandMinGains[lane].load();

                sum += processor->actualLowFreq.load() + processor->actualHighFreq.load();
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

        EXPECT_GE (blocks.load(), 200);
    }
}
