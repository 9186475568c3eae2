#pragma once

#include "vlib/dsp/Simd.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vlib
{

/*  Single-precision approximations for coefficient arithmetic that must not call
    the maths library: a few multiply-adds and integer operations on the float's
    bit pattern, no table, no branch. Each takes and returns a float, a
    simd<16, float> or a simd<32, float>, lane by lane with the same arithmetic.

    The constants are fitted to exactly these bit constructions, so keep them as
    they stand. Results outside the stated argument ranges are meaningless, with
    two soft edges: coarsePow2 writes an exponent field of 0 (a denormal) below
    p = -125.957 and of 255 from p = 128.043; fastExp gives denormal results, less
    precise (3.6e-7), from x = -87.68 to -87.34, and the audio thread flushes them
    to zero anyway.

    | function     | argument                          | error                                          |
    |--------------|-----------------------------------|------------------------------------------------|
    | coarseLog2   | x > 0                             | +-0.0431 absolute                               |
    | fastLog2     | x > 0, or 0 (gives about -127.0)  | 9e-4 absolute (1.1e-4 with an exact reciprocal) |
    | coarsePow2   | p in [-125.95, 128.04)            | 3.1 % relative                                  |
    | fastPow2     | p in about [-126, 128)            | 6.7e-5 relative                                 |
    | fastExp      | x in [-87.33, 88.37626]           | 3e-7 relative; clamps to +-88.37626             |
    | taylorCos    | w in radians, small               | 2.7e-4 at 2.0 rad, 2.5e-3 at 2.5 rad            |
    | taylorSin    | w in radians, small               | 1.4e-3 at 2.0 rad, 1.0e-2 at 2.5 rad            |

    The reciprocal and reciprocal square-root estimates these build on live in
    Simd.h, for all three types:
    - reciprocalEstimate (a), reciprocalSqrtEstimate (a): the processor's rcp and
      rsqrt instructions, relative error at most 1.5 x 2^-12;
    - reciprocalRefined (a), reciprocalSqrtRefined (a), sqrtRefined (a): one
      Newton-Raphson step after the estimate, nearly full precision.
*/

namespace detail
{
template <typename V>
constexpr bool isFastMathType = std::is_same_v<V, float> || std::is_same_v<V, simd<16, float>> || std::is_same_v<V, simd<32, float>>;

// The bit pattern of each lane as an unsigned integer, and back.
inline uint32_t bitsOf (float x) noexcept
{
    uint32_t u;
    std::memcpy (&u, &x, sizeof (u));
    return u;
}
inline float floatOf (uint32_t u) noexcept
{
    float x;
    std::memcpy (&x, &u, sizeof (x));
    return x;
}
inline __m128i bitsOf (simd<16, float> x) noexcept { return _mm_castps_si128 (x.v); }
inline simd<16, float> floatOf (__m128i u) noexcept { return _mm_castsi128_ps (u); }
inline __m256i bitsOf (simd<32, float> x) noexcept { return _mm256_castps_si256 (x.v); }
inline simd<32, float> floatOf (__m256i u) noexcept { return _mm256_castsi256_ps (u); }

template <int n> inline uint32_t shiftLeft (uint32_t u) noexcept { return u << n; }
template <int n> inline __m128i shiftLeft (__m128i u) noexcept { return _mm_slli_epi32 (u, n); }
template <int n> inline __m256i shiftLeft (__m256i u) noexcept { return _mm256_slli_epi32 (u, n); }
template <int n> inline uint32_t shiftRight (uint32_t u) noexcept { return u >> n; }
template <int n> inline __m128i shiftRight (__m128i u) noexcept { return _mm_srli_epi32 (u, n); }
template <int n> inline __m256i shiftRight (__m256i u) noexcept { return _mm256_srli_epi32 (u, n); }

inline uint32_t andBits (uint32_t u, uint32_t mask) noexcept { return u & mask; }
inline __m128i andBits (__m128i u, uint32_t mask) noexcept { return _mm_and_si128 (u, _mm_set1_epi32 ((int) mask)); }
inline __m256i andBits (__m256i u, uint32_t mask) noexcept { return _mm256_and_si256 (u, _mm256_set1_epi32 ((int) mask)); }
inline uint32_t orBits (uint32_t u, uint32_t mask) noexcept { return u | mask; }
inline __m128i orBits (__m128i u, uint32_t mask) noexcept { return _mm_or_si128 (u, _mm_set1_epi32 ((int) mask)); }
inline __m256i orBits (__m256i u, uint32_t mask) noexcept { return _mm256_or_si256 (u, _mm256_set1_epi32 ((int) mask)); }

// Round to the nearest integer, ties to even, whatever the rounding mode.
inline float roundToNearest (float x) noexcept
{
    const auto r = _mm_set_ss (x);
    return _mm_cvtss_f32 (_mm_round_ss (r, r, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
}
inline simd<16, float> roundToNearest (simd<16, float> x) noexcept
{
    return _mm_round_ps (x.v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
}
inline simd<32, float> roundToNearest (simd<32, float> x) noexcept
{
    return _mm256_round_ps (x.v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
}

// 256 + bits(x) x 2^-23 for a positive x, with the lowest 8 bits of the pattern dropped.
template <typename V>
inline V offsetRead (V x) noexcept
{
    return floatOf (orBits (shiftRight<8> (bitsOf (x)), 0x43800000u));
}

// For v in [256, 512): the float whose pattern is (v - 256) x 2^23.
template <typename V>
inline V offsetWrite (V v) noexcept
{
    return floatOf (andBits (shiftLeft<8> (bitsOf (v)), 0x7FFFFF00u));
}
} // namespace detail

/** log2 (x) within 0.0431 for x > 0: the bit pattern read as a fixed-point logarithm. */
template <typename V>
inline V coarseLog2 (V x) noexcept
{
    static_assert (detail::isFastMathType<V>);
    return detail::offsetRead (x) - V (382.95694f);
}

/** log2 (x) within 9e-4 for x > 0; fastLog2 (0) is about -127.0.
    The bit pattern as a fixed-point logarithm, corrected by a rational function of
    the mantissa that uses the unrefined reciprocal estimate.
*/
template <typename V>
inline V fastLog2 (V x) noexcept
{
    static_assert (detail::isFastMathType<V>);
    const auto bits = detail::bitsOf (x);
    const V u = detail::offsetRead (x);
    const V m = detail::floatOf (detail::orBits (detail::andBits (bits, 0x007FFFFFu), 0x3F000000u));
    const V e = reciprocalEstimate (m + V (0.35208872f));
    return negMulAdd (V (1.4980303f), m, negMulAdd (V (1.72588f), e, u - V (380.22543f)));
}

/** 2^p within 3.1 % for p in [-125.95, 128.04): p written as a fixed-point logarithm. */
template <typename V>
inline V coarsePow2 (V p) noexcept
{
    static_assert (detail::isFastMathType<V>);
    return detail::offsetWrite (V (382.95694f) + p);
}

/** 2^p within 6.7e-5 relative for p in about [-126, 128).
    The fractional part of p corrects the fixed-point power by a rational function;
    one float divides exactly, the vector forms use the refined reciprocal estimate.
*/
template <typename V>
inline V fastPow2 (V p) noexcept
{
    static_assert (detail::isFastMathType<V>);
    const V t = p + V (383.0f);
    const V z = detail::floatOf (detail::orBits (detail::andBits (detail::shiftLeft<8> (detail::bitsOf (t)), 0x007FFF00u),
                                                 0x3F800000u));

    // v = p + 378.76422 - 1.4901291 z + 27.728 / (5.8425255 - z), summed from the
    // left as the constants were fitted; each product is fused into its sum. Summing
    // the two terms in z first moves a quarter of all results by one step of 2^-15.
    const V sum = negMulAdd (V (1.4901291f), z, p + V (378.76422f));

    V v;
    if constexpr (std::is_same_v<V, float>)
        v = sum + 27.728f / (5.8425255f - z);
    else
        v = mulAdd (V (27.728f), reciprocalRefined (V (5.8425255f) - z), sum);

    return detail::offsetWrite (v);
}

/** e^x within 3e-7 relative for x in [-87.33, 88.37626].
    Range reduction by ln 2 and a degree-7 Taylor polynomial; x is clamped to
    +-88.37626 first (the top of the clamp still gives a finite 2.4e38).
*/
template <typename V>
inline V fastExp (V x) noexcept
{
    static_assert (detail::isFastMathType<V>);
    x = max (min (x, V (88.37626f)), V (-88.37626f));

    const V n = detail::roundToNearest (x * V (1.442695f));
    const V r = negMulAdd (n, V (0.693147182f), x);
    const V r2 = r * r;
    const V r4 = r2 * r2;

    V series = mulAdd (V (0.16666667f), r, V (0.5f));
    series = mulAdd (r2, mulAdd (V (0.0083333338f), r, V (0.041666668f)), series);
    series = mulAdd (r4, mulAdd (V (0.00019841270f), r, V (0.0013888889f)), series);
    const V q = mulAdd (r2, series, V (1.0f) + r);

    // 2^n: n + 2^23 + 127 holds n + 127 in the low mantissa bits, which the
    // shift moves into the exponent field.
    const V scale = detail::floatOf (detail::shiftLeft<23> (detail::bitsOf (n + V (8388735.0f))));
    return q * scale;
}

/** cos (w) by its Taylor series to w^8: the powers of w^2 formed first, the terms
    summed from the left as the coefficients were fitted, each product fused into its
    sum. No argument reduction: accurate only for small angles (2.7e-4 at 2.0 rad,
    2.5e-3 at 2.5 rad).
*/
template <typename V>
inline V taylorCos (V w) noexcept
{
    static_assert (detail::isFastMathType<V>);
    const V w2 = w * w;
    const V w4 = w2 * w2;
    const V w6 = w4 * w2;
    const V w8 = w4 * w4;

    V c = mulAdd (V (-0.5f), w2, V (1.0f));
    c = mulAdd (V (0.041666668f), w4, c);
    c = mulAdd (V (-0.0013888889f), w6, c);
    return mulAdd (V (2.4801588e-5f), w8, c);
}

/** sin (w) by its Taylor series to w^7: w times the powers of w^2, the terms summed
    from the left, each product fused into its sum. No argument reduction: accurate
    only for small angles (1.4e-3 at 2.0 rad, 1.0e-2 at 2.5 rad).
*/
template <typename V>
inline V taylorSin (V w) noexcept
{
    static_assert (detail::isFastMathType<V>);
    const V w2 = w * w;
    const V w4 = w2 * w2;
    const V w6 = w4 * w2;

    V s = mulAdd (V (-0.16666667f), w * w2, w);
    s = mulAdd (V (0.0083333338f), w * w4, s);
    return mulAdd (V (-0.00019841270f), w * w6, s);
}

} // namespace vlib
