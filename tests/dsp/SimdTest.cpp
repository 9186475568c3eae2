/*
 * Checks float4 and float8 against hand-computed lanes: size and alignment, arithmetic, comparison
 * with selection, and access to memory and single lanes. The main operands differ from lane to
 * lane, so a result that lands in the wrong lane shows up.
 */
#include <gtest/gtest.h>

#include "vlib/dsp/Simd.h"

namespace
{

using vlib::float4;
using vlib::float8;

template <typename V>
void expectLanes (V v, std::initializer_list<float> expected)
{
    size_t lane = 0;
    for (auto e : expected)
        EXPECT_EQ (v[lane++], e) << "lane " << lane - 1;
}

TEST (Simd, TypesAreOneAlignedRegister)
{
    static_assert (sizeof (float4) == 16 && alignof (float4) == 16);
    static_assert (sizeof (float8) == 32 && alignof (float8) == 32);
    static_assert (std::is_trivially_copyable_v<float4> && std::is_trivially_copyable_v<float8>);
}

TEST (Simd, FourLaneArithmeticIsLaneWise)
{
    const float4 a (1.0f, 2.0f, 3.0f, 4.0f);
    const float4 b (10.0f, 20.0f, 30.0f, 40.0f);

    expectLanes (a + b, { 11.0f, 22.0f, 33.0f, 44.0f });
    expectLanes (b - a, { 9.0f, 18.0f, 27.0f, 36.0f });
    expectLanes (a * b, { 10.0f, 40.0f, 90.0f, 160.0f });
    expectLanes (a * 0.5f, { 0.5f, 1.0f, 1.5f, 2.0f });
    expectLanes (-a, { -1.0f, -2.0f, -3.0f, -4.0f });
    expectLanes (vlib::mulAdd (a, b, float4 (1.0f)), { 11.0f, 41.0f, 91.0f, 161.0f });
    expectLanes (vlib::negMulAdd (a, b, float4 (1.0f)), { -9.0f, -39.0f, -89.0f, -159.0f });
    expectLanes (vlib::min (a, float4 (2.5f)), { 1.0f, 2.0f, 2.5f, 2.5f });
    expectLanes (vlib::max (a, float4 (2.5f)), { 2.5f, 2.5f, 3.0f, 4.0f });
    // lessThan is strict, so lane 2 (3 < 3) is false and takes b's 30.
    expectLanes (vlib::select (vlib::lessThan (a, float4 (3.0f)), a, b), { 1.0f, 2.0f, 30.0f, 40.0f });
    expectLanes (a.swapHalves(), { 3.0f, 4.0f, 1.0f, 2.0f });

    // A fused multiply-add rounds once: 1 + 2^-12 squared keeps its 2^-24 term.
    const float e = 1.0f + 1.0f / 4096.0f;
    // e squared is 1 + 2^-11 + 2^-24. Stored as a float, the last term is half a step and rounds
    // away, so subtracting that rounded e * e leaves exactly 2^-24 only if the product inside
    // mulSub was not rounded first.
    EXPECT_EQ (vlib::mulSub (float4 (e), float4 (e), float4 (e * e))[0], 1.0f / (4096.0f * 4096.0f));
}

TEST (Simd, EightLaneArithmeticIsLaneWise)
{
    const float8 a (1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f);
    // The first float4 fills lanes 0 to 3, the second lanes 4 to 7.
    const float8 b (float4 (8.0f), float4 (-1.0f));

    expectLanes (a + b, { 9.0f, 10.0f, 11.0f, 12.0f, 4.0f, 5.0f, 6.0f, 7.0f });
    expectLanes (vlib::mulAdd (a, b, a), { 9.0f, 18.0f, 27.0f, 36.0f, 0.0f, 0.0f, 0.0f, 0.0f });
    expectLanes (vlib::select (vlib::greaterThanOrEqual (a, float8 (5.0f)), b, a), { 1.0f, 2.0f, 3.0f, 4.0f, -1.0f, -1.0f, -1.0f, -1.0f });
    expectLanes (a.highHalf(), { 5.0f, 6.0f, 7.0f, 8.0f });
    expectLanes (a.lowHalf(), { 1.0f, 2.0f, 3.0f, 4.0f });
    // Strict again: the smallest lane equals 1, so no lane is below it, while 1.5 admits lane 0
    // alone.
    EXPECT_FALSE (vlib::anyLane (vlib::lessThan (a, float8 (1.0f))));
    EXPECT_TRUE (vlib::anyLane (vlib::lessThan (a, float8 (1.5f))));
}

TEST (Simd, LanesReadWriteLoadAndStore)
{
    alignas (32) float memory[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };

    auto four = float4::load (memory + 4);
    four.set (2, -1.0f);
    expectLanes (four, { 5.0f, 6.0f, -1.0f, 8.0f });
    // Only the low four floats are overwritten; the high half keeps 5 to 8, which the next load
    // shows.
    four.store (memory);

    auto eight = float8::load (memory);
    expectLanes (eight, { 5.0f, 6.0f, -1.0f, 8.0f, 5.0f, 6.0f, 7.0f, 8.0f });
    eight.set (7, 0.25f);
    eight.store (memory);
    EXPECT_EQ (memory[7], 0.25f);
    EXPECT_EQ (float4().get (3), 0.0f);
}

} // namespace
