/*
 * Turns a smoothed cut-off into the coefficients of two high-pass sections and runs them over
 * channel 0. prepare() has to come before reset() and updateCoefficients(), because the
 * coefficients depend on the sample rate it stores.
 */
#include "plugin/dsp/HP3.h"

#include "vlib/dsp/SaneState.h"

#include <cmath>

HP3::HP3() : SmoothProcessor (0.05, 0.0001)
{
    multiplicativeParameters.push_back (&cutoff);
}

HP3::~HP3() = default;

void HP3::prepare (const vlib::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    crossfade.prepare (spec.sampleRate, spec.numChannels, spec.maximumBlockSize);
}

void HP3::reset()
{
    // Uses the target, so a restart begins at the settled cut-off; updateCoefficients() follows
    // the glide instead.
    setCoefficients (cutoff.value.getTargetValue());
    state1 = {};
    state2 = {};
    onePoleState = {};
}

void HP3::updateCoefficients()
{
    setCoefficients (cutoff.value.getCurrentValue());
}

bool HP3::hasSaneState() const noexcept
{
    return vlib::isSaneState ({ state1, state2, onePoleState });
}

void HP3::setCoefficients (float frequency) noexcept
{
    // Prewarped bilinear transform: k = 1 / tan (pi fc / fs).
    const auto wc = 6.2831855f * frequency;
    // At a quarter of the sample rate k is 1, which gives b0 = a2 = 1/3, a1 = 0 and
    // onePoleFeedback = 0.
    const auto k = 1.0f / std::tan (wc / (2.0f * sampleRate));
    const auto k2 = k * k;

    // s^2 / (s^2 + s + 1)
    const auto l = 1.0f / (k2 + k + 1.0f);
    b0 = l * k2;
    b1 = -2.0f * b0;
    a1 = l * (2.0f - 2.0f * k2);
    a2 = l * (k2 - k + 1.0f);

    // s / (s + 1)
    const auto m = 1.0f / (k + 1.0f);
    onePoleGain = m * k;
    onePoleFeedback = m - k * m;
}

void HP3::process (const vlib::BufferView<vlib::simd<16, float>>& view)
{
    if (view.numChannels == 0)
        return;

    auto* samples = view.getChannel (0);
    auto state = getState();

    for (uint32_t j = 0; j < view.numSamples; ++j)
        samples[j] = run (samples[j], state);

    setState (state);
}
