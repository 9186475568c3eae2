#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vlib
{

/** The process's one live Object, made when nobody holds one.

    The holder keeps only a weak reference, so the object lives exactly as long as its
    users' shared pointers; the next caller after that makes a fresh one. Making the
    object happens under the spin lock, so a second caller waits for it.
*/
template <typename Object>
std::shared_ptr<Object> getOrCreateSharedInstance()
{
    struct Holder
    {
        juce::SpinLock lock;
        std::weak_ptr<Object> instance;
    };

    static Holder holder;

    const juce::SpinLock::ScopedLockType sl (holder.lock);
    auto shared = holder.instance.lock();

    if (shared == nullptr)
    {
        shared = std::make_shared<Object>();
        holder.instance = shared;
    }

    return shared;
}

} // namespace vlib
