#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vlib
{

/** Reads a binary value-tree stream that came from outside the process.

    The framework's reader trusts the counts in the stream: a crafted or damaged state
    can make it allocate gigabytes, recurse without end or hand back half a tree, and its
    time grows with the square of the number of properties of one tree. This reader first
    walks the bytes and checks that they form exactly one complete tree within its limits,
    and only then lets the framework decode them; a tree beyond the limits is refused
    after at most maximumSize bytes have been looked at.

    The framework writes a name back only as far as it decodes it, and reads a malformed
    UTF-8 sequence as it comes, so a name that is not valid UTF-8 could be saved without
    its terminator. Such names are read with each byte that starts no well-formed sequence
    replaced by U+FFFD.
*/
struct StateReader
{
    /** The tree the bytes hold, or an invalid tree when they do not decode. */
    static juce::ValueTree read (const void* data, int sizeInBytes);

    /** True when the stream the framework writes of the tree is one read accepts. */
    static bool canRead (const juce::ValueTree& tree);

    /** The number of bytes the tree at the start of the data takes up, or 0 when the
        data does not start with a well-formed tree.
    */
    static size_t measureTree (const void* data, size_t sizeInBytes);

    /** Deepest nesting of trees and arrays accepted; a plug-in state uses three levels. */
    static constexpr int maximumDepth = 32;

    /** Largest tree accepted, in bytes; a plug-in state takes well under a kilobyte. */
    static constexpr size_t maximumSize = 64 * 1024;

    /** Most trees, properties and array elements accepted in one tree, counted together;
        a plug-in state has 16 trees and about 30 properties.
    */
    static constexpr int maximumItems = 1024;
};

} // namespace vlib
