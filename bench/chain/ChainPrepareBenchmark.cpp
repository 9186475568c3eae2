#include "plugin/processor/CalmorAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

namespace
{

// The bytes the heap has handed out and not yet taken back, mapped chunks included.
double heapInUse()
{
    const auto info = mallinfo2();
    return (double) info.uordblks + (double) info.hblkhd;
}

void prepare (CalmorAudioProcessor& processor, int blockSize)
{
    processor.setRateAndBufferSizeDetails (48000.0, blockSize);
    processor.prepareToPlay (48000.0, blockSize);
}

// What an instance holds on the heap once prepared for the block size a host announces
// (construction included), and what a preparation for it takes.
void prepareForBlockSize (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);

    const auto before = heapInUse();
    auto processor = std::make_unique<CalmorAudioProcessor>();
    prepare (*processor, blockSize);
    const auto instanceBytes = heapInUse() - before;

    for (auto _ : state)
    {
        prepare (*processor, blockSize);
        benchmark::ClobberMemory();
    }

    state.counters["instanceBytes"] = benchmark::Counter (instanceBytes, benchmark::Counter::kDefaults,
                                                          benchmark::Counter::OneK::kIs1024);
}

} // namespace

BENCHMARK (prepareForBlockSize)->Arg (512)->Arg (4096)->Arg (65536)->Arg (1 << 20)->Arg (1 << 24)->Unit (benchmark::kMicrosecond);
