#pragma once

#include "vlib/dsp/BufferView.h"
#include "vlib/dsp/MultichannelBuffer.h"
#include "vlib/dsp/RelaxedAtomic.h"
#include "vlib/dsp/Simd.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vlib
{

/** Multiplies every channel of a view by a linear gain ramp.

    While the gain ramps, every channel receives the same ramp, and afterwards
    the gain stands advanced by the view's length, as after a single pass. A
    gain at rest is a plain multiplication by its target.
*/
template <typename T>
void applySmoothedGain (const BufferView<T>& view, juce::SmoothedValue<float>& gain) noexcept
{
    if (gain.isSmoothing())
    {
        // The ramp runs on a local copy: the samples cannot alias it, so its running
        // value stays in a register instead of going through memory every sample.
        auto ramp = gain;

        for (uint32_t c = 0; c < view.numChannels; ++c)
        {
            ramp = gain;
            auto* samples = view.getChannel (c);

            for (uint32_t j = 0; j < view.numSamples; ++j)
                samples[j] *= ramp.getNextValue();
        }

        if (view.numChannels == 0)
            ramp.skip ((int) view.numSamples);

        gain = ramp;
        return;
    }

    const auto target = gain.getTargetValue();

    for (uint32_t c = 0; c < view.numChannels; ++c)
    {
        auto* samples = view.getChannel (c);

        for (uint32_t j = 0; j < view.numSamples; ++j)
            samples[j] *= target;
    }
}

/** Switches a stage in or out of the signal path without a click.

    Switching copies the stage's input aside and crossfades linearly between the
    processed signal and that copy over `rampSeconds`. A stage at rest in bypass
    is not processed at all, and one coming back from full bypass is first
    restarted, so that stale filter state never reaches the output.

    States, as (current, settled):
    - (false, false) active: the stage runs, no mix;
    - (true, false) fading out: the stage runs, wet ramps 1 to 0, dry 0 to 1;
    - (true, true) bypassed: the stage is skipped, the input passes unchanged;
    - (false, true) fading in: the stage runs, wet ramps 0 to 1, dry 1 to 0.
    A request that changes during a fade waits until the fade has completed.

    Per audio block: `if (! beginBlock (view, restart)) { stage; endBlock (view); }`.
    A block too long for the dry copy runs in pieces: each further piece passes
    `continuesBlock`, and the stage stands for it as it did at the block's start.
*/
template <typename T>
class BypassCrossfade
{
public:
    /** Sizes the dry copy and goes straight into the state `requested` names, with no fade. */
    void prepare (double sampleRate, uint32_t numChannels, uint32_t maximumBlockSize)
    {
        const bool bypassed = requested.load();
        current = settled = bypassed;
        blockState = bypassed ? BlockState::bypassed : BlockState::active;

        wetGain.reset (sampleRate, rampSeconds);
        dryGain.reset (sampleRate, rampSeconds);
        wetGain.setCurrentAndTargetValue (bypassed ? 0.0f : 1.0f);
        dryGain.setCurrentAndTargetValue (bypassed ? 1.0f : 0.0f);

        dry.setSize (numChannels, maximumBlockSize);
    }

    enum class BlockState
    {
        bypassed, // the stage is skipped and its input passes unchanged
        active,   // the stage runs and its output stands, no mix
        fading    // the stage runs and endBlock() mixes
    };

    /** The first step of beginBlock(): takes over the request unless a fade runs, and
        tells how the stage stands for this block. A stage found bypassed or active may
        skip beginBlock() and endBlock() for the block: they would do nothing more.
    */
    BlockState takeRequest() noexcept
    {
        if (! wetGain.isSmoothing())
            current = requested.load();

        if (current && settled)
            blockState = BlockState::bypassed;
        else
            blockState = current == settled ? BlockState::active : BlockState::fading;

        return blockState;
    }

    /** How the stage stands for the block the last takeRequest() began; a further piece
        of that block keeps it, even once a fade has completed within the block.
    */
    BlockState getBlockState() const noexcept { return blockState; }

    /** Call before the stage. Returns true when the stage is to be skipped for this
        block; then neither the stage nor endBlock() runs and the view passes unchanged.
        `restart` resets the stage; it runs when the stage fades in from full bypass.
        With `continuesBlock` the view is a further piece of the block begun before: no
        request is taken and nothing restarts, a running fade only copies the piece aside.
    */
    template <typename Restart>
    bool beginBlock (const BufferView<T>& view, Restart&& restart, bool continuesBlock = false)
    {
        const auto state = continuesBlock ? blockState : takeRequest();

        if (state == BlockState::bypassed)
            return true;

        if (state == BlockState::fading)
        {
            dry.setInUse (view.numChannels, view.numSamples);

            for (uint32_t c = 0; c < dry.getNumChannels(); ++c)
            {
                const auto* in = view.getChannel (c);
                auto* out = dry.getChannel (c);

                for (uint32_t j = 0; j < dry.getNumSamples(); ++j)
                    out[j] = in[j];
            }

            if (continuesBlock)
                return false;

            if (! current && ! wetGain.isSmoothing())
                restart();

            wetGain.setTargetValue (current ? 0.0f : 1.0f);
            dryGain.setTargetValue (current ? 1.0f : 0.0f);
        }

        return false;
    }

    /** Call after the stage, on the same view: mixes in the dry copy while a fade runs.
        A fade that completes within a block mixes on to the block's end, its gains at rest.
    */
    void endBlock (const BufferView<T>& view) noexcept
    {
        if (blockState != BlockState::fading)
            return;

        applySmoothedGain (view, wetGain);
        applySmoothedGain (dry.getView(), dryGain);

        if (! wetGain.isSmoothing())
            settled = current;

        for (uint32_t c = 0; c < dry.getNumChannels(); ++c)
        {
            const auto* in = dry.getChannel (c);
            auto* out = view.getChannel (c);

            for (uint32_t j = 0; j < dry.getNumSamples(); ++j)
                out[j] += in[j];
        }
    }

    MultichannelBuffer<T> dry;
    RelaxedAtomic<bool> requested { false };    // true = bypassed; written by the parameter callback
    bool current = false;                       // the state the stage is in or fading to
    bool settled = false;                       // the state the last completed fade reached
    BlockState blockState = BlockState::active; // how the stage stands for the present block
    double rampSeconds = 0.05;
    juce::SmoothedValue<float> wetGain { 0.0f };
    juce::SmoothedValue<float> dryGain { 0.0f };
};

} // namespace vlib
