#pragma once

#include <cstdint>

namespace vlib
{

/** What a DSP block is prepared for; passed by value to its preparation. */
struct ProcessSpec
{
    double sampleRate = 0.0;       // Hz
    uint32_t maximumBlockSize = 0; // the largest block that will follow
    uint32_t numChannels = 0;
};

} // namespace vlib
