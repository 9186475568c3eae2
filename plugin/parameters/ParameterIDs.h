#pragma once

#include "vlib/processor/MyAudioProcessor.h"

#include <array>
#include <cstddef>

/** The IDs of the plug-in's parameters.

    Hosts store parameter values and automation under these strings, so they never change;
    everything else names them through these constants, and a misspelt name fails to compile
    instead of binding nothing.
*/
namespace ParameterIDs
{
inline constexpr const char* threshold = "T";
inline constexpr std::array<const char*, 6> ranges { "R1", "R2", "R3", "R4", "R5", "R6" };
inline constexpr const char* lowFrequency = "LOWFREQ";
inline constexpr const char* highFrequency = "HIGHFREQ";
inline constexpr const char* highPass = "HPENABLE";
inline constexpr const char* lowPass = "LPENABLE";
inline constexpr const char* hfBias = "HFBIAS";
inline constexpr const char* stereoLink = "STLINK";
inline constexpr const char* bypass = vlib::MyAudioProcessor::bypassParameterID;

/** All 14, in the order the processor applies them when it starts (the link before the
    bias, unlike the layout).
*/
inline constexpr std::array<const char*, 14> all { threshold, ranges[0], ranges[1], ranges[2], ranges[3],
                                                   ranges[4], ranges[5], lowFrequency, highFrequency,
                                                   highPass, lowPass, stereoLink, hfBias, bypass };

/** The Range of band group 0 to 5, "R1" to "R6". Any other group throws, and fails to
    compile where the ID is itself a constant.
*/
constexpr const char* range (int group)
{
    return ranges.at ((size_t) group);
}
} // namespace ParameterIDs
