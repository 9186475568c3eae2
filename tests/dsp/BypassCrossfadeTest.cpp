#include <gtest/gtest.h>

#include "vlib/dsp/BypassCrossfade.h"

#include <string>
#include <vector>

namespace
{

using vlib::float4;

TEST (MultichannelBuffer, ChannelsShareOneZeroedBlockAndInUseCountsStayWithinCapacity)
{
    vlib::MultichannelBuffer<float4> buffer;
    buffer.setSize (3, 5);

    EXPECT_EQ (buffer.getNumChannels(), 3u);
    EXPECT_EQ (buffer.getNumSamples(), 5u);
    for (uint32_t c = 0; c < 3; ++c)
    {
        EXPECT_EQ (buffer.getChannel (c), buffer.getChannel (0) + 5 * c);
        EXPECT_EQ (reinterpret_cast<uintptr_t> (buffer.getChannel (c)) % alignof (float4), 0u);
        for (uint32_t j = 0; j < 5; ++j)
            EXPECT_EQ (buffer.getChannel (c)[j][3], 0.0f);
    }

    buffer.setInUse (2, 4);
    EXPECT_EQ (buffer.getView().numChannels, 2u);
    EXPECT_EQ (buffer.getView().numSamples, 4u);
    EXPECT_EQ (buffer.getChannelCapacity(), 3u);

    buffer.getChannel (1)[2] = float4 (7.0f);
    buffer.setSize (1, 2);
    EXPECT_EQ (buffer.getChannel (0)[1][0], 0.0f) << "resizing clears";

    vlib::MultichannelBuffer<float> none;
    none.setSize (0, 64);
    EXPECT_EQ (none.getChannels(), nullptr);
    EXPECT_EQ (none.getView().numChannels, 0u);
}

#if ! JUCE_DEBUG
TEST (MultichannelBuffer, InUseCountsAboveTheCapacityAreCutToIt)
{
    vlib::MultichannelBuffer<float> buffer;
    buffer.setSize (2, 8);
    buffer.setInUse (5, 100);
    EXPECT_EQ (buffer.getNumChannels(), 2u);
    EXPECT_EQ (buffer.getNumSamples(), 8u);

    // So a fade on a view wider than its dry buffer copies and mixes only what fits.
    vlib::BypassCrossfade<float> fade;
    fade.prepare (1000.0, 1, 4);
    fade.requested = true;
    vlib::MultichannelBuffer<float> wide;
    wide.setSize (2, 6);

    ASSERT_FALSE (fade.beginBlock (wide.getView(), [] {}));
    EXPECT_EQ (fade.dry.getNumChannels(), 1u);
    EXPECT_EQ (fade.dry.getNumSamples(), 4u);
    fade.endBlock (wide.getView());
}
#endif

TEST (ApplySmoothedGain, EveryChannelGetsTheSameRampAndTheGainAdvancesOnce)
{
    vlib::MultichannelBuffer<float> buffer;
    buffer.setSize (2, 4);
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t j = 0; j < 4; ++j)
            buffer.getChannel (c)[j] = 1.0f;

    juce::SmoothedValue<float> gain (0.0f);
    gain.reset (8);
    gain.setTargetValue (1.0f);
    vlib::applySmoothedGain (buffer.getView(), gain);

    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t j = 0; j < 4; ++j)
            EXPECT_FLOAT_EQ (buffer.getChannel (c)[j], (float) (j + 1) / 8.0f);
    EXPECT_FLOAT_EQ (gain.getCurrentValue(), 0.5f);

    // Four lanes scale alike; a gain at rest multiplies by its target.
    vlib::MultichannelBuffer<float4> packed;
    packed.setSize (1, 3);
    packed.getChannel (0)[0] = float4 (1.0f, -2.0f, 3.0f, -4.0f);
    vlib::applySmoothedGain (packed.getView(), gain);
    gain.skip (100);
    vlib::applySmoothedGain (packed.getView(), gain);
    const auto first = packed.getChannel (0)[0];
    for (size_t lane = 0; lane < 4; ++lane)
        EXPECT_FLOAT_EQ (first[lane], 0.625f * (float) ((lane % 2 == 0 ? 1 : -1) * (int) (lane + 1)));
}

