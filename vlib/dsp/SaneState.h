#pragma once

#include "vlib/dsp/Simd.h"

#include <cstddef>
#include <initializer_list>

namespace vlib
{

/** The largest magnitude a filter state or a band gain may hold and still count as sane:
    10^8, 160 dB above full scale.

    Signals a host may well pass, +40 dBFS and far beyond, keep every state many orders of
    magnitude below it. A state beyond it, infinite or not a number can only come from a bad
    input sample; left alone it would spoil the output for seconds (a huge value ringing out
    in a narrow low band) or for good (infinities and NaNs never leave a recursion).
*/
constexpr float maximumSaneState = 1.0e8f;

/** Per lane: set where the value is a number of magnitude at most maximumSaneState
    (the comparison fails for NaN).
*/
template <typename V>
inline V saneLanes (V value) noexcept
{
    return lessThanOrEqual (abs (value), V (maximumSaneState));
}

/** True when every lane of every value is sane. */
template <typename V>
inline bool isSaneState (std::initializer_list<V> values) noexcept
{
    auto sane = saneLanes (*values.begin());

    for (const auto& value : values)
        sane = sane & saneLanes (value);

    return allLanes (sane);
}

/** True when each of `count` floats is sane. The floats start at an address aligned for V
    and count is a multiple of V's lanes.
*/
template <typename V = float8>
inline bool isSaneState (const float* values, size_t count) noexcept
{
    auto sane = saneLanes (V::load (values));

    for (size_t i = V::numLanes; i < count; i += V::numLanes)
        sane = sane & saneLanes (V::load (values + i));

    return allLanes (sane);
}

} // namespace vlib
