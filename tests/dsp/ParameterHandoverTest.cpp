/*
 * Runs an HP3 filter on the test thread for 2000 blocks while a second thread keeps rewriting its
 * pending cutoff and its crossfade request. The test passes if the output it samples stays finite
 * throughout.
 */
#include <gtest/gtest.h>

#include "plugin/dsp/HP3.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{

using vlib::float4;

// Parameter callbacks write pending targets and switch requests on their own
// thread while the audio thread processes; nothing else is shared.
TEST (ParameterHandover, PendingTargetsAndRequestsCrossThreadsWhileProcessing)
{
    juce::ScopedNoDenormals noDenormals;
    HP3 filter;
    filter.crossfade.requested = false;
    filter.prepareSmoothed ({ 48000.0, 64, 1 });

    std::atomic<bool> stop { false };
    std::thread callbacks ([&] {
        for (int i = 0; ! stop.load(); ++i)
        {
            // Periods of two and three bring up all four pairings of cutoff and request within the
            // first four passes.
            filter.cutoff.pending = i % 2 == 0 ? 25.0f : 1600.0f;
            filter.crossfade.requested = i % 3 == 0;
            std::this_thread::yield();
        }
    });

    std::vector<float4> samples (64, float4 (0.5f));
    float4* channel = samples.data();
    const vlib::ProcessContext context { false, { &channel, 1, 0, 64 } };
    bool finite = true;

    for (int block = 0; block < 2000; ++block)
    {
        if (! filter.crossfade.beginBlock (context.view, [&filter] { filter.resetSmoothed(); }))
        {
            filter.processSmoothed (context);
            filter.crossfade.endBlock (context.view);
        }

        // The buffer is never refilled, so a block starts from what the previous one left there,
        // and one non-finite reading keeps the flag false.
        finite = finite && std::isfinite (samples[63][0]);
    }

    stop = true;
    callbacks.join();
    EXPECT_TRUE (finite);
}

} // namespace
