#pragma once

#include <immintrin.h>

#include <cstddef>

namespace vlib
{

/** A packed vector of floats that lives in one register.

    simd<16, float> holds four lanes (SSE, 16 bytes, 16-byte aligned) and is the
    sample type of the processing chain: one packed sample carries four signals.
    simd<32, float> holds eight lanes (AVX, 32 bytes, 32-byte aligned) and serves
    the engine's banks of eight bands and the fast approximations.

    Everything is inline and works on the register itself, so a chain of these
    operations compiles to the plain vector instructions. The constructors from
    the raw register type and the `v` member let code mix in intrinsics freely.

    Comparisons give lane masks (all bits set where true) for select() and the
    bitwise operators.
*/
template <int bytes, typename T>
struct simd;

template <>
struct alignas (16) simd<16, float>
{
    using Register = __m128;
    static constexpr int numLanes = 4;

    Register v;

    /** All lanes zero. */
    simd() noexcept : v (_mm_setzero_ps()) {}
    simd (Register r) noexcept : v (r) {}

    /** Every lane set to the same value. */
    explicit simd (float scalar) noexcept : v (_mm_set1_ps (scalar)) {}

    /** The lanes in order: lane 0 first. */
    simd (float l0, float l1, float l2, float l3) noexcept : v (_mm_setr_ps (l0, l1, l2, l3)) {}

    operator Register() const noexcept { return v; }

    static simd broadcast (float scalar) noexcept { return simd (scalar); }

    /** From four floats at a 16-byte aligned address. */
    static simd load (const float* p) noexcept { return _mm_load_ps (p); }
    static simd loadUnaligned (const float* p) noexcept { return _mm_loadu_ps (p); }

    /** To four floats at a 16-byte aligned address. */
    void store (float* p) const noexcept { _mm_store_ps (p, v); }
    void storeUnaligned (float* p) const noexcept { _mm_storeu_ps (p, v); }

    float get (size_t lane) const noexcept { return v[lane]; }
    void set (size_t lane, float value) noexcept { v[lane] = value; }
    float operator[] (size_t lane) const noexcept { return v[lane]; }

    /** Lanes (2, 3, 0, 1): the two halves exchanged. */
    simd swapHalves() const noexcept { return _mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 0, 3, 2)); }

    // clang-format off
    simd& operator+= (simd o) noexcept { v = _mm_add_ps (v, o.v); return *this; }
    simd& operator-= (simd o) noexcept { v = _mm_sub_ps (v, o.v); return *this; }
    simd& operator*= (simd o) noexcept { v = _mm_mul_ps (v, o.v); return *this; }
    simd& operator*= (float s) noexcept { v = _mm_mul_ps (v, _mm_set1_ps (s)); return *this; }
    // clang-format on
};

template <>
struct alignas (32) simd<32, float>
{
    using Register = __m256;
    static constexpr int numLanes = 8;

    Register v;

    /** All lanes zero. */
    simd() noexcept : v (_mm256_setzero_ps()) {}
    simd (Register r) noexcept : v (r) {}

    /** Every lane set to the same value. */
    explicit simd (float scalar) noexcept : v (_mm256_set1_ps (scalar)) {}

    /** The lanes in order: lane 0 first. */
    simd (float l0, float l1, float l2, float l3, float l4, float l5, float l6, float l7) noexcept
        : v (_mm256_setr_ps (l0, l1, l2, l3, l4, l5, l6, l7)) {}

    /** Lanes 0 to 3 from `low`, 4 to 7 from `high`. */
    simd (simd<16, float> low, simd<16, float> high) noexcept
        : v (_mm256_insertf128_ps (_mm256_castps128_ps256 (low.v), high.v, 1)) {}

    operator Register() const noexcept { return v; }

    static simd broadcast (float scalar) noexcept { return simd (scalar); }

    /** From eight floats at a 32-byte aligned address. */
    static simd load (const float* p) noexcept { return _mm256_load_ps (p); }
    static simd loadUnaligned (const float* p) noexcept { return _mm256_loadu_ps (p); }

