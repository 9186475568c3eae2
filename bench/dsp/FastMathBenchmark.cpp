/*
 * Measures the throughput of fast maths approximations on eight-lane vectors. Each small wrapper
 * picks one function and its argument interval for the shared eightLanes template, which fills an
 * input array once and then times passes over it.
 */
#include <benchmark/benchmark.h>

#include "vlib/dsp/FastMath.h"

#include <vector>

namespace
{

using vlib::float8;

// Eight-lane approximations over a block of arguments in their valid range; the
// rate counted is lanes (values) per second.
template <float8 (*function) (float8)>
void eightLanes (benchmark::State& state, float from, float to)
{
    constexpr size_t numVectors = 1024;
    // Spreads 8192 arguments evenly from the lower bound to just short of the upper one: the last
    // is from + (to - from) * 8191 / 8192.
    std::vector<float8> in (numVectors), out (numVectors);
    for (size_t i = 0; i < numVectors; ++i)
        for (size_t lane = 0; lane < 8; ++lane)
            in[i].set (lane, from + (to - from) * (float) (i * 8 + lane) / (float) (numVectors * 8));

    for (auto _ : state)
    {
        // The function is a template argument, so the compiler can inline it here instead of
        // calling through a pointer.
        for (size_t i = 0; i < numVectors; ++i)
            out[i] = function (in[i]);

        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed ((int64_t) state.iterations() * (int64_t) numVectors * 8);
    // Rate and invert together turn the count into time per vector of eight values.
    state.counters["per_vector"] = benchmark::Counter ((double) numVectors,
                                                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void coarseLog2 (benchmark::State& s) { eightLanes<vlib::coarseLog2<float8>> (s, 0.001f, 1000.0f); }
void fastLog2 (benchmark::State& s) { eightLanes<vlib::fastLog2<float8>> (s, 0.001f, 1000.0f); }
void coarsePow2 (benchmark::State& s) { eightLanes<vlib::coarsePow2<float8>> (s, -20.0f, 20.0f); }
void fastPow2 (benchmark::State& s) { eightLanes<vlib::fastPow2<float8>> (s, -20.0f, 20.0f); }
void fastExp (benchmark::State& s) { eightLanes<vlib::fastExp<float8>> (s, -0.25f, 0.0f); }
void taylorCos (benchmark::State& s) { eightLanes<vlib::taylorCos<float8>> (s, 0.0f, 2.5f); }
void taylorSin (benchmark::State& s) { eightLanes<vlib::taylorSin<float8>> (s, 0.0f, 2.5f); }

BENCHMARK (coarseLog2);
BENCHMARK (fastLog2);
BENCHMARK (coarsePow2);
BENCHMARK (fastPow2);
BENCHMARK (fastExp);
BENCHMARK (taylorCos);
BENCHMARK (taylorSin);

} // namespace

BENCHMARK_MAIN();
