/*
 * Saves one processor with known settings, then alters a copy of that state once per case, either
 * as a tree or as the bytes written from it, and loads the result. The load, the save and the
 * second load are done by reopensFromItsOwnSave, which also compares parameter values and band
 * limits of the two processors. The loop runs the tree change first, then the writer, then the
 * stream change, and repeats each case with the editor closed and with it opened after the load.
 */
#include "tests/processor/StateTestSupport.h"

#include <functional>

using namespace state_testing;

namespace
{

// A NaN is unequal to itself, so one that got through to a parameter would fail the comparison of
// values in reopensFromItsOwnSave.
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// The child returned shares its data with the tree, so setting a property on it changes the tree
// itself. Only direct children are searched and the first match is taken; an id that is not there
// gives an invalid tree.
juce::ValueTree childWithId (const juce::ValueTree& tree, const char* id)
{
    return tree.getChildWithProperty ("id", id);
}

} // namespace

// Whatever a value's type, however it is spelled and whatever else the tree holds twice,
// the state loads, and its save loads into a new processor with the same settings, with
// the editor opened after the load or not.
TEST (StateRoundTrip, EveryKindOfValueAndDuplicateReopensFromItsOwnSave)
{
    CalmorAudioProcessor source;
    setPlain (source, ParameterIDs::threshold, -30.0f);
    setPlain (source, ParameterIDs::highFrequency, 6000.0f);
    setPlain (source, ParameterIDs::range (3), -12.0f);
    const auto own = treeOf (stateOf (source));

    // A change of the saved tree, or of its stream where the framework's writer cannot
    // produce the bytes.
    using TreeChange = std::function<void (juce::ValueTree&)>;
    using StreamChange = std::function<juce::MemoryBlock (const juce::MemoryBlock&)>;

    // The value is captured by copy, because the change runs in the loop at the end, long after
    // this call and its argument are gone.
    const auto setThreshold = [] (juce::var value) -> TreeChange {
        return [value] (juce::ValueTree& t) { childWithId (t, "T").setProperty ("value", value, nullptr); };
    };

    // Either function may be empty and its step is then skipped, so a case with two empty ones
    // loads the state exactly as saved.
    struct Case
    {
        const char* what;
        TreeChange changeTree;
        StreamChange changeStream;
    };

    // The length is passed along because the bytes contain a zero.
    juce::MemoryBlock blob ("\x01\x00\xff", 3);
    juce::Array<juce::var> list { 1, "two", 3.0, juce::Array<juce::var> { juce::var(), blob } };

    const TreeChange everyKindAtTheRoot = [&] (juce::ValueTree& t) {
        // 1 << 40 is 1099511627776, more than 32 bits hold, so this value cannot pass through an
        // int unharmed.
        const std::vector<std::pair<juce::Identifier, juce::var>> values {
            { "i", 7 }, { "l", juce::int64 (1) << 40 }, { "b", false }, { "d", notANumber }, { "s", "text" }, { "v", juce::var() }, { "u", juce::var::undefined() }, { "m", blob }, { "a", list }
        };
        for (const auto& [name, value] : values)
            t.setProperty (name, value, nullptr);
    };

    const TreeChange editorChildTwice = [] (juce::ValueTree& t) {
        t.appendChild (juce::ValueTree ("EditorState", { { "zoom", 2 } }), nullptr);
        t.appendChild (juce::ValueTree ("EditorState"), nullptr);
    };

    // The root gains only the Group child; the editor's child is not among its direct children.
    const TreeChange editorChildOneLevelDown = [] (juce::ValueTree& t) {
        juce::ValueTree group ("Group");
        group.appendChild (juce::ValueTree ("EditorState"), nullptr);
        t.appendChild (group, nullptr);
    };

    // Where the stream is changed, the tree first gets a placeholder the writer can produce, and
    // the bytes are swapped afterwards. Both texts are equally long, as "-2#" and its replacement
    // with three bytes each, so a length stored before a text still fits. A misspelled name such
    // as "vXlue" is needed for duplicates, since setting "value" again on the tree would replace
    // the property instead of adding a second one.
    const Case cases[] {
        { "the state as saved", {}, {} },
        { "an int", setThreshold (-20), {} },
        { "an int64", setThreshold (juce::int64 (-20)), {} },
        { "a bool", setThreshold (true), {} },
        { "void", setThreshold (juce::var()), {} },
        { "undefined", setThreshold (juce::var::undefined()), {} },
        { "text", setThreshold ("-20"), {} },
        { "text with units and spaces", setThreshold ("  -20.5 dB"), {} },
        { "a long text", setThreshold (juce::String ("-2") + juce::String::repeatedString ("0", 40)), {} },
        { "binary", setThreshold (blob), {} },
        { "an array", setThreshold (list), {} },
        { "NaN", setThreshold (notANumber), {} },
        { "far out of range", setThreshold (-1.0e300), {} },
        { "root properties of every kind", everyKindAtTheRoot, {} },
        { "band limits as text", [] (juce::ValueTree& t) { t.setProperty ("actualLowFreq", "400", nullptr); t.setProperty ("actualHighFreq", "4000", nullptr); }, {} },
        { "no band limits", [] (juce::ValueTree& t) { t.removeProperty ("actualLowFreq", nullptr); t.removeProperty ("actualHighFreq", nullptr); }, {} },
        { "no parameter children", [] (juce::ValueTree& t) { t.removeAllChildren (nullptr); }, {} },
        { "a parameter child without a value", [] (juce::ValueTree& t) { childWithId (t, "T").removeProperty ("value", nullptr); }, {} },
        { "a parameter child of another type", [] (juce::ValueTree& t) { t.appendChild (juce::ValueTree ("Other", { { "id", "R1" }, { "value", -6.0 } }), nullptr); }, {} },
        { "two children for one parameter", [] (juce::ValueTree& t) { t.appendChild (juce::ValueTree ("PARAM", { { "id", "T" }, { "value", -60.0 } }), nullptr); }, {} },
        { "the editor's child twice", editorChildTwice, {} },
        { "the editor's child one level down", editorChildOneLevelDown, {} },
        // The framework reads a malformed sequence in a text as it comes: 0xB0 as '0' and
        // 0xB1 as '1', 0x80 as the end of the text.
        { "a value with a malformed byte", setThreshold ("-2#"), [] (const juce::MemoryBlock& b) { return withText (b, "-2#", "-2\xb0"); } },
        { "a value cut short by a malformed byte", setThreshold ("-20#zz"), [] (const juce::MemoryBlock& b) { return withText (b, "-20#zz", "-20\x80zz"); } },
        { "an id with a malformed byte", [] (juce::ValueTree& t) { childWithId (t, "R2").setProperty ("id", "R#", nullptr); },
          [] (const juce::MemoryBlock& b) { return withText (b, "R#", "R\xb1"); } },
        // The framework keeps the last of two properties of one name.
        { "a value twice", [] (juce::ValueTree& t) { childWithId (t, "T").setProperty ("vXlue", -80.0, nullptr); },
          [] (const juce::MemoryBlock& b) { return withText (b, "vXlue", "value"); } },
        { "a band limit twice", [] (juce::ValueTree& t) { t.setProperty ("actualLowFreX", 900.0, nullptr); },
          [] (const juce::MemoryBlock& b) { return withText (b, "actualLowFreX", "actualLowFreq"); } },
        { "an id twice", [] (juce::ValueTree& t) { childWithId (t, "R4").setProperty ("iX", "R5", nullptr); },
          [] (const juce::MemoryBlock& b) { return withText (b, "iX", "id"); } },
    };

    for (const auto& c : cases)
    {
        // Copying a ValueTree object only shares its data, so without createCopy one case's change
        // would show up in all later cases.
        auto tree = own.createCopy();
        if (c.changeTree)
            c.changeTree (tree);

        auto state = streamOf (tree);
        if (c.changeStream)
            state = c.changeStream (state);
        // An empty block holds no state to test, so the test stops here instead of blaming the
        // load.
        ASSERT_FALSE (state.isEmpty()) << c.what;

        for (const auto editor : { Editor::closed, Editor::openedAfterLoad })
        {
            SCOPED_TRACE (juce::String (c.what) + (editor == Editor::openedAfterLoad ? ", editor opened" : ""));
            bool accepted = false;
            EXPECT_TRUE (reopensFromItsOwnSave (state, editor, &accepted));
            // A refused state counts as a success in reopensFromItsOwnSave, so the check above
            // would pass without anything having been reloaded. This one makes sure that the state
            // was really taken.
            EXPECT_TRUE (accepted);
        }
    }
}
