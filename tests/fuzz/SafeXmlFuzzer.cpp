#include "base/SafeXml.h"

#include <cstdlib>

// Any bytes, read into text as the loader reads a file: either a refusal that
// says why, or a tree no deeper than the loader allows.
namespace
{
int depthOf (const juce::XmlElement& element)
{
    int deepest = 0;
    for (auto* child : element.getChildIterator())
        deepest = juce::jmax (deepest, depthOf (*child));
    return deepest + 1;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Through a stream, as the loader reads a file (which also keeps the text's
    // decoder from looking one byte past an input that holds only a byte-order mark).
    juce::MemoryInputStream stream (data, size, false);
    const auto text = stream.readEntireStreamAsString();
    juce::String error;
    auto xml = SafeXml::parse (text, error);

    if (xml == nullptr)
    {
        if (error.isEmpty())
            std::abort();
        return 0;
    }

    if (error.isNotEmpty() || depthOf (*xml) > 256)
        std::abort();

    // The tree is whole: written out, it reads back.
    juce::String again;
    if (SafeXml::parse (xml->toString(), again) == nullptr)
        std::abort();

    return 0;
}