//==============================================================================
// A float crossfade at 1 kHz: a fade of 0.05 s is 50 steps, 2.5 blocks of 20.
// The stage writes 3 over an input of 1, so the output tells the wet share w:
// out = 3 w + (1 - w).
class CrossfadeRig
{
public:
    static constexpr uint32_t blockSize = 20;

    explicit CrossfadeRig (bool startBypassed)
    {
        fade.requested = startBypassed;
        fade.prepare (1000.0, 2, blockSize);
        buffer.setSize (2, blockSize);
    }

    // Runs one block with the given request; returns the state during the block.
    std::string runBlock (bool request)
    {
        fade.requested = request;
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t j = 0; j < blockSize; ++j)
                buffer.getChannel (c)[j] = 1.0f;

        restarted = false;
        const auto view = buffer.getView();
        const bool skip = fade.beginBlock (view, [this] { restarted = true; });
        const auto state = stateName();

        if (! skip)
        {
            for (uint32_t c = 0; c < 2; ++c)
                for (uint32_t j = 0; j < blockSize; ++j)
                    buffer.getChannel (c)[j] = 3.0f;

            fade.endBlock (view);
        }

        return state + (restarted ? "+restart" : "");
    }

    float wetShare (uint32_t channel, uint32_t sample) const { return (buffer.getChannel (channel)[sample] - 1.0f) / 2.0f; }

    std::string stateName() const
    {
        if (fade.current)
            return fade.settled ? "bypassed" : "fading out";
        return fade.settled ? "fading in" : "active";
    }

    vlib::BypassCrossfade<float> fade;
    vlib::MultichannelBuffer<float> buffer;
    bool restarted = false;
};

TEST (BypassCrossfade, RequestSequencesGiveTheseBlockStates)
{
    struct Case
    {
        const char* what;
        bool startBypassed;
        std::vector<bool> requests;
        std::vector<std::string> states;
    };

    const std::string out = "fading out", in = "fading in", off = "bypassed", on = "active", inRestart = "fading in+restart";

    // clang-format off
    const Case cases[] = {
        { "out and back in", false,
          { true, true, true, true, false, false, false, false },
          { out, out, out, off, inRestart, in, in, on } },
        { "toggling inside a fade waits for the fade to complete", false,
          { true, false, true, false, false, false, false, false },
          { out, out, out, inRestart, in, in, on, on } },
        { "toggling back to the state the fade reaches starts nothing", false,
          { true, false, true, true },
          { out, out, out, off } },
        { "bypass requested during a fade-in waits and never restarts", true,
          { false, true, true, true, true, true },
          { inRestart, in, in, out, out, out } },
        { "no request, no fade", false,
          { false, false },
          { on, on } },
        { "bypassed from the start skips every block", true,
          { true, true },
          { off, off } },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        CrossfadeRig rig (c.startBypassed);
        std::vector<std::string> states;
        for (auto request : c.requests)
            states.push_back (rig.runBlock (request));

        EXPECT_EQ (states, c.states) << c.what;
    }
}

TEST (BypassCrossfade, OutputIsALinearMixWhoseGainsSumToOne)
{
    CrossfadeRig rig (false);

    // Fading out: the wet share falls by 1/50 per sample in both channels, then
    // the bypassed block is the untouched input.
    std::vector<float> shares;
    for (int block = 0; block < 3; ++block)
    {
        rig.runBlock (true);
        for (uint32_t j = 0; j < CrossfadeRig::blockSize; ++j)
        {
            shares.push_back (rig.wetShare (0, j));
            EXPECT_EQ (rig.buffer.getChannel (1)[j], rig.buffer.getChannel (0)[j]);
        }
    }

    for (size_t k = 0; k < shares.size(); ++k)
        EXPECT_NEAR (shares[k], juce::jmax (0.0, 1.0 - (double) (k + 1) / 50.0), 1e-6) << k;

    rig.runBlock (true);
    EXPECT_EQ (rig.buffer.getChannel (0)[0], 1.0f);

    // With a stage that leaves the signal alone, the mix is the input at every sample of a
    // fade, to within what the ramps' running sums round off (one step is 4e-4).
    vlib::BypassCrossfade<float> fade;
    fade.prepare (48000.0, 1, 512);
    vlib::MultichannelBuffer<float> buffer;
    buffer.setSize (1, 512);

    for (int block = 0; block < 12; ++block)
    {
        fade.requested = block < 6;
        for (uint32_t j = 0; j < 512; ++j)
            buffer.getChannel (0)[j] = 1.0f;

        if (! fade.beginBlock (buffer.getView(), [] {}))
            fade.endBlock (buffer.getView());

        for (uint32_t j = 0; j < 512; ++j)
            ASSERT_NEAR (buffer.getChannel (0)[j], 1.0f, 1e-4f) << "block " << block << " sample " << j;
    }
}

