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

// A host restores on a thread of its own, while the audio runs on another and the message
// thread opens and closes the editor: each restore makes an open editor re-bind its child
// from the restoring thread. A save on the host's thread after each restore reads back
// with at most one such child, and a restore while the editor is open leaves exactly one.
// Built with ThreadSanitizer, any access to the editor's child that no lock orders against
// the restore is reported; without it, the editor released during a restore crashed.
TEST_F (EditorTest, HostRestoresOnAnotherThreadWhileTheEditorOpensAndClosesAndAudioRuns)
{
    juce::MemoryBlock withoutEditorChild;
    processor.getStateInformation (withoutEditorChild);

    auto tree = juce::ValueTree::readFromData (withoutEditorChild.getData(), withoutEditorChild.getSize());
    tree.appendChild (juce::ValueTree (vlib::MyAudioProcessor::editorStateType), nullptr);
    juce::MemoryBlock withEditorChild;
    {
        juce::MemoryOutputStream stream (withEditorChild, false);
        tree.writeToStream (stream);
    }

    const auto editorChildrenIn = [] (const juce::ValueTree& state) {
        int count = 0;
        for (const auto& child : state)
            count += child.hasType (vlib::MyAudioProcessor::editorStateType) ? 1 : 0;
        return count;
    };

    struct Case
    {
        const char* what;
        const juce::MemoryBlock& state;
    };
    const Case cases[] { { "a state without the editor's child", withoutEditorChild },
                         { "a state with the editor's child", withEditorChild } };

    prepare (2);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::atomic<bool> running { true };
        std::atomic<int> restores { 0 }, badSaves { 0 };

        std::thread host ([&] {
            juce::MemoryBlock block;
            while (running.load())
            {
                processor.setStateInformation (c.state.getData(), (int) c.state.getSize());
                processor.getStateInformation (block);
                if (editorChildrenIn (juce::ValueTree::readFromData (block.getData(), block.getSize())) > 1)
                    ++badSaves;
                ++restores;
            }
        });

        std::thread audio ([&] {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            while (running.load())
            {
                buffer.clear();
                processor.processBlock (buffer, midi);
            }
        });

        for (int round = 0; round < 100; ++round)
        {
            // Open while the host restores twice, so that restores meet the editor open,
            // opening and closing.
            openEditor();
            for (const auto start = restores.load(); restores.load() < start + 2;)
                std::this_thread::yield();
            editor.reset();
        }

        running = false;
        host.join();
        audio.join();

        EXPECT_GT (restores.load(), 0);
        EXPECT_EQ (badSaves.load(), 0);

        // Once the threads are done: a restore on another thread while the editor is open.
        openEditor();
        std::thread ([&] { processor.setStateInformation (c.state.getData(), (int) c.state.getSize()); }).join();
        EXPECT_EQ (editorChildrenIn (processor.parameters.copyState()), 1);
        editor.reset();
    }
}

// A host automates the parameters from one thread and saves and restores from another, while
// the editor opens (starting an undo step) and closes: a save writes the moved values into
// the tree through the processor's undo manager and a restore clears its history, both on
// the host's thread. Built with ThreadSanitizer, an undo step begun on the message thread
// without the state lock that a save and a restore hold is reported.
TEST_F (EditorTest, HostAutomatesSavesAndRestoresWhileTheEditorBeginsUndoSteps)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    std::atomic<bool> running { true };
    std::atomic<int> saves { 0 };

    std::thread automation ([&] {
        juce::Random random (7);
        const auto& parameters = processor.getParameters();
        while (running.load())
            parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());
    });

    std::thread host ([&] {
        juce::MemoryBlock block;
        while (running.load())
        {
            processor.getStateInformation (block);
            processor.setStateInformation (state.getData(), (int) state.getSize());
            ++saves;
        }
    });

    for (int round = 0; round < 100; ++round)
    {
        openEditor();
        for (const auto start = saves.load(); saves.load() < start + 2;)
            std::this_thread::yield();
        editor.reset();
    }

    running = false;
    automation.join();
    host.join();

    EXPECT_GT (saves.load(), 0);
}
