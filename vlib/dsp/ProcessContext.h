#pragma once

#include "vlib/dsp/BufferView.h"
#include "vlib/dsp/Simd.h"

namespace vlib
{

/** The argument of a block's smoothed processing: the view to process in place,
    and whether to leave it untouched.
*/
template <typename T>
struct BasicProcessContext
{
    bool isBypassed = false;
    BufferView<T> view;
};

/** The context of the processing chain's four-lane blocks. */
using ProcessContext = BasicProcessContext<simd<16, float>>;

} // namespace vlib
