/*
 * Checks which values isSaneState accepts, first through lists of four- and eight-lane registers,
 * then through a plain array of floats. Both tests walk the same table and put one of its values
 * at each position in turn among sane ones, so the verdict must follow that value alone.
 */
#include <gtest/gtest.h>

#include "vlib/dsp/SaneState.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

using vlib::float4;
using vlib::float8;

struct Case
{
    const char* name;
    float value;
    bool sane;
};

// The limit itself counts as sane on both signs; nextafter gives the very next float above it,
// which pins the comparison as inclusive.
const Case cases[] {
    { "zero", 0.0f, true },
    { "+40 dBFS", 100.0f, true },
    { "subnormal", 1.0e-40f, true },
    { "the limit", vlib::maximumSaneState, true },
    { "minus the limit", -vlib::maximumSaneState, true },
    { "just beyond the limit", std::nextafter (vlib::maximumSaneState, 1.0e30f), false },
    { "-1e30", -1.0e30f, false },
    { "largest float", std::numeric_limits<float>::max(), false },
    { "+Inf", std::numeric_limits<float>::infinity(), false },
    { "-Inf", -std::numeric_limits<float>::infinity(), false },
    { "NaN", std::numeric_limits<float>::quiet_NaN(), false },
    { "-NaN", -std::numeric_limits<float>::quiet_NaN(), false },
};

TEST (SaneState, OneValueInAnyLaneOfAnyRegisterDecides)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Sane neighbours everywhere else: only the value under test can fail the check.
        for (size_t lane = 0; lane < 4; ++lane)
        {
            float4 odd (1.0f);
            odd.set (lane, c.value);
            // The odd register sits in the middle of three, so reading only the first or the last
            // would miss it.
            EXPECT_EQ (vlib::isSaneState ({ float4 (-2.0f), odd, float4 (3.0f) }), c.sane) << "four lanes, lane " << lane;
        }

        for (size_t lane = 0; lane < 8; ++lane)
        {
            float8 odd (1.0f);
            odd.set (lane, c.value);
            EXPECT_EQ (vlib::isSaneState ({ odd }), c.sane) << "eight lanes, lane " << lane;
        }
    }
}

TEST (SaneState, EveryFloatOfAnArrayCounts)
{
    // 24 floats make three registers of eight or six of four, so both widths cover the array
    // without a remainder.
    alignas (32) float values[24];

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (size_t position = 0; position < 24; ++position)
        {
            std::fill (std::begin (values), std::end (values), 0.5f);
            values[position] = c.value;
            EXPECT_EQ (vlib::isSaneState (values, 24), c.sane) << "eight at a time, float " << position;
            EXPECT_EQ (vlib::isSaneState<float4> (values, 24), c.sane) << "four at a time, float " << position;
        }
    }
}

} // namespace
