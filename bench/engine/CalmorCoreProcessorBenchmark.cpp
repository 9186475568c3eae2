#include "plugin/dsp/BandLimits.h"
#include "plugin/dsp/CalmorCoreProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using Sample = CalmorCoreProcessor::Sample;

constexpr uint32_t blockSize = 512;

std::unique_ptr<CalmorCoreProcessor> makeEngine (double rate, int channels)
{
    auto engine = std::make_unique<CalmorCoreProcessor>();
    const float ranges[] = { -14.4f, -6.0f, -14.4f, 2.4f, -9.0f, -14.4f };

    for (int g = 0; g < CalmorCoreProcessor::numGroups; ++g)
    {
        engine->groupThresholds[g].value = -45.0f;
        engine->groupRanges[g].value = ranges[g];
    }

    engine->lowFreq.pending = BandLimits::minimumFrequency;
    engine->highFreq.pending = BandLimits::maximumFrequency;
    engine->beginBlock();
    engine->prepareSmoothed ({ rate, blockSize, (uint32_t) channels });
    return engine;
}

// A second of noise about 20 dB below full scale, audio and detector alike, as the
// chain packs it: the bands cross their thresholds all the time.
std::vector<Sample> makeSource (double rate)
{
    std::mt19937 random (17);
    std::normal_distribution<float> normal (0.0f, 0.1f);
    std::vector<Sample> source ((size_t) rate / blockSize * blockSize);

    for (auto& s : source)
    {
        const auto left = normal (random), right = normal (random);
        s = Sample (left, right, left, right);
    }

    return source;
}

// One block as the chain runs the engine: meters cleared and groups checked,
// processSmoothed, meter record written. Gliding restarts a 50 ms glide of the high
// limit every block, so every block runs in sub-blocks with coefficient updates.
void processBlocks (benchmark::State& state, double rate, int channels, bool gliding)
{
    juce::ScopedNoDenormals noDenormals;
    auto engine = makeEngine (rate, channels);
    const auto source = makeSource (rate);
    std::vector<Sample> block (blockSize);
    size_t position = 0;
    bool toggle = false;

    for (auto _ : state)
    {
        std::copy (source.begin() + (long) position, source.begin() + (long) (position + blockSize), block.begin());
        position = (position + blockSize) % source.size();

        if (gliding)
        {
            toggle = ! toggle;
            engine->highFreq.pending = toggle ? 8000.0f : BandLimits::maximumFrequency;
        }

        Sample* channel = block.data();
        engine->beginBlock();
        engine->processSmoothed ({ false, { &channel, 1, 0, blockSize } });
        engine->writeBandMeters();
        benchmark::DoNotOptimize (block.data());
        benchmark::ClobberMemory();
    }

    // Per sample frame (both channels in stereo): CPU time per sample, and audio
    // seconds processed per CPU second, the real-time factor.
    const auto samples = (double) state.iterations() * blockSize;
    state.counters["perSample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realTime"] = benchmark::Counter (samples / rate, benchmark::Counter::kIsRate);
}

void updateCoefficients (benchmark::State& state)
{
    auto engine = makeEngine (48000.0, 2);
    float high = BandLimits::maximumFrequency;

    for (auto _ : state)
    {
        high = high > 15000.0f ? 8000.0f : high + 1.0f;
        engine->highFreq.value.setCurrentAndTargetValue (high);
        engine->updateCoefficients();
        benchmark::ClobberMemory();
    }
}

const bool registered = [] {
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int channels : { 1, 2 })
            for (bool gliding : { false, true })
            {
                const auto name = "Engine/" + std::to_string ((int) rate) + "/" + (channels == 1 ? "mono" : "stereo")
                                + "/" + (gliding ? "gliding" : "steady");
                benchmark::RegisterBenchmark (name.c_str(), processBlocks, rate, channels, gliding);
            }

    benchmark::RegisterBenchmark ("Engine/updateCoefficients", updateCoefficients);
    return true;
}();
} // namespace

BENCHMARK_MAIN();
