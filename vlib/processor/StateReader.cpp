#include "vlib/processor/StateReader.h"

#include <algorithm>
#include <vector>

namespace vlib
{

namespace
{

// The length of the well-formed UTF-8 sequence that starts the bytes, or 0 when none does:
// no overlong form, no surrogate, nothing above U+10FFFF.
size_t utf8SequenceLength (const uint8_t* bytes, const uint8_t* end) noexcept
{
    const auto lead = bytes[0];
    if (lead < 0x80)
        return 1;

    // C2 to DF lead two bytes, E0 to EF three, F0 to F4 four; C0, C1 and F5 to FF only
    // overlong forms or code points beyond U+10FFFF.
    const size_t length = lead >= 0xc2 && lead <= 0xdf ? 2 : lead >= 0xe0 && lead <= 0xef ? 3
                                                       : lead >= 0xf0 && lead <= 0xf4     ? 4
                                                                                          : 0;
    if (length == 0 || (size_t) (end - bytes) < length)
        return 0;

    uint32_t codePoint = lead & (0x7fu >> length);
    for (size_t i = 1; i < length; ++i)
    {
        if ((bytes[i] & 0xc0) != 0x80)
            return 0;

        codePoint = (codePoint << 6) | (bytes[i] & 0x3fu);
    }

    constexpr uint32_t smallest[] { 0, 0, 0x80, 0x800, 0x10000 };
    const auto isSurrogate = codePoint >= 0xd800 && codePoint <= 0xdfff;
    return codePoint >= smallest[length] && codePoint <= 0x10ffff && ! isSurrogate ? length : 0;
}

bool isValidUtf8 (const uint8_t* bytes, const uint8_t* end) noexcept
{
    while (bytes < end)
    {
        const auto length = utf8SequenceLength (bytes, end);
        if (length == 0)
            return false;

        bytes += length;
    }

    return true;
}

// A name the framework can write back as it read it: each byte that starts no well-formed
// sequence becomes U+FFFD.
void writeRepairedName (juce::MemoryOutputStream& out, const uint8_t* bytes, const uint8_t* end)
{
    while (bytes < end)
    {
        if (const auto length = utf8SequenceLength (bytes, end); length > 0)
        {
            out.write (bytes, length);
            bytes += length;
        }
        else
        {
            out.write ("\xef\xbf\xbd", 3);
            ++bytes;
        }
    }
}

// Where a name lies in the stream: its first byte and its terminator.
struct NameSpan
{
    size_t start;
    size_t end;
};

// The layout that juce::ValueTree::writeToStream and juce::var::writeToStream produce.
class StreamWalker
{
public:
    StreamWalker (const uint8_t* start, size_t size, std::vector<NameSpan>* namesToRepair = nullptr) noexcept
        : data (start), end (start + size), cursor (start), invalidNames (namesToRepair)
    {
    }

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

    // A NUL-terminated name or type, which the framework requires not to be empty. The
    // framework reads a byte of a malformed sequence as it comes and may write the name back
    // cut short and without its terminator, so such names are noted for repair.
    bool name()
    {
        const auto* nul = static_cast<const uint8_t*> (std::memchr (cursor, 0, remaining()));
        if (nul == nullptr || nul == cursor)
            return false;

        if (invalidNames != nullptr && ! isValidUtf8 (cursor, nul))
            invalidNames->push_back ({ (size_t) (cursor - data), (size_t) (nul - data) });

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
    std::vector<NameSpan>* invalidNames;
    int itemsSeen = 0;
};

size_t walkTree (const void* data, size_t sizeInBytes, std::vector<NameSpan>* invalidNames)
{
    if (data == nullptr || sizeInBytes == 0)
        return 0;

    // A tree that does not end within the size limit runs out of bytes and is refused.
    const auto size = std::min (sizeInBytes, StateReader::maximumSize);
    return StreamWalker (static_cast<const uint8_t*> (data), size, invalidNames).walkTree();
}

} // namespace

size_t StateReader::measureTree (const void* data, size_t sizeInBytes)
{
    return walkTree (data, sizeInBytes, nullptr);
}

juce::ValueTree StateReader::read (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0)
        return {};

    std::vector<NameSpan> invalidNames;
    const auto treeSize = walkTree (data, (size_t) sizeInBytes, &invalidNames);
    if (treeSize == 0)
        return {};

    const auto* bytes = static_cast<const uint8_t*> (data);

    if (invalidNames.empty())
        return juce::ValueTree::readFromData (data, treeSize);

    // The names are repaired before the framework sees them: it keeps every name in a
    // process-wide pool, where a malformed one would stand in for the name it decodes to.
    juce::MemoryOutputStream repaired;
    size_t copied = 0;

    for (const auto& name : invalidNames)
    {
        repaired.write (bytes + copied, name.start - copied);
        writeRepairedName (repaired, bytes + name.start, bytes + name.end);
        copied = name.end;
    }

    repaired.write (bytes + copied, treeSize - copied);
    return juce::ValueTree::readFromData (repaired.getData(), repaired.getDataSize());
}

bool StateReader::canRead (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    return measureTree (stream.getData(), stream.getDataSize()) == stream.getDataSize();
}

} // namespace vlib
