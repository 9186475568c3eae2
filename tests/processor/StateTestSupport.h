#pragma once

#include <gtest/gtest.h>

#include "plugin/parameters/ParameterIDs.h"
#include "plugin/processor/CalmorAudioProcessor.h"
#include "tests/helpers/StateTrees.h"

#include <string>
#include <utility>
#include <vector>

namespace state_testing
{

using testing_helpers::itemsOf;
using testing_helpers::padded;
using testing_helpers::streamOf;
using testing_helpers::treeOf;
using testing_helpers::withText;

inline void setPlain (CalmorAudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto* p = processor.parameters.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
}

inline juce::MemoryBlock stateOf (CalmorAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline std::vector<float> parameterValues (CalmorAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());
    return values;
}

inline std::pair<float, float> bandLimitsOf (const CalmorAudioProcessor& processor)
{
    const auto limits = processor.bandLimits.load();
    return { limits.low, limits.high };
}

/** Hands the bytes to the processor as a host restoring a project does; true when the
    processor took them, i.e. replaced its live state.
*/
inline bool load (CalmorAudioProcessor& processor, const void* data, size_t size)
{
    const auto before = processor.parameters.state;
    processor.setStateInformation (data, (int) size);
    return processor.parameters.state != before;
}

inline bool load (CalmorAudioProcessor& processor, const juce::MemoryBlock& state)
{
    return load (processor, state.getData(), state.getSize());
}

/** Adds the child that an editor opened on the processor adds, as the editor adds it. */
inline void addEditorChild (CalmorAudioProcessor& processor)
{
    processor.getOrAddStateChild (vlib::MyAudioProcessor::editorStateType);
}

enum class Editor
{
    closed,
    openedAfterLoad
};

/** A project reopened: a new processor loads the state and, when it takes it, saves; a
    second new processor must take that save and end with the same settings.
*/
inline ::testing::AssertionResult reopensFromItsOwnSave (const void* data, size_t size, Editor editor = Editor::closed,
                                                         bool* accepted = nullptr)
{
    CalmorAudioProcessor first;
    const auto taken = load (first, data, size);
    if (accepted != nullptr)
        *accepted = taken;

    if (! taken)
        return ::testing::AssertionSuccess() << "refused";

    if (editor == Editor::openedAfterLoad)
        addEditorChild (first);

    const auto saved = stateOf (first);
    CalmorAudioProcessor second;

    if (! load (second, saved))
        return ::testing::AssertionFailure() << "the save of an accepted state (" << saved.getSize() << " bytes, "
                                             << itemsOf (treeOf (saved)) << " items) is refused";

    if (parameterValues (second) != parameterValues (first))
        return ::testing::AssertionFailure() << "the save reloads to other parameter values";

    if (bandLimitsOf (second) != bandLimitsOf (first))
        return ::testing::AssertionFailure() << "the save reloads to other band limits";

    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult reopensFromItsOwnSave (const juce::MemoryBlock& state, Editor editor = Editor::closed,
                                                         bool* accepted = nullptr)
{
    return reopensFromItsOwnSave (state.getData(), state.getSize(), editor, accepted);
}

} // namespace state_testing
