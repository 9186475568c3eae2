#include "tests/processor/StateTestSupport.h"
#include "vlib/processor/StateReader.h"

#include <functional>

using namespace state_testing;
using vlib::StateReader;

namespace
{

// What the processor saves once its editor has been open: a later save adds nothing to it.
juce::ValueTree savedWithEditorChild (float threshold)
{
    CalmorAudioProcessor source;
    setPlain (source, ParameterIDs::threshold, threshold);
    addEditorChild (source);
    return treeOf (stateOf (source));
}

// Arrays nested the given number of times.
juce::var nestedArrays (int levels)
{
    juce::var value (1);
    for (int level = 0; level < levels; ++level)
        value = juce::Array<juce::var> { value };
    return value;
}

// The tree with a chain of children added, each inside the one before.
juce::ValueTree withNestedChildren (const juce::ValueTree& source, int levels)
{
    auto tree = source.createCopy();
    auto parent = tree;
    for (int level = 0; level < levels; ++level)
    {
        juce::ValueTree child ("Level");
        parent.appendChild (child, nullptr);
        parent = child;
    }
    return tree;
}

juce::ValueTree withArray (const juce::ValueTree& source, int numElements)
{
    juce::Array<juce::var> elements;
    for (int i = 0; i < numElements; ++i)
        elements.add (juce::var());

    auto tree = source.createCopy();
    tree.setProperty ("list", elements, nullptr);
    return tree;
}

} // namespace