    /** To eight floats at a 32-byte aligned address. */
    void store (float* p) const noexcept { _mm256_store_ps (p, v); }
    void storeUnaligned (float* p) const noexcept { _mm256_storeu_ps (p, v); }

    float get (size_t lane) const noexcept { return v[lane]; }
    void set (size_t lane, float value) noexcept { v[lane] = value; }
    float operator[] (size_t lane) const noexcept { return v[lane]; }

    simd<16, float> lowHalf() const noexcept { return _mm256_castps256_ps128 (v); }
    simd<16, float> highHalf() const noexcept { return _mm256_extractf128_ps (v, 1); }

    // clang-format off
    simd& operator+= (simd o) noexcept { v = _mm256_add_ps (v, o.v); return *this; }
    simd& operator-= (simd o) noexcept { v = _mm256_sub_ps (v, o.v); return *this; }
    simd& operator*= (simd o) noexcept { v = _mm256_mul_ps (v, o.v); return *this; }
    simd& operator*= (float s) noexcept { v = _mm256_mul_ps (v, _mm256_set1_ps (s)); return *this; }
    // clang-format on
};

using float4 = simd<16, float>;
using float8 = simd<32, float>;

//==============================================================================
// Four lanes

inline float4 operator+ (float4 a, float4 b) noexcept { return _mm_add_ps (a.v, b.v); }
inline float4 operator- (float4 a, float4 b) noexcept { return _mm_sub_ps (a.v, b.v); }
inline float4 operator* (float4 a, float4 b) noexcept { return _mm_mul_ps (a.v, b.v); }
inline float4 operator/ (float4 a, float4 b) noexcept { return _mm_div_ps (a.v, b.v); }
inline float4 operator* (float4 a, float s) noexcept { return _mm_mul_ps (a.v, _mm_set1_ps (s)); }
inline float4 operator* (float s, float4 a) noexcept { return _mm_mul_ps (_mm_set1_ps (s), a.v); }
inline float4 operator- (float4 a) noexcept { return _mm_xor_ps (a.v, _mm_set1_ps (-0.0f)); }

inline float4 operator& (float4 a, float4 b) noexcept { return _mm_and_ps (a.v, b.v); }
inline float4 operator| (float4 a, float4 b) noexcept { return _mm_or_ps (a.v, b.v); }
inline float4 operator^ (float4 a, float4 b) noexcept { return _mm_xor_ps (a.v, b.v); }

/** a x b + c, fused (one rounding). */
inline float4 mulAdd (float4 a, float4 b, float4 c) noexcept { return _mm_fmadd_ps (a.v, b.v, c.v); }
/** a x b - c, fused. */
inline float4 mulSub (float4 a, float4 b, float4 c) noexcept { return _mm_fmsub_ps (a.v, b.v, c.v); }
/** c - a x b, fused. */
inline float4 negMulAdd (float4 a, float4 b, float4 c) noexcept { return _mm_fnmadd_ps (a.v, b.v, c.v); }

inline float4 min (float4 a, float4 b) noexcept { return _mm_min_ps (a.v, b.v); }
inline float4 max (float4 a, float4 b) noexcept { return _mm_max_ps (a.v, b.v); }
inline float4 abs (float4 a) noexcept { return _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v); }
inline float4 sqrt (float4 a) noexcept { return _mm_sqrt_ps (a.v); }

inline float4 equal (float4 a, float4 b) noexcept { return _mm_cmp_ps (a.v, b.v, _CMP_EQ_OQ); }
inline float4 notEqual (float4 a, float4 b) noexcept { return _mm_cmp_ps (a.v, b.v, _CMP_NEQ_UQ); }
inline float4 lessThan (float4 a, float4 b) noexcept { return _mm_cmp_ps (a.v, b.v, _CMP_LT_OQ); }
inline float4 lessThanOrEqual (float4 a, float4 b) noexcept { return _mm_cmp_ps (a.v, b.v, _CMP_LE_OQ); }
inline float4 greaterThan (float4 a, float4 b) noexcept { return _mm_cmp_ps (a.v, b.v, _CMP_GT_OQ); }
inline float4 greaterThanOrEqual (float4 a, float4 b) noexcept { return _mm_cmp_ps (a.v, b.v, _CMP_GE_OQ); }

