#include <gtest/gtest.h>

#include "tests/helpers/StateTrees.h"
#include "tests/integration/TestBundle.h"

#include "vlib/processor/StateReader.h"

#include <algorithm>
#include <random>
#include <set>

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

// A project saved and opened again: whatever state the instance took, the state it then
// saves must load into a new instance with the same settings.
namespace
{

using testing_helpers::itemsOf;
using testing_helpers::padded;
using testing_helpers::streamOf;
using testing_helpers::treeOf;
using testing_helpers::withText;

class ProjectReopen : public ComponentState
{
protected:
    void SetUp() override
    {
        ComponentState::SetUp();
        reopened = loadTestBundle();
        ASSERT_NE (reopened, nullptr);

        // Two states of a new instance that differ only in the threshold: whichever differs
        // from the saving instance's shows when the reopened one refuses the save.
        auto fresh = treeOf (pluginPartOf (reopened->saveComponentState()));
        ASSERT_TRUE (fresh.isValid());
        for (const auto* threshold : { "-77", "-33" })
        {
            fresh.getChildWithProperty ("id", "T").setProperty ("value", juce::String (threshold).getDoubleValue(), nullptr);
            newInstanceStates.push_back (withTrailer (streamOf (fresh), 0));
        }
    }

    static juce::MemoryBlock pluginPartOf (const juce::MemoryBlock& componentState)
    {
        if (componentState.getSize() < trailerFrameSize)
            return {};
        return { componentState.getData(), componentState.getSize() - trailerFrameSize };
    }

    static std::vector<float> valuesOf (host::HostedPlugin& instance)
    {
        std::vector<float> values;
        for (auto* parameter : instance.getInstance().getParameters())
            values.push_back (parameter->getValue());
        return values;
    }

    static std::pair<double, double> bandLimitsIn (const juce::MemoryBlock& componentState)
    {
        const auto tree = treeOf (pluginPartOf (componentState));
        return { tree["actualLowFreq"], tree["actualHighFreq"] };
    }

    void openAndCloseTheEditor()
    {
        auto& instance = plugin->getInstance();
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        instance.editorBeingDeleted (editor.get());
    }

    // The blob loaded as a project opens, in an instance that starts as a new one does;
    // perhaps the editor opened; the project saved and opened again in another instance.
    struct Loaded
    {
        std::vector<float> values;
        juce::ValueTree saved;
    };

