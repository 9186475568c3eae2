#include "tests/processor/StateTestSupport.h"
#include "vlib/processor/StateReader.h"

#include <functional>

using namespace state_testing;
using vlib::StateReader;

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
