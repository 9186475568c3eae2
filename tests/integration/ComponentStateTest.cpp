#include <gtest/gtest.h>

#include "tests/integration/TestBundle.h"

#include <algorithm>
#include <random>

// States from project files and shared presets, handed to the built component the way a host
// opening a project does. Whatever the bytes, the instance must neither crash nor read past
// them: a saved state never carries bytes the blob did not hold, and every parameter stays a
// finite value in its range.
namespace
{

// The wrapper ends every state with a trailer: a zero word, private data, the private data's
// size as a 64-bit word and this identifier.
const juce::String trailerIdentifier = "JUCEPrivateData";
constexpr size_t trailerFrameSize = 15 + 2 * sizeof (uint64_t);

juce::MemoryBlock withTrailer (const juce::MemoryBlock& pluginPart, uint64_t claimedPrivateSize)
{
    juce::MemoryOutputStream out;
    if (! pluginPart.isEmpty())
        out.write (pluginPart.getData(), pluginPart.getSize());
    out.writeInt64 (0);
    out.writeInt64 ((juce::int64) claimedPrivateSize);
    out << trailerIdentifier;
    return out.getMemoryBlock();
}

// A tree "Parameters" with one binary property of the given claimed length, padded with zero
// bytes to the wanted size.
juce::MemoryBlock treeWithBinaryProperty (uint32_t claimedLength, size_t totalSize)
{
    juce::MemoryOutputStream out;
    out << "Parameters";
    out.writeByte (0);
    out.writeCompressedInt (1);
    out << "b";
    out.writeByte (0);
    out.writeCompressedInt ((int) claimedLength);
    out.writeByte (8); // binary
    while (out.getDataSize() < totalSize)
        out.writeByte (0);
    return out.getMemoryBlock();
}

// Each value a corrupted byte may take that means something different in the state's format:
// the counts and markers, a sign bit, the extremes, its neighbours and every single-bit flip.
std::vector<uint8_t> corruptionsOf (uint8_t original)
{
    std::vector<uint8_t> values { 0, 1, 2, 3, 4, 5, 8, 9, 0x7f, 0x80, 0x81, 0xff,
                                  (uint8_t) (original + 1), (uint8_t) (original - 1) };
    for (int bit = 0; bit < 8; ++bit)
        values.push_back ((uint8_t) (original ^ (1 << bit)));

    std::sort (values.begin(), values.end());
    values.erase (std::unique (values.begin(), values.end()), values.end());
    values.erase (std::remove (values.begin(), values.end(), original), values.end());
    return values;
}

class ComponentState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = loadTestBundle();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->prepare (48000.0, 512));

        // Away from the defaults, so that a refused state and a loaded one tell apart.
        ASSERT_TRUE (plugin->setParameterText ("Threshold", "-50 dB"));
        ASSERT_TRUE (plugin->setParameterText ("Range 3", "-20 dB"));
        ASSERT_TRUE (plugin->setParameterText ("HPF Enable", "On"));

        // The processor takes the host's parameter changes with the next block.
        juce::AudioBuffer<float> silence (2, 512);
        silence.clear();
        plugin->process (silence);

        realState = plugin->saveComponentState();
        ASSERT_GT (realState.getSize(), trailerFrameSize);
        ASSERT_EQ (std::memcmp (juce::addBytesToPointer (realState.getData(), realState.getSize() - 15),
                                trailerIdentifier.toRawUTF8(), 15),
                   0);
    }

    juce::MemoryBlock realPluginPart() const
    {
        return { realState.getData(), realState.getSize() - trailerFrameSize };
    }

    // Loads the blob and checks what the instance then holds and saves.
    ::testing::AssertionResult loadsSafely (const juce::MemoryBlock& blob)
    {
        plugin->restoreComponentState (blob);

        for (auto* parameter : plugin->getInstance().getParameters())
        {
            const auto value = parameter->getValue();
            if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
                return ::testing::AssertionFailure() << parameter->getName (64) << " is " << value;
        }

        // A refused blob leaves the state as it was; one that loads replaces it, and adds at
        // most its own bytes to what a full state of the instance holds.
        const auto bound = juce::jmax (savedSize, realState.getSize()) + blob.getSize();
        savedSize = plugin->saveComponentState().getSize();
        if (savedSize > bound)
            return ::testing::AssertionFailure() << "a blob of " << blob.getSize() << " bytes saves as "
                                                 << savedSize << " bytes";

        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<host::HostedPlugin> plugin;
    juce::MemoryBlock realState;
    size_t savedSize = 0;
};

} // namespace

TEST_F (ComponentState, RealStateRoundTrips)
{
    plugin->restoreComponentState (realState);
    EXPECT_EQ (plugin->saveComponentState(), realState);
}

