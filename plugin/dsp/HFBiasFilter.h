#pragma once

#include "vlib/dsp/BufferView.h"
#include "vlib/dsp/BypassCrossfade.h"
#include "vlib/dsp/Simd.h"

#include <cstdint>

/** The detector's tilt towards high frequencies, switched by a crossfade.

    A first-order filter on the four lanes of a packed sample, each lane with
    coefficients of its own: the audio lanes 0 and 1 get a flat response (zero
    and pole cancel), the detector lanes 2 and 3 a shelf from unity at low
    frequencies to x3 (+9.54 dB) at high ones, with its zero at 866 Hz and its
    pole at 2598 Hz. Made digital by the bilinear transform prewarped at 1500 Hz,
    the shelf's geometric centre.
*/
class HFBiasFilter
{
public:
    using Sample = vlib::simd<16, float>;

    /** Coefficients for the sample rate, state cleared, crossfade sized for one channel. */
    void prepare (double sampleRate, uint32_t maximumBlockSize);

    /** Clears the filter state; the crossfade's restart action. */
    void reset() noexcept;

    /** False when a bad input sample has left the state infinite, not a number or beyond
        vlib::maximumSaneState.
    */
    bool hasSaneState() const noexcept;

    /** One sample through the filter, with the state held by the caller: take it
        with getState(), run each sample in order, and hand it back with setState().
        A caller's loop keeps the state in a register.
    */
    Sample run (Sample u, Sample& s) const noexcept
    {
        const auto y = vlib::mulAdd (b0, u, s);
        s = vlib::negMulAdd (a1, y, b1 * u);
        return y;
    }

    Sample getState() const noexcept { return state; }
    void setState (Sample s) noexcept { state = s; }

    /** Filters channel 0 of the view in place. */
    void process (const vlib::BufferView<Sample>& view) noexcept;

    /** Once per block, or per piece of it (`continuesBlock` for the further ones): the
        filter under its crossfade, skipped while fully bypassed.
    */
    void processWithBypass (const vlib::BufferView<Sample>& view, bool continuesBlock = false);

    Sample state, b0, b1, a1;
    vlib::BypassCrossfade<Sample> crossfade;
};
