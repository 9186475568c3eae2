// The chain's buffers stop at a fixed length; a longer block runs through them in pieces.
// A piece boundary must not show: every block comes out bit for bit as the same block
// handed whole, with every stage gliding, fading and resetting across the boundaries.

#include <gtest/gtest.h>

#include "tests/chain/ChainTestSupport.h"

#include <vector>

using namespace chain_test;

namespace
{

constexpr int cap = (int) CalmorAudioProcessor::maximumBufferLength;

struct Change
{
    int block;
    const char* id;
    float value;
};

// Long blocks (the size under test: block 3 and every even one) and short ones of 240
// samples, in which fades start and requests change, so that glides, fades and the
// stereo-link ramp end inside a long block. Against 0.05 s fades of at least 2205 samples a request made
// in the second short block of a fade is still waiting when the fade ends.
// clang-format off
const Change changes[] {
    { 0, ParameterIDs::highFrequency, 8000.0f }, { 0, ParameterIDs::lowFrequency, 100.0f }, // glides in a long block
    { 1, ParameterIDs::highPass, 0.0f },                                                     // fade out ...
    { 2, ParameterIDs::highPass, 1.0f },                                                     // ... and a request back in that waits
    { 2, ParameterIDs::hfBias, 0.0f },
    { 4, ParameterIDs::bypass, 1.0f },
    { 5, ParameterIDs::stereoLink, 0.0f },   // its ramp outlasts the fade into bypass
    { 5, ParameterIDs::bypass, 0.0f },       // back out once the fade into bypass has ended
    { 7, ParameterIDs::lowFrequency, 300.0f }, { 7, ParameterIDs::highFrequency, 12000.0f },
    { 7, ParameterIDs::lowPass, 0.0f },        { 7, ParameterIDs::hfBias, 1.0f },
    { 7, ParameterIDs::stereoLink, 80.0f },
    { 9, ParameterIDs::bypass, 1.0f },
    { 11, ParameterIDs::bypass, 0.0f },        { 11, ParameterIDs::threshold, -50.0f },
    { 11, ParameterIDs::range (2), -10.0f },
    { 13, ParameterIDs::highPass, 0.0f },      { 13, ParameterIDs::lowFrequency, 50.0f },
    { 13, ParameterIDs::lowPass, 1.0f },
};
// clang-format on

constexpr int numBlocks = 15;
constexpr int shortBlock = 240;
constexpr int badBlock = 8; // carries a sample far beyond any sane level in its middle

bool isLong (int block) { return block % 2 == 0 || block == 3; }

/** The output of a run and the band meter record after each of its blocks. */
struct Run
{
    std::vector<juce::AudioBuffer<float>> blocks;
    std::vector<std::vector<float>> levels, minGains;
};

Run render (uint32_t bufferLength, double sampleRate, int channels, int prepared, int longBlock, int blocks)
{
    auto processor = std::make_unique<CalmorAudioProcessor> (bufferLength);
    setEveryStageOn (*processor);
    prepare (*processor, sampleRate, prepared, channels);

    Run run;

    for (int b = 0; b < blocks; ++b)
    {
        for (const auto& change : changes)
            if (change.block == b)
                setPlain (*processor, change.id, change.value);

        // Loud and quiet blocks in turn, so that the band gains keep moving.
        const auto length = isLong (b) ? longBlock : shortBlock;
        auto block = makeNoise (channels, length, b % 3 == 1 ? 0.003f : 0.05f, (unsigned) (b + 1));
        if (b == badBlock)
            block.setSample (channels - 1, length / 2, 1.0e30f);

        process (*processor, block);
        run.blocks.push_back (std::move (block));
        run.levels.push_back (bandLevels (*processor));
        run.minGains.push_back (bandMinGains (*processor));
    }

    return run;
}

// The first block in which two runs differ, or -1.
int firstDifference (const Run& a, const Run& b)
{
    for (size_t k = 0; k < a.blocks.size(); ++k)
    {
        const auto same = bitIdentical (a.blocks[(size_t) k], b.blocks[(size_t) k]) && a.levels[(size_t) k] == b.levels[(size_t) k]
                       && a.minGains[(size_t) k] == b.minGains[(size_t) k];
        if (! same)
            return (int) k;
    }

    return -1;
}

} // namespace

TEST (ChainPieces, EveryBlockComesOutAsHandedWholeWhateverTheBufferLength)
{
    struct Case
    {
        double sampleRate;
        int channels;
        int prepared;
        int longBlock;
        int blocks = numBlocks;
    };
    // Engine sub-blocks of 30, 33 and 67 samples and filter sub-blocks of 4 and 9, none of
    // which divides the cap at 48 and 96 kHz: piece boundaries fall inside sub-blocks.
    // clang-format off
    const Case cases[] {
        { 48000.0, 2, cap + 1, cap + 1 },      { 48000.0, 2, 1 << 20, cap + 1 },  { 48000.0, 1, 3 * cap + 5, 2 * cap + 7 },
        { 44100.0, 2, 1 << 20, 2 * cap + 7 },  { 96000.0, 2, 1 << 20, 3 * cap + 5 }, { 96000.0, 1, 1 << 20, 2 * cap + 7 },
        { 48000.0, 2, 1 << 20, 1 << 20, 4 }, // a glide and a fade across 256 pieces, kept short for the sanitizers
        // Blocks up to the cap run whole, and a block longer than prepared runs whole too.
        { 48000.0, 2, cap, cap },              { 48000.0, 2, 1 << 20, cap - 1 },  { 48000.0, 2, cap - 1, 2 * cap + 7 },
        { 48000.0, 2, 3 * cap + 5, 4 * cap },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, " + juce::String (c.channels) + " channels, prepared for "
                      + juce::String (c.prepared) + ", long blocks of " + juce::String (c.longBlock));

        // Buffers as long as the prepared size: nothing runs in pieces.
        const auto whole = render ((uint32_t) c.prepared, c.sampleRate, c.channels, c.prepared, c.longBlock, c.blocks);
        const auto ofTheCap = render (CalmorAudioProcessor::maximumBufferLength, c.sampleRate, c.channels, c.prepared, c.longBlock, c.blocks);
        EXPECT_EQ (firstDifference (whole, ofTheCap), -1) << "pieces of the cap";

        // Pieces of a few samples put a boundary inside nearly every sub-block.
        if (c.longBlock <= 3 * cap + 5)
        {
            for (const uint32_t length : { 1u, 7u })
                EXPECT_EQ (firstDifference (whole, render (length, c.sampleRate, c.channels, c.prepared, c.longBlock, c.blocks)), -1)
                    << "pieces of " << length;
        }
    }
}
