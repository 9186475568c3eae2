#pragma once

#include "vlib/dsp/BypassCrossfade.h"
#include "vlib/dsp/Simd.h"
#include "vlib/dsp/SmoothProcessor.h"

/** Third-order Butterworth high-pass at the low band limit, switched by a crossfade.

    A second-order section with Q = 1 followed by a first-order section, made
    digital by the bilinear transform with the cut-off prewarped, so that the
    response is 3.01 dB down at the cut-off exactly. One coefficient set filters
    all four lanes of a packed sample alike.

    The filter keeps state for one channel: only channel 0 of a view is
    filtered, further channels pass unchanged.
*/
class HP3 : public vlib::SmoothProcessor<vlib::simd<16, float>>
{
public:
    HP3();
    ~HP3() override;

    /** Takes the sample rate and prepares the crossfade for the given channels and block size. */
    void prepare (const vlib::ProcessSpec& spec) override;
    void reset() override;
    void process (const vlib::BufferView<vlib::simd<16, float>>& view) override;
    void updateCoefficients() override;

    /** The three filter states, held by a caller that runs the filter sample by sample. */
    struct State
    {
        vlib::simd<16, float> s1, s2, s;
    };

    /** One sample through the filter, with the states held by the caller: take them
        with getState(), run each sample in order, and hand them back with setState().
        A caller's loop keeps the states in registers.
    */
    vlib::simd<16, float> run (vlib::simd<16, float> x, State& state) const noexcept
    {
        using vlib::simd;

        // The second-order section, then the first-order section on its output. Both
        // recursions overlap in the processor.
        const simd<16, float> cb0 (b0);
        const auto y = vlib::mulAdd (cb0, x, state.s1);
        state.s1 = vlib::negMulAdd (simd<16, float> (a1), y, vlib::mulAdd (simd<16, float> (b1), x, state.s2));
        state.s2 = vlib::negMulAdd (simd<16, float> (a2), y, cb0 * x);

        const auto u = simd<16, float> (onePoleGain) * y;
        const auto out = u - state.s;
        state.s = vlib::mulAdd (simd<16, float> (onePoleFeedback), out, u);
        return out;
    }

    State getState() const noexcept { return { state1, state2, onePoleState }; }
    void setState (const State& state) noexcept
    {
        state1 = state.s1;
        state2 = state.s2;
        onePoleState = state.s;
    }

    /** False when a bad input sample has left a state infinite, not a number or beyond
        vlib::maximumSaneState.
    */
    bool hasSaneState() const noexcept;

    vlib::simd<16, float> state1, state2;
    float b0 = 0.0f, b1 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    vlib::simd<16, float> onePoleState;
    float onePoleGain = 0.0f, onePoleFeedback = 0.0f;
    float sampleRate = 1.0f;
    vlib::MultiplicativeSmoothedParameter cutoff { 1000.0f };
    vlib::BypassCrossfade<vlib::simd<16, float>> crossfade;

private:
    void setCoefficients (float frequency) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HP3)
};
