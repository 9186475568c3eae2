/*
 * Runs the engine on the test's own thread while one helper thread rewrites group values and
 * pending limits and another sums the band meters. The main thread ends the exchange through
 * audioDone, joins both helpers, and only then checks the sum.
 */
#include "tests/engine/EngineTestRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace engine_test;

// Parameter callbacks write group values and pending limits, and the editor's timer
// reads the band meter record, while the audio thread processes; nothing of this
// exchange takes a lock.
TEST (EngineThreads, ParameterAndEditorThreadsMeetTheAudioThreadWithoutALock)
{
    Rig rig (48000.0, 2);
    auto& e = *rig.engine;
    std::atomic<bool> audioDone { false };

    std::thread parameters ([&] {
        for (int i = 0; i < 20000 && ! audioDone.load(); ++i)
        {
            e.groupThresholds[i % CalmorCoreProcessor::numGroups].value = -80.0f + (float) (i % 60);
            e.groupRanges[(i + 3) % CalmorCoreProcessor::numGroups].value = -14.4f + 0.1f * (float) (i % 100);
            // The low limit sweeps 25 to 224 and the high one 4000 to 15999, so the two never
            // cross.
            e.lowFreq.pending = 25.0f + (float) (i % 200);
            e.highFreq.pending = 4000.0f + (float) (i % 12000);
        }
    });

    std::atomic<float> seen { 0.0f };

    std::thread editor ([&] {
        float sum = 0.0f;

        for (int i = 0; i < 100000 && ! audioDone.load(); ++i)
            for (int lane = 0; lane < numBands; ++lane)
                sum += e.bandLevels[lane].load() + e.bandMinGains[lane].load();

        // An infinity or NaN in one reading would stay in the sum, so the single check at the end
        // covers them all.
        seen = sum;
    });

    {
        juce::ScopedNoDenormals noDenormals;
        auto block = packedNoise (256, 0.5f, 6);

        for (int i = 0; i < 200; ++i)
        {
            rig.process (block);

            for (const auto& s : block)
                ASSERT_TRUE (std::isfinite (s[0]) && std::isfinite (s[1]));
        }
    }

    audioDone = true;
    parameters.join();
    editor.join();

    EXPECT_TRUE (std::isfinite (seen.load()));
}
