#include "audio/tracks/PluginStateCheck.h"
#include "base/SafeXml.h"

#include <cstring>
#include <limits>

namespace
{
constexpr juce::uint32 xmlMagic = 0x21324356;
constexpr size_t xmlHeaderSize = 8;
constexpr char privateMarker[] = "JUCEPrivateData";
constexpr size_t markerSize = sizeof (privateMarker) - 1;
// The zero bytes before the private section and the section's length.
constexpr size_t trailerSize = 8 + 8 + markerSize;
// Deeper value trees and arrays than the framework ever writes into a trailer.
constexpr int deepestNesting = 32;

bool isWholeUtf8 (const juce::uint8* text, size_t length)
{
    for (size_t i = 0; i < length;)
    {
        const auto lead = text[i];
        const size_t extra = lead < 0x80 ? 0 : (lead & 0xe0) == 0xc0 ? 1 : (lead & 0xf0) == 0xe0 ? 2 : (lead & 0xf8) == 0xf0 ? 3 : 4;
        if (extra > 3 || i + extra >= length)
            return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((text[i + k] & 0xc0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

bool isFrameworkXml (const juce::uint8* bytes, size_t size)
{
    return size > xmlHeaderSize && juce::ByteOrder::littleEndianInt (bytes) == xmlMagic;
}

// The text of the framework's XML framing, as far as the bytes hold it.
size_t frameworkXmlLength (const juce::uint8* bytes, size_t size)
{
    return (size_t) std::min<juce::uint64> (juce::ByteOrder::littleEndianInt (bytes + 4), size - xmlHeaderSize);
}

// Walks a value tree as the framework's stream reader does, step for step,
// failing on any count or length beyond the bytes left and on nesting deeper
// than the framework ever writes.
class ValueTreeBytes
{
public:
    ValueTreeBytes (const juce::uint8* data, size_t size) : next (data), left (size) {}

    enum class Tree { bad, read, empty };

    // An empty type reads as no tree, which ends the reading of its parent's children.
    Tree readTree (int depth)
    {
        bool empty = false;
        if (depth > deepestNesting || ! readString (empty))
            return Tree::bad;
        if (empty)
            return Tree::empty;

        int count = 0;
        if (! readCount (count))
            return Tree::bad;
        // The framework stops at a negative number of properties.
        if (count < 0)
            return Tree::read;
        for (int i = 0; i < count; ++i)
        {
            bool emptyName = false;
            if (! readString (emptyName))
                return Tree::bad;
            // A property without a name has no value read.
            if (! emptyName && ! readVar (depth))
                return Tree::bad;
        }

        if (! readCount (count))
            return Tree::bad;
        for (int i = 0; i < count; ++i)
        {
            const auto child = readTree (depth + 1);
            if (child != Tree::read)
                return child == Tree::bad ? Tree::bad : Tree::read;
        }
        return Tree::read;
    }

private:
    // A text up to its zero byte; the framework reads an unended one to the end.
    bool readString (bool& empty)
    {
        const auto* end = static_cast<const juce::uint8*> (std::memchr (next, 0, left));
        const size_t length = end != nullptr ? (size_t) (end - next) : left;
        empty = length == 0;
        skip (end != nullptr ? length + 1 : length);
        return true;
    }

    bool readCompressedInt (int& value)
    {
        value = 0;
        if (left == 0)
            return true;
        const auto sizeByte = *next;
        const size_t bytes = sizeByte & 0x7f;
        if (bytes > 4 || left < bytes + 1)
            return false;
        juce::uint8 number[4] = {};
        std::memcpy (number, next + 1, bytes);
        skip (bytes + 1);
        const auto magnitude = (juce::int64) (juce::int32) juce::ByteOrder::littleEndianInt (number);
        value = (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                                                 (sizeByte & 0x80) != 0 ? -magnitude : magnitude);
        return true;
    }

    // A count of items that take at least a byte each.
    bool readCount (int& count)
    {
        return readCompressedInt (count) && (count <= 0 || (size_t) count <= left);
    }

    bool readVar (int depth)
    {
        int size = 0;
        if (! readCompressedInt (size))
            return false;
        if (size <= 0)
            return true;
        if ((size_t) size > left)
            return false;

        const auto marker = *next;
        skip (1);
        const size_t payload = (size_t) size - 1;
        switch (marker)
        {
            case 1: return take (4);                                           // int
            case 2: case 3: return true;                                       // bool
            case 4: case 6: return take (8);                                   // double, int64
            case 5: return isWholeUtf8 (next, payload) && take (payload);      // text
            case 7:                                                            // array
            {
                if (depth >= deepestNesting)
                    return false;
                int count = 0;
                if (! readCount (count))
                    return false;
                for (int i = 0; i < count; ++i)
                    if (! readVar (depth + 1))
                        return false;
                return true;
            }
            default: return take (payload);                                    // binary and the rest
        }
    }

    bool take (size_t bytes)
    {
        if (bytes > left)
            return false;
        skip (bytes);
        return true;
    }

    void skip (size_t bytes)
    {
        next += bytes;
        left -= bytes;
    }

    const juce::uint8* next;
    size_t left;
};

// The framework's XML framing passes when its text is whole UTF-8; other bytes pass.
bool isWholeIfFrameworkXml (const juce::uint8* bytes, size_t size)
{
    return ! isFrameworkXml (bytes, size) || isWholeUtf8 (bytes + xmlHeaderSize, frameworkXmlLength (bytes, size));
}
} // namespace

bool PluginStateCheck::isSafeComponentState (const void* data, size_t size)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    if (size < markerSize + 8 || std::memcmp (bytes + size - markerSize, privateMarker, markerSize) != 0)
        return isWholeIfFrameworkXml (bytes, size);

    const auto sectionSize = juce::ByteOrder::littleEndianInt64 (bytes + size - markerSize - 8);
    if (size < trailerSize || sectionSize > size - trailerSize)
        return false;

    const auto stateSize = (size_t) (size - trailerSize - sectionSize);
    const auto* section = bytes + stateSize + 8;
    return isWholeIfFrameworkXml (bytes, stateSize)
        && (sectionSize == 0 || ValueTreeBytes (section, (size_t) sectionSize).readTree (0) != ValueTreeBytes::Tree::bad);
}

bool PluginStateCheck::isSafe (const void* data, size_t size)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    if (! isFrameworkXml (bytes, size))
        return true;
    if (! isWholeIfFrameworkXml (bytes, size))
        return false;

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + xmlHeaderSize),
                                              (int) frameworkXmlLength (bytes, size));
    juce::String error;
    auto xml = SafeXml::parse (text, error);
    if (xml == nullptr)
        return false;
    if (! xml->hasTagName ("VST3PluginState"))
        return true;

    for (auto* component : xml->getChildWithTagNameIterator ("IComponent"))
    {
        juce::MemoryBlock state;
        if (state.fromBase64Encoding (component->getAllSubText())
            && ! isSafeComponentState (state.getData(), state.getSize()))
            return false;
    }
    return true;
}
