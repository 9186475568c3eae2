#pragma once

#include "vlib/dsp/BufferView.h"
#include "vlib/dsp/Simd.h"

namespace vlib
{

/** The argument of a block's smoothed processing: the view to process in place,
    whether to leave it untouched, and whether the view is a further piece of the
    block of the last call (a block longer than the buffers runs in pieces).
*/
template <typename T>
struct BasicProcessContext
{
    bool isBypassed = false;
    BufferView<T> view;
    bool continuesBlock = false;
};

/** The context of the processing chain's four-lane blocks. */
using ProcessContext = BasicProcessContext<simd<16, float>>;

} // namespace vlib
