#include <gtest/gtest.h>

#include "tests/editor/EditorTestSupport.h"

#include <atomic>
#include <thread>

using editor_testing::EditorTest;

// A host saves on a thread of its own while, on the message thread, states without the
// editor's child are restored and the editor opens, adding the child, and closes; a state
// restored while it is open makes it add the child to the new tree. Every save reads back
// with at most one such child; built with ThreadSanitizer, any access to the state tree
// that no lock orders against the save is reported.
TEST_F (EditorTest, HostSavesOnAnotherThreadWhileTheEditorOpensAndStatesAreRestored)
{
    juce::MemoryBlock withoutEditorChild;
    processor.getStateInformation (withoutEditorChild);
    ASSERT_FALSE (juce::ValueTree::readFromData (withoutEditorChild.getData(), withoutEditorChild.getSize())
                      .getChildWithName ("EditorState")
                      .isValid());

    std::atomic<bool> running { true };
    std::atomic<int> saves { 0 }, badSaves { 0 };

    std::thread host ([&] {
        juce::MemoryBlock block;
        while (running.load())
        {
            processor.getStateInformation (block);
            const auto tree = juce::ValueTree::readFromData (block.getData(), block.getSize());

            int editorChildren = 0;
            for (const auto& child : tree)
                editorChildren += child.hasType ("EditorState") ? 1 : 0;

            if (! tree.hasType ("Parameters") || tree.getNumChildren() < 14 || editorChildren > 1)
                ++badSaves;
            ++saves;
        }
    });

    for (int round = 0; round < 50; ++round)
    {
        processor.setStateInformation (withoutEditorChild.getData(), (int) withoutEditorChild.getSize());
        openEditor();
        processor.setStateInformation (withoutEditorChild.getData(), (int) withoutEditorChild.getSize());
        editor.reset();
    }

    running = false;
    host.join();

    EXPECT_GT (saves.load(), 0);
    EXPECT_EQ (badSaves.load(), 0);
}