TEST_F (ComponentState, CraftedTrailersAreRefused)
{
    const auto gibibyte = (uint64_t) 1 << 30;

    struct Case
    {
        const char* what;
        juce::MemoryBlock blob;
    };
    const Case cases[] {
        // 24 bytes of tree and a trailer whose size wraps round to hand on about 1 GiB.
        { "55 bytes claiming about 1 GiB", withTrailer (treeWithBinaryProperty ((uint32_t) gibibyte - 64, 24), 24 - gibibyte) },
        // A binary property that reaches 20,000 bytes past the blob, where the host's heap lies.
        { "53 bytes claiming 20,000 more", withTrailer (treeWithBinaryProperty (20000, 22), (uint64_t) -20000) },
        { "real state, size 1 GiB", withTrailer (realPluginPart(), gibibyte) },
        { "real state, size 2^63", withTrailer (realPluginPart(), (uint64_t) 1 << 63) },
        { "real state, size -1", withTrailer (realPluginPart(), ~(uint64_t) 0) },
        { "real state, one byte more than it holds", withTrailer (realPluginPart(), realPluginPart().getSize() + 1) },
        { "nothing but the trailer", withTrailer ({}, 0) },
        { "nothing but the trailer, size 1", withTrailer ({}, 1) },
        { "real state, private data taking all of it", withTrailer (realPluginPart(), realPluginPart().getSize()) },
        { "identifier alone", { trailerIdentifier.toRawUTF8(), 15 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_TRUE (loadsSafely (c.blob));
        EXPECT_EQ (plugin->saveComponentState(), realState) << "the instance took something from the blob";
    }

    // Trailers cut short: only the identifier and part of the words before it.
    for (size_t keep = 15; keep < trailerFrameSize; ++keep)
    {
        const auto blob = withTrailer ({}, 0);
        EXPECT_TRUE (loadsSafely ({ juce::addBytesToPointer (blob.getData(), blob.getSize() - keep), keep })) << keep << " bytes";
    }
}

TEST_F (ComponentState, EveryTrailerSizeHandsOnOnlyTheBlob)
{
    const auto part = realPluginPart();

    // Sizes within the blob, just past it, and ones that wrap round to just below or above it.
    std::vector<uint64_t> sizes;
    for (uint64_t size = 0; size <= part.getSize() + 64; ++size)
        sizes.push_back (size);
    for (uint64_t extra = 1; extra <= 4096; ++extra)
        sizes.push_back ((uint64_t) 0 - extra);
    for (int bit = 10; bit < 64; ++bit)
        for (const auto nearby : { -1, 0, 1 })
            sizes.push_back (((uint64_t) 1 << bit) + (uint64_t) nearby);

    for (const auto size : sizes)
        ASSERT_TRUE (loadsSafely (withTrailer (part, size))) << "private size " << size;

    plugin->restoreComponentState (realState);
    EXPECT_EQ (plugin->saveComponentState(), realState) << "a real state no longer loads";
}

// Every byte of a real state corrupted, in slices that CTest runs side by side.
class SingleByteCorruption : public ComponentState, public ::testing::WithParamInterface<int>
{
public:
    static constexpr int numSlices = 8;
};

TEST_P (SingleByteCorruption, OfARealStateLoadsSafely)
{
    const auto size = realState.getSize();
    const auto first = size * (size_t) GetParam() / numSlices;
    const auto end = size * (size_t) (GetParam() + 1) / numSlices;

    for (auto position = first; position < end; ++position)
    {
        for (const auto value : corruptionsOf ((uint8_t) realState[position]))
        {
            auto blob = realState;
            blob[position] = (char) value;
            ASSERT_TRUE (loadsSafely (blob)) << "byte " << position << " set to " << (int) value;
        }
    }

    plugin->restoreComponentState (realState);
    EXPECT_EQ (plugin->saveComponentState(), realState) << "a real state no longer loads";
}

INSTANTIATE_TEST_SUITE_P (Slices, SingleByteCorruption, ::testing::Range (0, SingleByteCorruption::numSlices));

TEST_F (ComponentState, RandomCorruptionsOfARealState)
{
    std::mt19937 random (2024);
    std::uniform_int_distribution<int> byteValue (0, 255);

    for (int round = 0; round < 4000; ++round)
    {
        auto blob = realState;
        const auto size = blob.getSize();
        std::uniform_int_distribution<size_t> position (0, size - 1);

        // A few bytes changed, sometimes a cut and sometimes a run of noise inserted.
        const auto numChanges = std::uniform_int_distribution<int> (1, 12) (random);
        for (int i = 0; i < numChanges; ++i)
            blob[position (random)] = (char) byteValue (random);

        if (round % 3 == 1)
            blob.setSize (position (random) + 1);

        if (round % 5 == 2)
        {
            juce::MemoryBlock noise ((size_t) std::uniform_int_distribution<int> (1, 64) (random));
            for (size_t i = 0; i < noise.getSize(); ++i)
                noise[i] = (char) byteValue (random);
            blob.insert (noise.getData(), noise.getSize(), position (random) % blob.getSize());
        }

        ASSERT_TRUE (loadsSafely (blob)) << "round " << round;
    }
}
