#pragma once

#include "vlib/dsp/BufferView.h"
#include "vlib/dsp/ProcessContext.h"
#include "vlib/dsp/ProcessSpec.h"
#include "vlib/dsp/SmoothedParameter.h"

#include <cstddef>
#include <vector>

namespace vlib
{

/** Base of the DSP blocks whose parameters glide.

    A subclass lists its SmoothedParameter members in its constructor. Once per
    audio block processSmoothed() turns changed pending targets into ramps of
    `smoothingTime`; while any ramp runs it recomputes the coefficients once per
    sub-block of `subBlockInterval` (each sub-block with the values at its end)
    instead of once per sample, and when nothing ramps it never recomputes them.
*/
template <typename T>
class SmoothProcessor
{
public:
    SmoothProcessor (double smoothingTimeSeconds, double subBlockIntervalSeconds) noexcept
        : smoothingTime (smoothingTimeSeconds), subBlockInterval (subBlockIntervalSeconds)
    {
    }

    virtual ~SmoothProcessor() = default;

    /** Takes the sample rate and sizes internal state. */
    virtual void prepare (const ProcessSpec& spec) = 0;
    /** Coefficients from the parameters' targets, all filter state cleared. */
    virtual void reset() = 0;
    /** Processes the view in place with the current coefficients. */
    virtual void process (const BufferView<T>& view) = 0;
    /** Coefficients from the parameters' current (ramping) values. */
    virtual void updateCoefficients() = 0;

    /** Prepares for a sample rate and block size; every parameter jumps to its pending target. */
    void prepareSmoothed (const ProcessSpec& spec)
    {
        subBlockSize = juce::jmax ((size_t) 1, (size_t) (spec.sampleRate * subBlockInterval));
        prepare (spec);

        for (auto* p : linearParameters)
            p->value.reset (spec.sampleRate, smoothingTime);
        for (auto* p : multiplicativeParameters)
            p->value.reset (spec.sampleRate, smoothingTime);

        resetSmoothed();
    }

    /** Processes one block in place, taking over pending targets and running ramps.

        A context that `continuesBlock` is a further piece of the block of the last call:
        it takes no pending target, and the sub-blocks run on across the boundary, so the
        pieces come out bit for bit as the block handed whole.
    */
    void processSmoothed (const BasicProcessContext<T>& context)
    {
        if (context.isBypassed)
            return;

        auto view = context.view;
        bool ramping;

        if (context.continuesBlock)
        {
            // The rest of the sub-block the last piece began, with the values it was given.
            const auto carried = juce::jmin (subBlockLeft, view.numSamples);

            if (carried != 0)
            {
                process (view.getSubView (0, carried));
                subBlockLeft -= carried;
                view = view.getSubView (carried, view.numSamples - carried);
            }

            ramping = isRamping();
        }
        else
        {
            ramping = takePendingTargets();
        }

        if (! ramping)
        {
            process (view);
            return;
        }

        const auto size = (uint32_t) subBlockSize;
        const auto remainder = view.numSamples % size;
        const auto whole = view.numSamples - remainder;

        for (uint32_t offset = 0; offset < whole; offset += size)
        {
            advanceParameters();
            updateCoefficients();
            process (view.getSubView (offset, size));
        }

        // The remainder advances a whole sub-block too: every piece is processed
        // with the values at its end, and a ramp never outlasts its set time.
        if (remainder != 0)
        {
            advanceParameters();
            updateCoefficients();
            process (view.getSubView (whole, remainder));
            subBlockLeft = size - remainder;
        }
    }

    /** The first step of processSmoothed(): every parameter takes its pending target.
        Returns true when a parameter ramps. A block in which none ramps is processed by
        one process() call, so its owner may run process() or the block's own sample
        arithmetic in place of processSmoothed().
    */
    bool takePendingTargets() noexcept
    {
        subBlockLeft = 0;
        bool ramping = false;

        for (auto* p : linearParameters)
        {
            p->value.setTargetValue (p->pending.load());
            ramping = ramping || p->value.isSmoothing();
        }

        for (auto* p : multiplicativeParameters)
        {
            p->value.setTargetValue (p->pending.load());
            ramping = ramping || p->value.isSmoothing();
        }

        return ramping;
    }

    /** True while a parameter ramps. Within a block only processSmoothed() changes it,
        so a further piece in which none ramps may also run without processSmoothed().
    */
    bool isRamping() const noexcept
    {
        for (auto* p : linearParameters)
            if (p->value.isSmoothing())
                return true;

        for (auto* p : multiplicativeParameters)
            if (p->value.isSmoothing())
                return true;

        return false;
    }

    /** `reset`, every parameter jumps to its pending target, `updateCoefficients`. */
    void resetSmoothed()
    {
        subBlockLeft = 0;
        reset();

        for (auto* p : linearParameters)
            p->value.setCurrentAndTargetValue (p->pending.load());
        for (auto* p : multiplicativeParameters)
            p->value.setCurrentAndTargetValue (p->pending.load());

        updateCoefficients();
    }

    size_t getSubBlockSize() const noexcept { return subBlockSize; }

    std::vector<LinearSmoothedParameter*> linearParameters;
    std::vector<MultiplicativeSmoothedParameter*> multiplicativeParameters;
    double smoothingTime;
    double subBlockInterval;
    size_t subBlockSize = 1;

private:
    // Samples of the last sub-block that the block's next piece still owes, processed
    // with the values the sub-block was advanced to.
    uint32_t subBlockLeft = 0;

    void advanceParameters() noexcept
    {
        for (auto* p : linearParameters)
            p->value.skip ((int) subBlockSize);
        for (auto* p : multiplicativeParameters)
            p->value.skip ((int) subBlockSize);
    }
};

} // namespace vlib