/** Per lane: `ifTrue` where the mask lane is set, else `ifFalse`. */
inline float4 select (float4 mask, float4 ifTrue, float4 ifFalse) noexcept { return _mm_blendv_ps (ifFalse.v, ifTrue.v, mask.v); }

/** True when any lane of a comparison mask is set. */
inline bool anyLane (float4 mask) noexcept { return _mm_movemask_ps (mask.v) != 0; }
/** True when every lane of a comparison mask is set. */
inline bool allLanes (float4 mask) noexcept { return _mm_movemask_ps (mask.v) == 0xf; }

/** The processor's reciprocal estimate, relative error at most 1.5 x 2^-12. */
inline float4 reciprocalEstimate (float4 a) noexcept { return _mm_rcp_ps (a.v); }
/** The processor's reciprocal square-root estimate, relative error at most 1.5 x 2^-12. */
inline float4 reciprocalSqrtEstimate (float4 a) noexcept { return _mm_rsqrt_ps (a.v); }

//==============================================================================
// Eight lanes

inline float8 operator+ (float8 a, float8 b) noexcept { return _mm256_add_ps (a.v, b.v); }
inline float8 operator- (float8 a, float8 b) noexcept { return _mm256_sub_ps (a.v, b.v); }
inline float8 operator* (float8 a, float8 b) noexcept { return _mm256_mul_ps (a.v, b.v); }
inline float8 operator/ (float8 a, float8 b) noexcept { return _mm256_div_ps (a.v, b.v); }
inline float8 operator* (float8 a, float s) noexcept { return _mm256_mul_ps (a.v, _mm256_set1_ps (s)); }
inline float8 operator* (float s, float8 a) noexcept { return _mm256_mul_ps (_mm256_set1_ps (s), a.v); }
inline float8 operator- (float8 a) noexcept { return _mm256_xor_ps (a.v, _mm256_set1_ps (-0.0f)); }

inline float8 operator& (float8 a, float8 b) noexcept { return _mm256_and_ps (a.v, b.v); }
inline float8 operator| (float8 a, float8 b) noexcept { return _mm256_or_ps (a.v, b.v); }
inline float8 operator^ (float8 a, float8 b) noexcept { return _mm256_xor_ps (a.v, b.v); }

/** a x b + c, fused (one rounding). */
inline float8 mulAdd (float8 a, float8 b, float8 c) noexcept { return _mm256_fmadd_ps (a.v, b.v, c.v); }
/** a x b - c, fused. */
inline float8 mulSub (float8 a, float8 b, float8 c) noexcept { return _mm256_fmsub_ps (a.v, b.v, c.v); }
/** c - a x b, fused. */
inline float8 negMulAdd (float8 a, float8 b, float8 c) noexcept { return _mm256_fnmadd_ps (a.v, b.v, c.v); }

inline float8 min (float8 a, float8 b) noexcept { return _mm256_min_ps (a.v, b.v); }
inline float8 max (float8 a, float8 b) noexcept { return _mm256_max_ps (a.v, b.v); }
inline float8 abs (float8 a) noexcept { return _mm256_andnot_ps (_mm256_set1_ps (-0.0f), a.v); }
inline float8 sqrt (float8 a) noexcept { return _mm256_sqrt_ps (a.v); }

inline float8 equal (float8 a, float8 b) noexcept { return _mm256_cmp_ps (a.v, b.v, _CMP_EQ_OQ); }
inline float8 notEqual (float8 a, float8 b) noexcept { return _mm256_cmp_ps (a.v, b.v, _CMP_NEQ_UQ); }
inline float8 lessThan (float8 a, float8 b) noexcept { return _mm256_cmp_ps (a.v, b.v, _CMP_LT_OQ); }
inline float8 lessThanOrEqual (float8 a, float8 b) noexcept { return _mm256_cmp_ps (a.v, b.v, _CMP_LE_OQ); }
inline float8 greaterThan (float8 a, float8 b) noexcept { return _mm256_cmp_ps (a.v, b.v, _CMP_GT_OQ); }
inline float8 greaterThanOrEqual (float8 a, float8 b) noexcept { return _mm256_cmp_ps (a.v, b.v, _CMP_GE_OQ); }

