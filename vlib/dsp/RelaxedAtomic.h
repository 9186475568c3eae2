#pragma once

#include <atomic>

namespace vlib
{

/** A value handed between threads as a whole, without ordering other memory.

    Parameter callbacks, the audio thread and the editor's timer exchange single
    floats, ints and flags; each is read and written whole, and nothing else is
    published through it, so relaxed ordering is all that is needed.
*/
template <typename T>
class RelaxedAtomic
{
public:
    constexpr RelaxedAtomic (T initial = T {}) noexcept : value (initial) {}

    RelaxedAtomic (const RelaxedAtomic& other) noexcept : value (other.load()) {}
    RelaxedAtomic& operator= (const RelaxedAtomic& other) noexcept
    {
        store (other.load());
        return *this;
    }

    RelaxedAtomic& operator= (T newValue) noexcept
    {
        store (newValue);
        return *this;
    }
    operator T() const noexcept { return load(); }

    T load() const noexcept { return value.load (std::memory_order_relaxed); }
    void store (T newValue) noexcept { value.store (newValue, std::memory_order_relaxed); }

private:
    std::atomic<T> value;

    static_assert (std::atomic<T>::is_always_lock_free, "the audio thread must never wait");
};

} // namespace vlib
