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
