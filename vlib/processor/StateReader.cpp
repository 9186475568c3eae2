#include "vlib/processor/StateReader.h"

#include <algorithm>

namespace vlib
{

namespace
{

// The layout that juce::ValueTree::writeToStream and juce::var::writeToStream produce.
class StreamWalker
{
public:
    StreamWalker (const uint8_t* start, size_t size) noexcept : data (start), end (start + size), cursor (start) {}

    size_t walkTree()
    {
        return tree (0) ? (size_t) (cursor - data) : 0;
    }

private:
    enum Marker : uint8_t
    {
        intMarker = 1,
        boolTrueMarker,
        boolFalseMarker,
        doubleMarker,
        stringMarker,
        int64Marker,
        arrayMarker,
        binaryMarker,
        undefinedMarker
    };

    size_t remaining() const noexcept { return (size_t) (end - cursor); }

    bool item() noexcept { return ++itemsSeen <= StateReader::maximumItems; }

    bool skip (size_t numBytes) noexcept
    {
        if (numBytes > remaining())
            return false;

        cursor += numBytes;
        return true;
    }

    // A NUL-terminated name or type, which the framework requires not to be empty.
    bool name() noexcept
    {
        const auto* nul = static_cast<const uint8_t*> (std::memchr (cursor, 0, remaining()));
        if (nul == nullptr || nul == cursor)
            return false;

        cursor = nul + 1;
        return true;
    }

    bool compressedInt (int& result) noexcept
    {
        if (remaining() < 1)
            return false;

        const auto sizeByte = *cursor++;
        const auto numBytes = (size_t) (sizeByte & 0x7f);

        if (numBytes > 4 || numBytes > remaining())
            return false;

        uint32_t magnitude = 0;
        for (size_t i = 0; i < numBytes; ++i)
            magnitude |= (uint32_t) cursor[i] << (8 * i);

        cursor += numBytes;

        if (magnitude > (uint32_t) std::numeric_limits<int>::max())
            return false;

        result = (sizeByte & 0x80) != 0 ? -(int) magnitude : (int) magnitude;
        return true;
    }

    // A count of items that each take at least minimumItemSize bytes.
    bool count (int& result, size_t minimumItemSize) noexcept
    {
        return compressedInt (result) && result >= 0
            && (size_t) result <= remaining() / minimumItemSize;
    }

    bool value (int depth)
    {
        int numBytes = 0;
        if (! compressedInt (numBytes) || numBytes < 0 || (size_t) numBytes > remaining())
            return false;

        if (numBytes == 0)
            return true; // void

        const auto* valueEnd = cursor + numBytes;
        const auto marker = *cursor++;
        const auto payload = (size_t) numBytes - 1;

        switch (marker)
        {
            // clang-format off
            case intMarker:       return payload == 4 && skip (4);
            case int64Marker:
            case doubleMarker:    return payload == 8 && skip (8);
            case boolTrueMarker:
            case boolFalseMarker:
            case undefinedMarker: return payload == 0;
            case binaryMarker:    return skip (payload);
            case stringMarker:    return payload >= 1 && valueEnd[-1] == 0 && skip (payload);

            // clang-format on
            case arrayMarker:
            {
                if (depth >= StateReader::maximumDepth)
                    return false;

                int numItems = 0;
                if (! count (numItems, 1))
                    return false;

                for (int i = 0; i < numItems; ++i)
                    if (! item() || ! value (depth + 1))
                        return false;

                return cursor == valueEnd;
            }

            default:
                return false;
        }
    }

    bool tree (int depth)
    {
        if (depth >= StateReader::maximumDepth || ! item() || ! name())
            return false;

        // A property takes a name of at least one character and a value: 3 bytes.
        int numProperties = 0;
        if (! count (numProperties, 3))
            return false;

        for (int i = 0; i < numProperties; ++i)
            if (! item() || ! name() || ! value (depth))
                return false;

        // A child takes a type, a property count and a child count: 4 bytes.
        int numChildren = 0;
        if (! count (numChildren, 4))
            return false;

        for (int i = 0; i < numChildren; ++i)
            if (! tree (depth + 1))
                return false;

        return true;
    }

    const uint8_t* data;
    const uint8_t* end;
    const uint8_t* cursor;
    int itemsSeen = 0;
};

} // namespace

size_t StateReader::measureTree (const void* data, size_t sizeInBytes)
{
    if (data == nullptr || sizeInBytes == 0)
        return 0;

    // A tree that does not end within the size limit runs out of bytes and is refused.
    return StreamWalker (static_cast<const uint8_t*> (data), std::min (sizeInBytes, maximumSize)).walkTree();
}

juce::ValueTree StateReader::read (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0)
        return {};

    const auto treeSize = measureTree (data, (size_t) sizeInBytes);
    if (treeSize == 0)
        return {};

    juce::MemoryInputStream stream (data, treeSize, false);
    return juce::ValueTree::readFromStream (stream);
}

} // namespace vlib
