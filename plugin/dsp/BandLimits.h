#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

/** The low and high band limits in Hz. */
struct BandLimits
{
    /** Both limits lie in this range; the low limit starts at its bottom, the high one at its top. */
    static constexpr float minimumFrequency = 25.0f;
    static constexpr float maximumFrequency = 16000.0f;

    /** The factor-10 rule: the high limit stays at least this many times the low one. */
    static constexpr float minimumRatio = 10.0f;

    float low;
    float high;

    bool operator== (const BandLimits& other) const noexcept { return low == other.low && high == other.high; }
    bool operator!= (const BandLimits& other) const noexcept { return ! operator== (other); }
};

/** The band-limit pair handed between threads as one unit.

    Both limits live in one 64-bit atomic: a reader never combines the low limit of one
    write with the high limit of another, and every writer derives the new pair from the
    pair it replaces (a compare-exchange loop), so writers on different threads never
    undo each other's factor-10 rule. The pair is all that passes through it, so relaxed
    ordering is enough.
*/
class AtomicBandLimits
{
public:
    explicit AtomicBandLimits (BandLimits initial) noexcept : bits (pack (initial)) {}

    BandLimits load() const noexcept { return unpack (bits.load (std::memory_order_relaxed)); }

    /** Replaces the pair with rule (current pair), retrying until no other writer came
        between; returns the pair written.
    */
    template <typename Rule>
    BandLimits update (Rule&& rule) noexcept
    {
        auto expected = bits.load (std::memory_order_relaxed);
        BandLimits next;

        do
        {
            next = rule (unpack (expected));
        }
        while (! bits.compare_exchange_weak (expected, pack (next), std::memory_order_relaxed));

        return next;
    }

private:
    static uint64_t pack (BandLimits limits) noexcept
    {
        uint64_t packed;
        static_assert (sizeof (packed) == sizeof (limits));
        std::memcpy (&packed, &limits, sizeof (packed));
        return packed;
    }

    static BandLimits unpack (uint64_t packed) noexcept
    {
        BandLimits limits;
        std::memcpy (&limits, &packed, sizeof (limits));
        return limits;
    }

    std::atomic<uint64_t> bits;

    static_assert (std::atomic<uint64_t>::is_always_lock_free, "the audio thread must never wait");
};