    ::testing::AssertionResult reopensWithTheSameSettings (const juce::MemoryBlock& blob, bool openEditor = false,
                                                           Loaded* loaded = nullptr)
    {
        plugin->restoreComponentState (newInstanceStates[0]);
        plugin->restoreComponentState (blob);
        if (openEditor)
            openAndCloseTheEditor();

        const auto saved = plugin->saveComponentState();
        const auto values = valuesOf (*plugin);
        if (loaded != nullptr)
            *loaded = { values, treeOf (pluginPartOf (saved)) };

        // The reopened instance starts from a state other than the saved one, so a refusal shows.
        reopened->restoreComponentState (newInstanceStates[0]);
        if (valuesOf (*reopened) == values)
            reopened->restoreComponentState (newInstanceStates[1]);

        const auto before = valuesOf (*reopened);
        reopened->restoreComponentState (saved);
        const auto after = valuesOf (*reopened);

        if (after != values)
            return ::testing::AssertionFailure() << (after == before ? "the save is refused" : "the save reloads to other parameter values")
                                                 << " (" << saved.getSize() << " bytes, "
                                                 << itemsOf (treeOf (pluginPartOf (saved))) << " items)";

        if (bandLimitsIn (reopened->saveComponentState()) != bandLimitsIn (saved))
            return ::testing::AssertionFailure() << "the save reloads to other band limits";

        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<host::HostedPlugin> reopened;
    std::vector<juce::MemoryBlock> newInstanceStates;
};

} // namespace

// Each name site in a test of its own, which CTest runs side by side: the root's type, a
// root property, a child's type and a child's property, where the plug-in's own names and a
// later version's stand.
class DamagedName : public ProjectReopen, public ::testing::WithParamInterface<const char*>
{
};

TEST_P (DamagedName, ReopensWithTheSameSettingsForEveryHighByte)
{
    // A real state with the editor's child and a child a later version might add.
    auto tree = treeOf (realPluginPart());
    tree.appendChild (juce::ValueTree ("EditorState"), nullptr);
    tree.appendChild (juce::ValueTree ("Extra", { { "note", "kept" } }), nullptr);
    const auto part = streamOf (tree);

    Loaded intact;
    ASSERT_TRUE (reopensWithTheSameSettings (withTrailer (part, 0), false, &intact));

    // Malformed sequences of more than one byte, and well-formed ones that must stay as they are.
    const std::vector<std::string> sequences { "\xc0\x80", "\xe0\x80\x80", "\xf0\x80\x80\x80", "\xc1\xbf", "\xed\xa0\x80",
                                               "\xf4\x90\x80\x80", "\xe2\x82", "\xc3\xa9", "\xf0\x9f\x98\x80" };

    const std::string name = GetParam();
    std::vector<std::string> damaged;
    for (const auto position : std::set<size_t> { 0, name.size() / 2, name.size() - 1 })
        for (int byte = 0x80; byte <= 0xff; ++byte)
            damaged.push_back (name.substr (0, position) + (char) byte + name.substr (position + 1));
    for (const auto& sequence : sequences)
        damaged.push_back (name.substr (0, 1) + sequence + name.substr (1));

    for (const auto& replacement : damaged)
    {
        const auto blob = withText (part, name, replacement);
        ASSERT_FALSE (blob.isEmpty()) << name;

        SCOPED_TRACE (name + " as " + juce::String::toHexString (replacement.data(), (int) replacement.size()).toStdString());
        Loaded loaded;
        EXPECT_TRUE (reopensWithTheSameSettings (withTrailer (blob, 0), false, &loaded));

        // A damaged name costs no more than what it names: the threshold's value, when it
        // is the name of the threshold's child or of its value.
        if (name == "id" || name == "value")
            loaded.values[0] = intact.values[0];
        EXPECT_EQ (loaded.values, intact.values);
    }
}

INSTANTIATE_TEST_SUITE_P (Sites, DamagedName,
                          ::testing::Values ("Parameters", "actualLowFreq", "PARAM", "id", "value", "EditorState", "Extra", "note"));

// Each kind of state in a test of its own, which CTest runs side by side.
class StateNearTheBounds : public ProjectReopen, public ::testing::WithParamInterface<int>
{
public:
    static constexpr int numKinds = 8;
};

TEST_P (StateNearTheBounds, ReopensWithTheSameSettings)
{
    const auto own = treeOf (realPluginPart());
    ASSERT_TRUE (own.hasProperty ("actualLowFreq") && own.hasProperty ("actualHighFreq"));

    auto withoutPair = own.createCopy();
    withoutPair.removeProperty ("actualLowFreq", nullptr);
    withoutPair.removeProperty ("actualHighFreq", nullptr);

    auto withEditorChild = own.createCopy();
    withEditorChild.appendChild (juce::ValueTree ("EditorState"), nullptr);

    auto withoutPairWithEditorChild = withoutPair.createCopy();
    withoutPairWithEditorChild.appendChild (juce::ValueTree ("EditorState"), nullptr);

    // Only the threshold's child: the framework adds the others when the state is loaded.
    auto fewChildren = own.createCopy();
    for (int i = fewChildren.getNumChildren(); --i >= 0;)
        if (fewChildren.getChild (i)["id"] != "T")
            fewChildren.removeChild (i, nullptr);

    // Values the framework writes back as doubles once loaded, or not at all.
    const auto withValues = [] (const juce::ValueTree& source, const std::function<juce::var (const juce::var&)>& valueFor) {
        auto tree = source.createCopy();
        for (auto child : tree)
        {
            const auto value = valueFor (child["value"]);
            if (value.isVoid())
                child.removeProperty ("value", nullptr);
            else
                child.setProperty ("value", value, nullptr);
        }
        return tree;
    };

    const std::pair<const char*, juce::ValueTree> variants[] {
        { "as saved", own },
        { "without the band limits", withoutPair },
        { "with the editor's child", withEditorChild },
        { "without the band limits, with the editor's child", withoutPairWithEditorChild },
        { "with the threshold's child alone", fewChildren },
        { "without values", withValues (own, [] (const juce::var&) { return juce::var(); }) },
        { "with values far out of range, as ints", withValues (own, [] (const juce::var&) { return 100000; }) },
        { "with values as long texts, without the band limits",
          withValues (withoutPair, [] (const juce::var& value) { return juce::String ((double) value, 20); }) },
    };

    constexpr auto items = vlib::StateReader::maximumItems;
    constexpr auto bytes = (int) vlib::StateReader::maximumSize;
    const int offsets[] { -700, -60, -45, -40, -20, -3, -2, -1, 0, 1 };

    ASSERT_EQ ((int) std::size (variants), numKinds);
    const auto& [what, tree] = variants[GetParam()];

    for (const auto offset : offsets)
    {
        for (const auto openEditor : { false, true })
        {
            SCOPED_TRACE (juce::String (what) + ", offset " + juce::String (offset) + (openEditor ? ", editor opened" : ""));

            // A save adds at most 42 items and some 600 bytes: a state that leaves that
            // much room below the bounds loads.
            Loaded loaded;
            if (offset >= -60)
            {
                EXPECT_TRUE (reopensWithTheSameSettings (withTrailer (streamOf (padded (tree, items + offset)), 0), openEditor, &loaded))
                    << items + offset << " items";
                EXPECT_TRUE (offset > -45 || loaded.saved.hasProperty ("pad0")) << items + offset << " items refused";
            }

            EXPECT_TRUE (reopensWithTheSameSettings (withTrailer (streamOf (padded (tree, 100, (size_t) (bytes + offset))), 0), openEditor, &loaded))
                << bytes + offset << " bytes";
            EXPECT_TRUE (offset > -700 || loaded.saved.hasProperty ("blob")) << bytes + offset << " bytes refused";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Kinds, StateNearTheBounds, ::testing::Range (0, StateNearTheBounds::numKinds));

// Seeded random damage in slices that CTest runs side by side.
class RandomDamage : public ProjectReopen, public ::testing::WithParamInterface<int>
{
public:
    static constexpr int roundsPerSlice = 500;
};

TEST_P (RandomDamage, ReopensWithTheSameSettings)
{
    auto tree = treeOf (realPluginPart());
    tree.appendChild (juce::ValueTree ("EditorState"), nullptr);
    const auto withEditorChild = withTrailer (streamOf (tree), 0);

    std::mt19937 random (4711 + (unsigned) GetParam());
    std::uniform_int_distribution<int> byteValue (0, 255);
    int failures = 0;

    for (int round = 0; round < roundsPerSlice; ++round)
    {
        auto blob = round % 2 == 0 ? realState : withEditorChild;
        std::uniform_int_distribution<size_t> position (0, blob.getSize() - 1);

        const auto numChanges = std::uniform_int_distribution<int> (1, 8) (random);
        for (int i = 0; i < numChanges; ++i)
            blob[position (random)] = (char) byteValue (random);

        if (round % 7 == 3)
            blob.setSize (position (random) + 1);

        const auto result = reopensWithTheSameSettings (blob, round % 50 == 0);
        if (! result && ++failures <= 5)
            ADD_FAILURE() << "round " << round << ": " << result.message();
    }

    EXPECT_EQ (failures, 0) << "of " << roundsPerSlice << " damaged states";
}

INSTANTIATE_TEST_SUITE_P (Slices, RandomDamage, ::testing::Range (0, 8));
