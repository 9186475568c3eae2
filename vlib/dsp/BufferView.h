#pragma once

#include <cstdint>

namespace vlib
{

/** A non-owning window on a block of channels, processed in place.

    Sample j of channel c is channels[c][startSample + j]. The channel table and
    the samples are borrowed from a buffer that outlives the view.
*/
template <typename T>
struct BufferView
{
    T* const* channels = nullptr;
    uint32_t numChannels = 0;
    uint32_t startSample = 0;
    uint32_t numSamples = 0;

    /** The first sample of the window in channel c. */
    T* getChannel (uint32_t c) const noexcept { return channels[c] + startSample; }

    /** The same channels, numSamples samples from offset within this window. */
    BufferView getSubView (uint32_t offset, uint32_t length) const noexcept
    {
        return { channels, numChannels, startSample + offset, length };
    }
};

} // namespace vlib