// Each bound is taken exactly and refused one step past; a refused state leaves every
// parameter and the band limits as they were.
TEST (StateReader, TakesEachBoundExactlyAndRefusesOnePast)
{
    const auto state = savedWithEditorChild (-45.0f);
    const auto items = itemsOf (state);
    ASSERT_LT (items, 100);

    // The bounds a state is promised, written out so that moving one fails here.
    constexpr int maxItems = 1024;
    constexpr size_t maxSize = 65536;
    constexpr int maxDepth = 32;

    // A string property written with its terminator, or with its size one byte less and
    // the terminator left out.
    const auto withString = [&state] (bool terminated) {
        auto tree = state.createCopy();
        tree.setProperty ("text", "abcd", nullptr);
        const auto block = streamOf (tree);

        std::string bytes (static_cast<const char*> (block.getData()), block.getSize());
        const std::string written ("text\0\x01\x06\x05"
                                   "abcd\0",
                                   13);
        const auto at = bytes.find (written);
        if (at == std::string::npos)
            return juce::MemoryBlock();

        if (! terminated)
            bytes.replace (at, written.size(), std::string ("text\0\x01\x05\x05"
                                                            "abcd",
                                                            12));
        return juce::MemoryBlock (bytes.data(), bytes.size());
    };

    struct Case
    {
        std::string what;
        juce::MemoryBlock bytes;
        bool loads;
    };
    const Case cases[] {
        { "items at the bound", streamOf (padded (state, maxItems)), true },
        { "items one past", streamOf (padded (state, maxItems + 1)), false },
        { "bytes at the bound", streamOf (padded (state, 100, maxSize)), true },
        { "bytes one past", streamOf (padded (state, 100, maxSize + 1)), false },
        { "an array up to the item bound", streamOf (withArray (state, maxItems - items - 1)), true },
        { "an array one past the item bound", streamOf (withArray (state, maxItems - items)), false },
        { "an array longer than the item bound", streamOf (withArray (state, maxItems + 1)), false },
        { "children nested to the depth bound", streamOf (withNestedChildren (state, maxDepth - 1)), true },
        { "children nested one past", streamOf (withNestedChildren (state, maxDepth)), false },
        { "arrays nested to the depth bound", streamOf (state.createCopy().setProperty ("deep", nestedArrays (maxDepth), nullptr)), true },
        { "arrays nested one past", streamOf (state.createCopy().setProperty ("deep", nestedArrays (maxDepth + 1), nullptr)), false },
        { "a terminated string", withString (true), true },
        { "a string without its terminator", withString (false), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_FALSE (c.bytes.isEmpty());
        EXPECT_EQ (StateReader::measureTree (c.bytes.getData(), c.bytes.getSize()), c.loads ? c.bytes.getSize() : 0);
        EXPECT_EQ (StateReader::read (c.bytes.getData(), (int) c.bytes.getSize()).isValid(), c.loads);

        CalmorAudioProcessor processor;
        setPlain (processor, ParameterIDs::threshold, -70.0f);
        setPlain (processor, ParameterIDs::highFrequency, 3000.0f);
        const auto before = parameterValues (processor);
        const auto limitsBefore = bandLimitsOf (processor);

        EXPECT_EQ (load (processor, c.bytes), c.loads);
        if (c.loads)
        {
            EXPECT_NEAR (processor.parameters.getRawParameterValue (ParameterIDs::threshold)->load(), -45.0f, 1.0e-4f);
            EXPECT_EQ (bandLimitsOf (processor), std::make_pair (25.0f, 16000.0f));
        }
        else
        {
            EXPECT_EQ (parameterValues (processor), before);
            EXPECT_EQ (bandLimitsOf (processor), limitsBefore);
        }
    }
}

// The framework writes a name back only as far as it decodes it, so a name that is not
// valid UTF-8 could be saved without its terminator. Such a name is read with U+FFFD for
// each byte that starts no well-formed sequence; a well-formed one exactly as written.
TEST (StateReader, ReadsMalformedNamesWithReplacementCharactersAndOthersAsWritten)
{
    const std::string bad ("\xef\xbf\xbd");

    struct Case
    {
        std::string written;
        std::string read;
    };
    const Case cases[] {
        { "Extra", "Extra" },
        { "Gr\xc3\xb6\xc3\x9f"
          "e",
          "Gr\xc3\xb6\xc3\x9f"
          "e" },
        { "\xdf\xbf\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
          "\xdf\xbf\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xf0\x90\x80\x80\xf4\x8f\xbf\xbf" },
        { "\xef\xbf\xbd", bad },
        { "Ex\x80tra", "Ex" + bad + "tra" },
        { "\xc0", bad },
        { "Ex\xe0tra", "Ex" + bad + "tra" },
        { "Extr\xf0", "Extr" + bad },
        { "\xc0\x80", bad + bad },
        { "\xc1\xbf", bad + bad },
        { "\xe0\x9f\xbf", bad + bad + bad },
        { "\xed\xa0\x80", bad + bad + bad },
        { "\xf4\x90\x80\x80", bad + bad + bad + bad },
        { "\xf8\x88\x80\x80\x80", bad + bad + bad + bad + bad },
        { "\xe2\x82Z", bad + bad + "Z" },
        { "\xff\xfe", bad + bad },
        { "a\xbf\xc3\xa9", "a" + bad + "\xc3\xa9" },
    };

    CalmorAudioProcessor source;
    auto tree = treeOf (stateOf (source));
    tree.appendChild (juce::ValueTree ("Extra", { { "note", 1 } }), nullptr);
    const auto state = streamOf (tree);

    // Where each name stands in the tree: the root's type, a child's type, a property's name.
    struct Site
    {
        const char* name;
        std::function<juce::String (const juce::ValueTree&)> nameIn;
    };
    const Site sites[] {
        { "Parameters", [] (const juce::ValueTree& t) { return t.getType().toString(); } },
        { "Extra", [] (const juce::ValueTree& t) { return t.getChild (t.getNumChildren() - 1).getType().toString(); } },
        { "note", [] (const juce::ValueTree& t) { return t.getChild (t.getNumChildren() - 1).getPropertyName (0).toString(); } },
    };

    for (const auto& site : sites)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (site.name) + " as " + juce::String::toHexString (c.written.data(), (int) c.written.size()));
            const auto bytes = withText (state, site.name, c.written);
            ASSERT_FALSE (bytes.isEmpty());

            const auto read = StateReader::read (bytes.getData(), (int) bytes.getSize());
            ASSERT_TRUE (read.isValid());
            EXPECT_EQ (site.nameIn (read).toStdString(), c.read);

            // What the framework writes of it reads back name for name.
            const auto written = streamOf (read);
            EXPECT_TRUE (StateReader::canRead (read));
            EXPECT_EQ (site.nameIn (StateReader::read (written.getData(), (int) written.getSize())).toStdString(), c.read);
        }
    }
}
