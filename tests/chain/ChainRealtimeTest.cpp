// The audio thread's rules, checked in a process of their own: every heap allocation
// goes through the replaced global operators below, which count while asked to and keep
// track of the bytes held.

#include <gtest/gtest.h>

#include "tests/chain/ChainTestSupport.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <random>

namespace
{
// These are constant-initialised, so the operators below can already use them for allocations made
// before main. They are atomic because any thread may allocate.
std::atomic<bool> counting { false };
std::atomic<int> allocations { 0 };
// Kept up to date whether or not counting is on; otherwise memory taken before a count and freed
// during it would unbalance the sum.
std::atomic<long long> heldBytes { 0 };

// Adds the block's usable size, which may exceed the size asked for. release subtracts the same
// measure, so a block taken and freed leaves the total where it was.
void* track (void* p)
{
    if (p != nullptr)
        heldBytes.fetch_add ((long long) malloc_usable_size (p), std::memory_order_relaxed);
    return p;
}

void release (void* p)
{
    // The size has to be read before the free, while the block still belongs to the program.
    if (p != nullptr)
        heldBytes.fetch_sub ((long long) malloc_usable_size (p), std::memory_order_relaxed);
    std::free (p);
}

void* allocate (std::size_t size)
{
    if (counting.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);

    // malloc may return null for zero bytes, which the throwing operators would take for a
    // failure, so at least one byte is requested.
    return track (std::malloc (size == 0 ? 1 : size));
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (counting.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);

    void* p = nullptr;
    // posix_memalign takes only alignments that are a multiple of the pointer size. With 8-byte
    // pointers a request for 4 is raised to 8, and one for 32 stays 32.
    const auto align = juce::jmax (sizeof (void*), (std::size_t) alignment);
    // Failure is reported through the return value, so p is used only when that is zero.
    return posix_memalign (&p, align, size == 0 ? 1 : size) == 0 ? track (p) : nullptr;
}

/** Counts the allocations made while it lives. */
struct AllocationCounter
{
    // The count is cleared before the flag goes up. Flag and count are global, so counters must
    // not overlap: a second one would clear the first one's count and end its counting early.
    AllocationCounter()
    {
        allocations = 0;
        counting = true;
    }
    ~AllocationCounter() { counting = false; }
    int count() const { return allocations.load(); }
};
} // namespace

// The throwing forms may not return null, so a failed allocation becomes bad_alloc here; the
// nothrow forms pass the null on.
void* operator new (std::size_t size)
{
    if (auto* p = allocate (size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    if (auto* p = allocate (size))
        return p;
    throw std::bad_alloc();
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }

// Types aligned more strictly than the default reach the heap through the align_val_t forms. If
// these were not replaced, such allocations would escape both the count and the byte total.
void* operator new (std::size_t size, std::align_val_t alignment)
{
    if (auto* p = allocateAligned (size, alignment))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    if (auto* p = allocateAligned (size, alignment))
        return p;
    throw std::bad_alloc();
}

void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateAligned (size, alignment); }

// All forms of delete end in release, since free takes memory from malloc and posix_memalign
// alike. The size and alignment arguments are not needed for that.
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }

using namespace chain_test;

namespace
{
// True for nonzero values smaller in magnitude than the least normal float, about 1.18e-38. Zero
// does not count, so a state that has decayed fully passes.
bool isSubnormal (float x) { return std::fpclassify (x) == FP_SUBNORMAL; }

template <typename Range>
bool anySubnormal (const Range& values)
{
    for (const auto x : values)
        if (isSubnormal (x))
            return true;
    return false;
}

// A vector of 16 bytes holds four floats, read lane by lane. This overload is not a template, so
// it is preferred to the range version for an exact match.
bool anySubnormal (const vlib::simd<16, float>& v)
{
    for (size_t lane = 0; lane < 4; ++lane)
        if (isSubnormal (v[lane]))
            return true;
    return false;
}

// Every filter state and band gain of the chain.
::testing::AssertionResult statesAreNormal (const CalmorAudioProcessor& p)
{
    const auto& core = p.core;

    // The nested state array is read as one flat run of floats. Its length comes from sizeof, so
    // the check follows a change of the array's dimensions.
    for (const auto& bank : core.detectorBanks)
        if (anySubnormal (std::vector<float> (&bank.state[0][0][0][0], &bank.state[0][0][0][0] + sizeof (bank.state) / sizeof (float))))
            return ::testing::AssertionFailure() << "detector band-pass state";

    for (const auto& stage : core.stages)
        if (anySubnormal (stage.state1) || anySubnormal (stage.state2))
            return ::testing::AssertionFailure() << "audio stage state";

    for (const auto& channelGains : core.gain)
        if (anySubnormal (channelGains))
            return ::testing::AssertionFailure() << "band gain";

    if (anySubnormal (p.highPass.state1) || anySubnormal (p.highPass.state2) || anySubnormal (p.highPass.onePoleState))
        return ::testing::AssertionFailure() << "high-pass state";

    if (anySubnormal (p.lowPass.state1[0]) || anySubnormal (p.lowPass.state2[0]))
        return ::testing::AssertionFailure() << "low-pass state";

    if (anySubnormal (p.hfBias.state))
        return ::testing::AssertionFailure() << "high-frequency bias state";

    return ::testing::AssertionSuccess();
}
} // namespace

