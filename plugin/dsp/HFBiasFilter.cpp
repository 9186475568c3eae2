/*
 * Computes the coefficients of a first-order filter for each lane and runs it over channel 0 of a
 * block, either directly or under a crossfade. prepare() must come before any processing: it sets
 * the coefficients and clears the state that process() carries on from block to block.
 */
#include "plugin/dsp/HFBiasFilter.h"

#include "vlib/dsp/SaneState.h"

#include <cmath>

void HFBiasFilter::prepare (double sampleRate, uint32_t maximumBlockSize)
{
    // Analog prototypes (1 + s tz) / (1 + s tp), time constants in seconds per radian.
    constexpr float flat = 1.06103289e-4f;      // 1 / (2 pi 1500 Hz)
    constexpr float shelfZero = 1.83776283e-4f; // 866.03 Hz = 1500 Hz / sqrt 3
    constexpr float shelfPole = 6.12587683e-5f; // 2598.08 Hz = 1500 Hz x sqrt 3

    const auto fs = (float) sampleRate;
    // The constants are 2 pi and pi times 1500 Hz, so the digital response meets the analog one
    // exactly there.
    const auto k = 9424.77832f / std::tan (4712.38916f / fs);

    const float zeros[] { flat, flat, shelfZero, shelfZero };
    const float poles[] { flat, flat, shelfPole, shelfPole };

    for (size_t lane = 0; lane < 4; ++lane)
    {
        const auto kz = k * zeros[lane];
        const auto kp = k * poles[lane];
        // Where zero and pole are equal, b0 is 1 and b1 equals a1, so the lane passes its input.
        b0.set (lane, (1.0f + kz) / (1.0f + kp));
        b1.set (lane, (1.0f - kz) / (1.0f + kp));
        a1.set (lane, (1.0f - kp) / (1.0f + kp));
    }

    reset();
    crossfade.prepare (sampleRate, 1, maximumBlockSize);
}

void HFBiasFilter::reset() noexcept
{
    state = {};
}

bool HFBiasFilter::hasSaneState() const noexcept
{
    return vlib::isSaneState ({ state });
}

void HFBiasFilter::process (const vlib::BufferView<Sample>& view) noexcept
{
    if (view.numChannels == 0)
        return;

    auto* samples = view.getChannel (0);
    auto s = getState();

    for (uint32_t j = 0; j < view.numSamples; ++j)
        samples[j] = run (samples[j], s);

    setState (s);
}

void HFBiasFilter::processWithBypass (const vlib::BufferView<Sample>& view, bool continuesBlock)
{
    const auto restart = [this] { reset(); };

    // True means the block needs no filtering, so endBlock() is skipped too.
    if (crossfade.beginBlock (view, restart, continuesBlock))
        return;

    process (view);
    crossfade.endBlock (view);
}
