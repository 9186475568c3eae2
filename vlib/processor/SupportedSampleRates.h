#pragma once

namespace vlib
{

/** The sample rates the library's processors serve, from the lowest their filters are
    designed for to the highest they process. At any other rate a processor passes its
    audio untouched, and SampleRateSupportPrefab tells the user so.
*/
struct SupportedSampleRates
{
    static constexpr double minimum = 8000.0;
    static constexpr double maximum = 384000.0;
};

} // namespace vlib