TEST (ChainRealtime, NoAllocationWhileProcessingOrChangingParametersOnTheAudioThread)
{
    std::mt19937 random (21);
    std::uniform_real_distribution<float> normalised (0.0f, 1.0f);

    auto processor = std::make_unique<CalmorAudioProcessor>();
    auto& parameters = processor->getParameters();

    // Looked up before counting: finding a parameter by its ID makes a string.
    std::vector<juce::AudioProcessorParameter*> switches;
    for (const char* id : { ParameterIDs::highPass, ParameterIDs::lowPass, ParameterIDs::hfBias, ParameterIDs::bypass })
        switches.push_back (processor->parameters.getParameter (id));

    // One processor goes through these in turn, so it is prepared again for larger and smaller
    // blocks and for both channel counts. That work happens before counting starts.
    struct Setting
    {
        double sampleRate;
        int channels;
        int blockSize;
    };
    // clang-format off
    const Setting settings[] { { 48000.0, 2, 512 }, { 44100.0, 1, 256 }, { 96000.0, 2, 64 },
                               { 48000.0, 1, 2048 }, { 400000.0, 2, 128 }, { 44100.0, 2, 1000 } };
    // clang-format on

    for (const auto& setting : settings)
    {
        SCOPED_TRACE (juce::String (setting.sampleRate) + " Hz, " + juce::String (setting.channels) + " channels");
        ASSERT_TRUE (prepare (*processor, setting.sampleRate, setting.blockSize, setting.channels));

        // Made outside the count: the host's buffers and the test signal.
        juce::AudioBuffer<float> buffer (setting.channels, 3 * setting.blockSize + 1);
        const auto signal = makeNoise (setting.channels, buffer.getNumSamples(), 0.1f, 7);
        juce::MidiBuffer midi;
        // For a block size of 512 the lengths are 512, 0, 1, 170 and 1537: empty blocks and blocks
        // longer than announced must not allocate either.
        const int blockLengths[] { setting.blockSize, 0, 1, setting.blockSize / 3, 3 * setting.blockSize + 1 };
        // Declared outside the counted scope so that the expectation runs after counting has
        // stopped; a failure message may itself allocate.
        int made = 0;

        {
            AllocationCounter counter;

            for (int round = 0; round < 60; ++round)
            {
                // Automation as a host delivers it with the block: several parameters, and
                // now and then every switch.
                for (int k = 0; k < 4; ++k)
                    parameters[(int) (random() % (unsigned) parameters.size())]->setValueNotifyingHost (normalised (random));
                // Seven and five share no factor, so the switches meet each block length: rounds
                // 0, 7, 14, 21 and 28 use entries 0, 2, 4, 1 and 3.
                if (round % 7 == 0)
                    for (auto* parameter : switches)
                        parameter->setValueNotifyingHost (normalised (random) < 0.5f ? 0.0f : 1.0f);

                const auto length = blockLengths[round % 5];
                // Processing overwrites the buffer in place, so each round starts from the signal
                // again instead of the previous output.
                for (int c = 0; c < setting.channels; ++c)
                    buffer.copyFrom (c, 0, signal, c, 0, length);

                // Refers to the samples of buffer and owns none. For one or two channels JUCE
                // keeps the pointer list inside the object, so making it adds nothing to the
                // count.
                juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), setting.channels, 0, length);
                processor->processBlock (block, midi);

                // The reset falls inside the count too, and 29 more rounds run on the state it
                // leaves.
                if (round == 30)
                    processor->reset();
            }

            for (auto* parameter : parameters)
                parameter->setValueNotifyingHost (parameter->getDefaultValue());

            made = counter.count();
        }

        EXPECT_EQ (made, 0);
    }
}

