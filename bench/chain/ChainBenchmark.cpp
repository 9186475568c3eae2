/*
 * Times whole processBlock calls of the plug-in across sample rates, block sizes, channel counts
 * and stage settings. A static initialiser registers the cases before main starts, each carrying
 * its settings as arguments to processBlocks. That function builds a configured processor and a
 * noise source outside the timed loop, then feeds the source through block by block. The processor
 * keeps its state between iterations, so a run behaves like one continuous stream.
 */
#include "plugin/parameters/ParameterIDs.h"
#include "plugin/processor/CalmorAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

namespace
{

enum class Stages
{
    allOff,   // engine only: every switch off, no stereo link
    allOn,    // high-pass, low-pass, high-frequency bias and stereo link on
    highPass, // one stage on at a time, to show what each costs
    lowPass,
    bias,
    link,
    bypassed // the whole plug-in bypassed
};

const char* nameOf (Stages stages)
{
    // clang-format off
    switch (stages)
    {
        case Stages::allOff:   return "every stage off";
        case Stages::allOn:    return "every stage on";
        case Stages::highPass: return "high-pass only";
        case Stages::lowPass:  return "low-pass only";
        case Stages::bias:     return "HF bias only";
        case Stages::link:     return "stereo link only";
        case Stages::bypassed: return "bypassed";
    }
    // clang-format on
    return "";
}

void setPlain (CalmorAudioProcessor& processor, const char* id, float value)
{
    // The id must belong to an existing parameter, because getParameter returns null for one it
    // does not know.
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

std::unique_ptr<CalmorAudioProcessor> makeProcessor (double rate, int blockSize, int channels, Stages stages)
{
    auto processor = std::make_unique<CalmorAudioProcessor>();

    // Threshold and ranges where the bands cross their thresholds all the time.
    setPlain (*processor, ParameterIDs::threshold, -45.0f);
    const float ranges[] { -24.0f, -10.0f, -24.0f, 6.0f, -15.0f, -24.0f };
    for (int n = 0; n < 6; ++n)
        setPlain (*processor, ParameterIDs::range (n), ranges[n]);

    // Gives 1 for every stage under allOn and otherwise only for the stage asked about. With
    // lowPass, on (lowPass) is 1 and the other three are 0; allOff and bypassed match none of the
    // four, so both leave every stage off.
    const auto on = [stages] (Stages stage) { return stages == Stages::allOn || stages == stage ? 1.0f : 0.0f; };
    setPlain (*processor, ParameterIDs::highPass, on (Stages::highPass));
    setPlain (*processor, ParameterIDs::lowPass, on (Stages::lowPass));
    setPlain (*processor, ParameterIDs::hfBias, on (Stages::bias));
    setPlain (*processor, ParameterIDs::stereoLink, 50.0f * on (Stages::link));
    // Bypass is compared directly rather than through on, which would also return 1 for allOn and
    // so bypass the case meant to run everything.
    setPlain (*processor, ParameterIDs::bypass, stages == Stages::bypassed ? 1.0f : 0.0f);

    auto layout = processor->getBusesLayout();
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (channels);
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (channels);
    processor->setBusesLayout (layout);
    // The bus layout is settled first, so that preparation sees the final channel count; rate and
    // block size are set on the processor before prepareToPlay, as JUCE hosts do.
    processor->setRateAndBufferSizeDetails (rate, blockSize);
    processor->prepareToPlay (rate, blockSize);
    return processor;
}

// A second of noise about 20 dB below full scale, with quieter stretches.
juce::AudioBuffer<float> makeSource (double rate, int blockSize, int channels)
{
    std::mt19937 random (17);
    std::normal_distribution<float> normal (0.0f, 0.1f);
    // Rounds down to whole blocks: 44100 Hz with blocks of 512 gives 86 * 512 = 44032 samples. The
    // block size must not exceed the rate, or the length would be 0.
    const auto length = (int) rate / blockSize * blockSize;
    juce::AudioBuffer<float> source (channels, length);

    // In every 14400 samples the first 4800 are scaled by 0.01, which is 40 dB lower, so levels
    // keep falling and rising again. The fixed seed makes the noise repeat from run to run.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            source.setSample (c, i, normal (random) * ((i / 4800) % 3 == 0 ? 0.01f : 1.0f));

    return source;
}

// Whole processBlock calls as a host makes them, on blocks taken in turn from the source.
void processBlocks (benchmark::State& state, double rate, int blockSize, int channels, Stages stages)
{
    auto processor = makeProcessor (rate, blockSize, channels, stages);
    const auto source = makeSource (rate, blockSize, channels);
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        // processBlock overwrites its buffer, so each iteration needs fresh input; this copy is
        // part of the measured time.
        for (int c = 0; c < channels; ++c)
            block.copyFrom (c, 0, source, c, position, blockSize);
        // The source holds a whole number of blocks, so the position returns exactly to 0 and no
        // copy runs past the end.
        position = (position + blockSize) % source.getNumSamples();

        processor->processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    // Audio seconds processed per CPU second: the real-time factor on one core.
    state.counters["realTime"] = benchmark::Counter ((double) state.iterations() * blockSize / rate, benchmark::Counter::kIsRate);
}

const bool registered = [] {
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const int blockSize : { 64, 512, 2048 })
            for (const int channels : { 1, 2 })
                for (const auto stages : { Stages::allOn, Stages::allOff })
                {
                    const auto name = "processBlock/" + std::to_string ((int) rate) + "/" + std::to_string (blockSize) + "/"
                                    + (channels == 1 ? "mono" : "stereo") + "/" + nameOf (stages);
                    benchmark::RegisterBenchmark (name.c_str(), processBlocks, rate, blockSize, channels, stages);
                }

    for (const auto stages : { Stages::highPass, Stages::lowPass, Stages::bias, Stages::link, Stages::bypassed })
    {
        // These cases stay at one rate, block size and channel count, so they compare directly
        // with the 48000/512/stereo cases above.
        const auto name = std::string ("processBlock/48000/512/stereo/") + nameOf (stages);
        benchmark::RegisterBenchmark (name.c_str(), processBlocks, 48000.0, 512, 2, stages);
    }

    return true;
}();

} // namespace

BENCHMARK_MAIN();
