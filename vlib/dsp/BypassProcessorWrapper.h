#pragma once

#include "vlib/dsp/BypassCrossfade.h"
#include "vlib/dsp/ProcessContext.h"

#include <utility>

namespace vlib
{

/** A SmoothProcessor with a switch: the block and the crossfade that fades it in and out.

    The owner prepares `crossfade` next to prepareSmoothed() and sets its
    `requested` flag; processWithBypass() runs the block under it once per audio
    block (or per piece of it), restarting it with resetSmoothed() when it fades in
    from full bypass.
*/
template <typename Processor, typename T>
class BypassProcessorWrapper : public Processor
{
public:
    template <typename... Args>
    explicit BypassProcessorWrapper (Args&&... args) : Processor (std::forward<Args> (args)...)
    {
    }

    void processWithBypass (const BasicProcessContext<T>& context)
    {
        const auto restart = [this] { this->resetSmoothed(); };

        if (crossfade.beginBlock (context.view, restart, context.continuesBlock))
            return;

        this->processSmoothed (context);
        crossfade.endBlock (context.view);
    }

    BypassCrossfade<T> crossfade;
};

} // namespace vlib
