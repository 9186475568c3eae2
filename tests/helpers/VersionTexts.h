#pragma once

#include <juce_core/juce_core.h>

#include "vlib/services/VersionChecker.h"

#include <vector>

namespace services_testing
{

/** A text a server may answer or an earlier run may have stored, whether it is a plain
    version, and whether it names one newer than the built-in 3.0.6.
*/
struct VersionText
{
    juce::String text;
    bool plain;
    bool newer;
};

/** Every length from 1 to 256 characters, the longest reply taken in, in six shapes:
    digits alone, 4 and 1 with dots between, a 4 behind leading zeros, nines joined by
    dots, 3.0. and a long number, and a 1 followed by zeros.
*/
inline std::vector<VersionText> makeVersionTextsOfEveryLength()
{
    constexpr auto maximumDigits = vlib::VersionChecker::maximumVersionDigits;
    constexpr auto maximumNumbers = vlib::VersionChecker::maximumVersionNumbers;

    const auto repeated = [] (const char* piece, int count) { return juce::String::repeatedString (piece, count); };

    std::vector<VersionText> texts;
    for (int n = 1; n <= 256; ++n)
    {
        texts.push_back ({ repeated ("7", n), n <= maximumDigits, true });
        texts.push_back ({ repeated ("0", n - 1) + "4", n == 1, true });
        texts.push_back ({ repeated ("9.", n).substring (0, n), n % 2 == 1 && (n + 1) / 2 <= maximumNumbers, true });
        texts.push_back ({ "1" + repeated ("0", n - 1), n <= maximumDigits, n > 1 });

        if (n >= 3)
            texts.push_back ({ "4" + repeated (".", n - 2) + "1", n == 3, true });

        if (n >= 5)
            texts.push_back ({ "3.0." + repeated ("7", n - 4), n - 4 <= maximumDigits, true });
    }

    return texts;
}

} // namespace services_testing
