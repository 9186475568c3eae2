#pragma once

#include "vlib/dsp/BufferView.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace vlib
{

/** An owned block of samples in channels, sized while the chain is prepared.

    One contiguous allocation holds every channel (channel i starts at sample
    i x capacity); a table of channel pointers lets it be viewed like any other
    buffer. setSize() fixes the capacity. During processing only the in-use
    counts change, through setInUse(), and they never exceed the capacity, so
    the audio thread never allocates.
*/
template <typename T>
class MultichannelBuffer
{
public:
    MultichannelBuffer() = default;

    /** Reallocates for numChannels x numSamples samples, all zero, all in use. Not for the audio thread. */
    void setSize (uint32_t newNumChannels, uint32_t newNumSamples)
    {
        channels.reset();
        data.reset();

        const auto total = (size_t) newNumChannels * (size_t) newNumSamples;
        data.reset (total > 0 ? new T[total]() : nullptr);
        channels.reset (newNumChannels > 0 ? new T*[newNumChannels] : nullptr);

        for (uint32_t c = 0; c < newNumChannels; ++c)
            channels[c] = data.get() + (size_t) c * newNumSamples;

        channelCapacity = numChannels = newNumChannels;
        sampleCapacity = numSamples = newNumSamples;
    }

    /** Narrows the part in use, without reallocating; counts beyond the capacity are cut to it. */
    void setInUse (uint32_t newNumChannels, uint32_t newNumSamples) noexcept
    {
        jassert (newNumChannels <= channelCapacity && newNumSamples <= sampleCapacity);
        numChannels = juce::jmin (newNumChannels, channelCapacity);
        numSamples = juce::jmin (newNumSamples, sampleCapacity);
    }

    uint32_t getNumChannels() const noexcept { return numChannels; }
    uint32_t getNumSamples() const noexcept { return numSamples; }
    uint32_t getChannelCapacity() const noexcept { return channelCapacity; }
    uint32_t getSampleCapacity() const noexcept { return sampleCapacity; }

    T* getChannel (uint32_t c) const noexcept
    {
        jassert (c < channelCapacity);
        return channels[c];
    }

    T* const* getChannels() const noexcept { return channels.get(); }

    /** The channels and samples in use, from sample 0. */
    BufferView<T> getView() const noexcept { return { channels.get(), numChannels, 0, numSamples }; }

private:
    std::unique_ptr<T[]> data;
    std::unique_ptr<T*[]> channels;
    uint32_t numChannels = 0;
    uint32_t numSamples = 0;
    uint32_t channelCapacity = 0;
    uint32_t sampleCapacity = 0;

    JUCE_DECLARE_NON_COPYABLE (MultichannelBuffer)
};

} // namespace vlib
