#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <string>

namespace testing_helpers
{

/** Plug-in states as trees and as the streams the framework writes of them. */
inline juce::ValueTree treeOf (const juce::MemoryBlock& stream)
{
    return juce::ValueTree::readFromData (stream.getData(), stream.getSize());
}

inline juce::MemoryBlock streamOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

/** Trees, properties and array elements, counted together as the state reader counts them. */
inline int itemsOf (const juce::var& value)
{
    int items = 0;
    if (const auto* elements = value.getArray())
        for (const auto& element : *elements)
            items += 1 + itemsOf (element);
    return items;
}

inline int itemsOf (const juce::ValueTree& tree)
{
    int items = 1;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        items += 1 + itemsOf (tree.getProperty (tree.getPropertyName (i)));
    for (const auto& child : tree)
        items += itemsOf (child);
    return items;
}

/** The tree with root properties added until it holds the given number of items and, when
    a size is given, a binary property that brings its stream to exactly that many bytes.
*/
inline juce::ValueTree padded (const juce::ValueTree& source, int items, size_t bytes = 0)
{
    auto tree = source.createCopy();
    const auto fillers = items - itemsOf (tree) - (bytes > 0 ? 1 : 0);
    for (int i = 0; i < fillers; ++i)
        tree.setProperty ("pad" + juce::String (i), i, nullptr);

    if (bytes > 0)
    {
        // The blob's length prefix grows with the blob, so the size is found in a few steps.
        size_t blobSize = 0;
        for (int step = 0; step < 4; ++step)
        {
            tree.setProperty ("blob", juce::MemoryBlock (blobSize, true), nullptr);
            const auto size = streamOf (tree).getSize();
            if (size == bytes)
                break;
            blobSize = blobSize + bytes - size;
        }
    }

    return tree;
}

/** The stream with the first terminated occurrence of the text replaced: a name ends at its
    terminator, so the rest of the stream keeps its layout; a string value keeps it when the
    replacement has the same length. Empty when the text is not there.
*/
inline juce::MemoryBlock withText (const juce::MemoryBlock& stream, const std::string& text, const std::string& replacement)
{
    const std::string bytes (static_cast<const char*> (stream.getData()), stream.getSize());
    const auto at = bytes.find (text + '\0');
    if (at == std::string::npos)
        return {};

    const auto changed = bytes.substr (0, at) + replacement + bytes.substr (at + text.size());
    return { changed.data(), changed.size() };
}

} // namespace testing_helpers
