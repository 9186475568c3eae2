#pragma once

#include "vlib/dsp/SaneState.h"
#include "vlib/dsp/Simd.h"
#include "vlib/dsp/SmoothProcessor.h"

#include <array>
#include <cmath>

namespace vlib
{

namespace iir
{
/** Analog prototypes. The numbering is fixed: it is part of the filter types' names. */
enum class Analog
{
    lowPass2 = 5 // second-order low-pass with cut-off and Q
};

/** How an analog prototype is made digital. */
enum class Method
{
    matched = 2 // poles through the exponential, numerator matched at DC and at a quarter of the sample rate
};
} // namespace iir

/** A second-order section whose cut-off and Q glide, on one sample type.

    Only the prototype and method combinations defined below exist.
*/
template <iir::Analog prototype, iir::Method method, typename T, typename Coefficient, size_t numChannels>
class SmoothIIRFilter;

/** Second-order low-pass designed by matching rather than by the bilinear transform.

    The poles are the analog poles mapped through the exponential, so the
    response does not cramp towards the Nyquist frequency; the two numerator
    coefficients make the digital magnitude equal the analog one at DC and at a
    quarter of the sample rate. There is no z^-2 term in the numerator, so the
    response does not reach zero at the Nyquist frequency.

    State is kept for the first numChannels channels of a view; further
    channels pass unchanged.
*/
template <typename T, typename Coefficient, size_t numChannels>
class SmoothIIRFilter<iir::Analog::lowPass2, iir::Method::matched, T, Coefficient, numChannels> : public SmoothProcessor<T>
{
public:
    SmoothIIRFilter() : SmoothProcessor<T> (0.05, 0.0001)
    {
        this->multiplicativeParameters.push_back (&cutoff);
        this->multiplicativeParameters.push_back (&q);
    }

    void prepare (const ProcessSpec& spec) override
    {
        sampleRate = (Coefficient) spec.sampleRate;
    }

    void reset() override
    {
        setCoefficients (cutoff.value.getTargetValue(), q.value.getTargetValue());
        state1.fill (T {});
        state2.fill (T {});
    }

    void updateCoefficients() override
    {
        setCoefficients (cutoff.value.getCurrentValue(), q.value.getCurrentValue());
    }

    /** One channel's two states, held by a caller that runs the filter sample by sample. */
    struct State
    {
        T s1, s2;
    };

    /** One sample through the filter, with the states held by the caller: take them
        with getState(), run each sample in order, and hand them back with setState().
        A caller's loop keeps the states in registers.
    */
    T run (T x, State& state) const noexcept
    {
        const auto y = mulAdd (T (b0), x, state.s1);
        state.s1 = negMulAdd (T (a1), y, mulAdd (T (b1), x, state.s2));
        state.s2 = -(T (a2) * y);
        return y;
    }

    State getState (size_t channel = 0) const noexcept { return { state1[channel], state2[channel] }; }

    void setState (const State& state, size_t channel = 0) noexcept
    {
        state1[channel] = state.s1;
        state2[channel] = state.s2;
    }

    void process (const BufferView<T>& view) override
    {
        const auto channelsToProcess = juce::jmin (view.numChannels, (uint32_t) numChannels);

        for (uint32_t c = 0; c < channelsToProcess; ++c)
        {
            auto* samples = view.getChannel (c);
            auto state = getState (c);

            for (uint32_t j = 0; j < view.numSamples; ++j)
                samples[j] = run (samples[j], state);

            setState (state, c);
        }
    }

    /** False when a bad input sample has left a state infinite, not a number or beyond
        maximumSaneState.
    */
    bool hasSaneState() const noexcept
    {
        for (size_t c = 0; c < numChannels; ++c)
            if (! isSaneState ({ state1[c], state2[c] }))
                return false;

        return true;
    }

    std::array<T, numChannels> state1 {};
    std::array<T, numChannels> state2 {};
    Coefficient b0 = 0, b1 = 0, a1 = 0, a2 = 0;
    Coefficient sampleRate = 1;
    MultiplicativeSmoothedParameter cutoff { 1000.0f };
    MultiplicativeSmoothedParameter q { 0.70710677f };

private:
    void setCoefficients (Coefficient fc, Coefficient quality) noexcept
    {
        using std::abs, std::cos, std::exp, std::sqrt;
        const Coefficient one = 1, two = 2, half = (Coefficient) 0.5;

        const auto w = (Coefficient) 6.2831855 * fc;
        const auto w2 = w * w;
        const auto c = one / (w * quality);

        // Pole radius exp (-zeta w T) and angle w T sqrt |zeta^2 - 1|, with zeta = 1 / (2 Q).
        const auto d = exp (-half * c * w2 / sampleRate);
        const auto e = one / w2;
        const auto f = (c / two) * (c / two) - e;
        const auto b = sqrt (abs (f)) * w2 / sampleRate;

        const auto complexPoles = -two * d * cos (b);
        const auto eb = exp (b);
        const auto realPoles = -d * (eb + one / eb);
        a1 = f < 0 ? complexPoles : realPoles;
        a2 = d * d;

        // b0 + b1 = l gives unity at DC; b0^2 + b1^2 = M D matches the analog magnitude at z = j.
        const auto l = one + a1 + a2;
        const auto wq = (Coefficient) 1.5707964 * sampleRate;
        const auto u = one - wq * wq * e;
        const auto v = c * wq;
        const auto m = one / (u * u + v * v);
        const auto denominatorAtJ = (a2 - two) * a2 + one + a1 * a1;

        b0 = (l + sqrt (two * m * denominatorAtJ - l * l)) / two;
        b1 = l - b0;
    }
};

} // namespace vlib