// A block too long for the dry copy runs in pieces; the further pieces keep the state the
// block began with, so a fade that completes inside the block mixes on to its end and a
// request that waited for it starts nothing before the next block, as with the block whole.
TEST (BypassCrossfade, PiecesThatContinueABlockComeOutAsTheWholeBlock)
{
    // Blocks of 20 at 1 kHz, fades of 50 steps; the stage doubles the input and adds 1.
    // The request changes during each fade, which ends inside the third block.
    const std::vector<bool> requests { true, false, false, false, false, false, true, true, false, false, false, false };

    const auto run = [&requests] (uint32_t pieceLength) {
        vlib::BypassCrossfade<float> fade;
        fade.prepare (1000.0, 2, pieceLength);
        vlib::MultichannelBuffer<float> buffer;
        buffer.setSize (2, 20);
        std::vector<float> output;
        int restarts = 0;

        for (size_t b = 0; b < requests.size(); ++b)
        {
            fade.requested = requests[b];

            for (uint32_t c = 0; c < 2; ++c)
                for (uint32_t j = 0; j < 20; ++j)
                    buffer.getChannel (c)[j] = 0.25f * (float) (c + 1) - 0.01f * (float) (j + 20 * b);

            for (uint32_t start = 0; start < 20; start += pieceLength)
            {
                const auto piece = buffer.getView().getSubView (start, juce::jmin (pieceLength, 20 - start));

                const auto restart = [&restarts] { ++restarts; };

                if (fade.beginBlock (piece, restart, start != 0))
                    continue;

                for (uint32_t c = 0; c < 2; ++c)
                    for (uint32_t j = 0; j < piece.numSamples; ++j)
                        piece.getChannel (c)[j] = 2.0f * piece.getChannel (c)[j] + 1.0f;

                fade.endBlock (piece);
            }

            for (uint32_t c = 0; c < 2; ++c)
                output.insert (output.end(), buffer.getChannel (c), buffer.getChannel (c) + 20);
        }

        return std::pair (output, restarts);
    };

    const auto whole = run (20);
    EXPECT_EQ (whole.second, 2);

    for (const uint32_t pieceLength : { 1u, 3u, 7u, 19u })
    {
        SCOPED_TRACE (pieceLength);
        const auto pieces = run (pieceLength);
        EXPECT_EQ (pieces.first, whole.first);
        EXPECT_EQ (pieces.second, whole.second);
    }
}

TEST (BypassCrossfade, PrepareGoesStraightToTheRequestedState)
{
    for (bool request : { false, true })
    {
        CrossfadeRig rig (request);
        rig.runBlock (! request); // a fade away from the requested state is running
        ASSERT_TRUE (rig.fade.wetGain.isSmoothing());
        rig.fade.requested = request;
        rig.fade.prepare (1000.0, 2, CrossfadeRig::blockSize);

        EXPECT_EQ (rig.stateName(), request ? "bypassed" : "active");
        EXPECT_FALSE (rig.fade.wetGain.isSmoothing());
        EXPECT_EQ (rig.fade.wetGain.getCurrentValue(), request ? 0.0f : 1.0f);
        EXPECT_EQ (rig.fade.dryGain.getCurrentValue(), request ? 1.0f : 0.0f);
        EXPECT_EQ (rig.runBlock (request), request ? "bypassed" : "active");
        EXPECT_EQ (rig.buffer.getChannel (0)[5], request ? 1.0f : 3.0f);
    }
}

} // namespace
