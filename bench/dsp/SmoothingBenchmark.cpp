#include <benchmark/benchmark.h>

#include "plugin/dsp/HP3.h"
#include "vlib/dsp/BypassCrossfade.h"
#include "vlib/dsp/BypassProcessorWrapper.h"
#include "vlib/dsp/SmoothIIRFilter.h"

namespace
{

using vlib::float4;

constexpr uint32_t blockSize = 512;
constexpr double sampleRate = 48000.0;

// Counted per sample of one channel: for a float view of two channels that is a
// stereo sample, for a four-lane view one packed sample.
void countSamples (benchmark::State& state)
{
    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
    state.counters["per_sample"] = benchmark::Counter ((double) blockSize,
                                                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <typename T>
void fill (vlib::MultichannelBuffer<T>& buffer, uint32_t numChannels)
{
    buffer.setSize (numChannels, blockSize);
    for (uint32_t c = 0; c < numChannels; ++c)
        for (uint32_t j = 0; j < blockSize; ++j)
            buffer.getChannel (c)[j] = T (0.25f);
}

// A gain that ramps in every block (state.range (0) = 1) or stands at rest (0).
template <typename T, uint32_t numChannels>
void smoothedGain (benchmark::State& state)
{
    vlib::MultichannelBuffer<T> buffer;
    fill (buffer, numChannels);
    juce::SmoothedValue<float> gain (1.0f);
    gain.reset (1 << 30);
    const bool ramping = state.range (0) != 0;

    for (auto _ : state)
    {
        if (ramping)
            gain.setTargetValue (gain.getTargetValue() == 1.0f ? 0.999f : 1.0f);

        vlib::applySmoothedGain (buffer.getView(), gain);
        benchmark::ClobberMemory();
    }

    countSamples (state);
}

// A crossfade kept fading: a long fade turned round each time it completes.
template <typename T, uint32_t numChannels>
void crossfadeFading (benchmark::State& state)
{
    vlib::MultichannelBuffer<T> buffer;
    fill (buffer, numChannels);
    vlib::BypassCrossfade<T> fade;
    fade.rampSeconds = 10.0;
    fade.prepare (sampleRate, numChannels, blockSize);
    fade.requested = true;

    for (auto _ : state)
    {
        if (fade.current == fade.settled && ! fade.wetGain.isSmoothing())
            fade.requested = ! fade.current;

        if (! fade.beginBlock (buffer.getView(), [] {}))
            fade.endBlock (buffer.getView());

        benchmark::ClobberMemory();
    }

    countSamples (state);
}

// The cut filters on a packed block, steady (range 0) or with the cut-off gliding (1).
template <typename Filter>
void cutFilter (benchmark::State& state)
{
    vlib::MultichannelBuffer<float4> buffer;
    fill (buffer, 1);
    Filter filter;
    filter.cutoff.pending = 1000.0f;
    filter.prepareSmoothed ({ sampleRate, blockSize, 1 });
    const bool gliding = state.range (0) != 0;
    const vlib::ProcessContext context { false, buffer.getView() };

    for (auto _ : state)
    {
        if (gliding && ! filter.cutoff.value.isSmoothing())
            filter.cutoff.pending = filter.cutoff.pending.load() == 1000.0f ? 1600.0f : 1000.0f;

        filter.processSmoothed (context);
        benchmark::ClobberMemory();
    }

    countSamples (state);
}

using LowPass = vlib::SmoothIIRFilter<vlib::iir::Analog::lowPass2, vlib::iir::Method::matched, float4, float, 1>;

BENCHMARK (smoothedGain<float, 2>)->ArgName ("ramping")->Arg (0)->Arg (1);
BENCHMARK (smoothedGain<float4, 1>)->ArgName ("ramping")->Arg (0)->Arg (1);
BENCHMARK (crossfadeFading<float, 2>);
BENCHMARK (crossfadeFading<float4, 1>);
BENCHMARK (cutFilter<HP3>)->ArgName ("gliding")->Arg (0)->Arg (1);
BENCHMARK (cutFilter<LowPass>)->ArgName ("gliding")->Arg (0)->Arg (1);

} // namespace