/** Per lane: `ifTrue` where the mask lane is set, else `ifFalse`. */
inline float8 select (float8 mask, float8 ifTrue, float8 ifFalse) noexcept { return _mm256_blendv_ps (ifFalse.v, ifTrue.v, mask.v); }

/** True when any lane of a comparison mask is set. */
inline bool anyLane (float8 mask) noexcept { return _mm256_movemask_ps (mask.v) != 0; }
/** True when every lane of a comparison mask is set. */
inline bool allLanes (float8 mask) noexcept { return _mm256_movemask_ps (mask.v) == 0xff; }

/** The processor's reciprocal estimate, relative error at most 1.5 x 2^-12. */
inline float8 reciprocalEstimate (float8 a) noexcept { return _mm256_rcp_ps (a.v); }
/** The processor's reciprocal square-root estimate, relative error at most 1.5 x 2^-12. */
inline float8 reciprocalSqrtEstimate (float8 a) noexcept { return _mm256_rsqrt_ps (a.v); }

//==============================================================================
// One float, so that code written for the vector types also compiles for a scalar.

inline float mulAdd (float a, float b, float c) noexcept { return _mm_cvtss_f32 (_mm_fmadd_ss (_mm_set_ss (a), _mm_set_ss (b), _mm_set_ss (c))); }
inline float mulSub (float a, float b, float c) noexcept { return _mm_cvtss_f32 (_mm_fmsub_ss (_mm_set_ss (a), _mm_set_ss (b), _mm_set_ss (c))); }
inline float negMulAdd (float a, float b, float c) noexcept { return _mm_cvtss_f32 (_mm_fnmadd_ss (_mm_set_ss (a), _mm_set_ss (b), _mm_set_ss (c))); }

inline float min (float a, float b) noexcept { return _mm_cvtss_f32 (_mm_min_ss (_mm_set_ss (a), _mm_set_ss (b))); }
inline float max (float a, float b) noexcept { return _mm_cvtss_f32 (_mm_max_ss (_mm_set_ss (a), _mm_set_ss (b))); }
inline float abs (float a) noexcept { return __builtin_fabsf (a); }
inline float sqrt (float a) noexcept { return _mm_cvtss_f32 (_mm_sqrt_ss (_mm_set_ss (a))); }

/** The processor's reciprocal estimate, relative error at most 1.5 x 2^-12. */
inline float reciprocalEstimate (float a) noexcept { return _mm_cvtss_f32 (_mm_rcp_ss (_mm_set_ss (a))); }
/** The processor's reciprocal square-root estimate, relative error at most 1.5 x 2^-12. */
inline float reciprocalSqrtEstimate (float a) noexcept { return _mm_cvtss_f32 (_mm_rsqrt_ss (_mm_set_ss (a))); }

//==============================================================================
// Refined estimates: one Newton-Raphson step brings them to nearly full precision,
// still without a division or square-root instruction. Same form for every type.

/** 1 / a: the estimate e refined as e x (2 - a x e). */
template <typename V>
inline V reciprocalRefined (V a) noexcept
{
    const auto e = reciprocalEstimate (a);
    return e * negMulAdd (a, e, V (2.0f));
}

/** 1 / sqrt (a): the estimate e refined as 0.5 x e x (3 - a x e x e). a must be positive and finite. */
template <typename V>
inline V reciprocalSqrtRefined (V a) noexcept
{
    const auto e = reciprocalSqrtEstimate (a);
    return (V (0.5f) * e) * negMulAdd (a * e, e, V (3.0f));
}

/** sqrt (a) from the reciprocal square-root estimate e: -0.5 x a x e x (a x e x e - 3).
    a must be positive and finite; at 0 the estimate is infinite and the result not a number.
*/
template <typename V>
inline V sqrtRefined (V a) noexcept
{
    const auto e = reciprocalSqrtEstimate (a);
    const auto ae = a * e;
    return (V (-0.5f) * ae) * mulSub (ae, e, V (3.0f));
}

} // namespace vlib