TEST (ChainRealtime, LongSilenceAfterLoudInputLeavesNoSubnormalState)
{
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        auto processor = std::make_unique<CalmorAudioProcessor>();
        setPlain (*processor, ParameterIDs::threshold, -40.0f);
        // Odd groups get a range of 6 and even ones -24, so the gains are exercised with both
        // signs.
        for (int group = 0; group < 6; ++group)
            setPlain (*processor, ParameterIDs::range (group), group % 2 == 1 ? 6.0f : -24.0f);
        // The filters behind these switches are on, so the states inspected later have been fed
        // with the loud signal.
        for (const char* id : { ParameterIDs::highPass, ParameterIDs::lowPass, ParameterIDs::hfBias })
            setPlain (*processor, id, 1.0f);
        setPlain (*processor, ParameterIDs::stereoLink, 30.0f);
        prepare (*processor, 48000.0, 512, channels);

        auto loud = makeNoise (channels, 48000, 0.5f);
        processInBlocks (*processor, loud, 512);

        // Twenty seconds of digital silence: every state decays through the range where
        // it would turn subnormal without flush-to-zero.
        juce::AudioBuffer<float> silence (channels, 512);
        bool outputNormal = true;
        // This comes to exactly 1875 blocks.
        for (int block = 0; block < 20 * 48000 / 512; ++block)
        {
            // The block is processed in place, so without clearing it the chain would be fed its
            // own tail.
            silence.clear();
            process (*processor, silence);
            // Checked after each block because a subnormal value can decay on to zero, and a check
            // at the end alone would miss it.
            ASSERT_TRUE (statesAreNormal (*processor)) << "after " << block << " blocks of silence";

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < 512; ++i)
                    outputNormal = outputNormal && ! isSubnormal (silence.getSample (c, i));
        }

        EXPECT_TRUE (outputNormal);
    }
}

TEST (ChainRealtime, AnInstanceHoldsNoMoreMemoryForLongBlocksThanForBlocksOfTheBufferCap)
{
    constexpr auto cap = (int) CalmorAudioProcessor::maximumBufferLength;

    // What a new instance holds on the heap once prepared for a block size.
    const auto held = [] (int channels, int blockSize) {
        // The difference is taken while the processor is alive; it is destroyed only after the
        // return value has been computed. Other heap use between the two readings would be
        // included.
        const auto before = heldBytes.load();
        auto processor = std::make_unique<CalmorAudioProcessor>();
        prepare (*processor, 48000.0, blockSize, channels);
        return heldBytes.load() - before;
    };

    // Apart from the buffers, an instance's heap varies by a few dozen bytes (the first
    // instance also sets up what the framework keeps for the process): far less than
    // one channel of the cap's samples, 16 KiB.
    constexpr long long slack = 4096;
    // The result is dropped: this run takes the allocations made once per process, which would
    // otherwise raise the first atCap and upset the comparisons with it.
    held (2, cap);

    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        const auto atCap = held (channels, cap);

        // Only prepare sees these sizes; no block of such a length is made. The tolerance works
        // both ways, so holding noticeably less than at the cap fails as well.
        for (const int blockSize : { cap + 1, 65536, 1 << 20, 1 << 24, std::numeric_limits<int>::max() })
            EXPECT_NEAR ((double) held (channels, blockSize), (double) atCap, (double) slack) << "prepared for " << blockSize;

        // Below the cap the buffers take the announced length; their samples are what
        // the cap bounds, a little under a hundred bytes per sample.
        const auto growth = atCap - held (channels, 512);
        // With 16 KiB per channel the cap is 4096 samples, 3584 more than 512, so the growth must
        // lie between 143360 and 358400 bytes. The lower bound shows that buffers do follow the
        // announced length; if they had a fixed size, the comparisons above would pass without
        // proving anything.
        EXPECT_GT (growth, 40 * (cap - 512));
        EXPECT_LT (growth, 100 * (cap - 512));
    }
}
