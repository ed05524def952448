#include "audio/plugins/InternalPluginFormat.h"
#include "audio/tracks/AudioTrackGraph.h"
#include "base/AppContext.h"
#include "base/Dialogs.h"
#include "base/SafeXml.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

extern "C" size_t LLVMFuzzerMutate (uint8_t* data, size_t size, size_t maxSize);

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// Any bytes as a ".filtergraph" file dropped on a track: the load ends with the
// graph built or refused, and the chain then plays a block. The program's
// compiled plug-ins are loaded from CompiledPlugins beside the fuzzer, so their
// state readers are reached; a state goes to a plug-in only past the graph
// reader's checks. Besides libFuzzer's own changes to the text, the mutator
// changes the states inside a graph: the bytes of a node's "STATE" and, inside
// a VST3 plug-in's, the component's state, its trailer's length above all.
namespace
{
class SilentDialogs : public Dialogs
{
public:
    void showMessage (Icon, const juce::String&, const juce::String&, std::function<void()> onClosed) override
    {
        if (onClosed)
            onClosed();
    }
    void askOkCancel (const juce::String&, const juce::String&, const juce::String&, const juce::String&,
                      std::function<void (bool)> onAnswer) override
    {
        if (onAnswer)
            onAnswer (false);
    }
    void chooseFile (const FileChoice&, std::function<void (juce::File)> onChosen) override
    {
        if (onChosen)
            onChosen ({});
    }
};

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

struct Setup
{
    Setup()
    {
        formats.addFormat (new juce::VST3PluginFormat());
        formats.addFormat (new InternalPluginFormat());
        context.pluginFormatManager = &formats;
        context.dialogs = &dialogs;
        context.applicationFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
        AppContext::install (&context);

        graph = std::make_unique<AudioTrackGraph> (formats, known, 0);
        graph->getTrack().prepareToPlay (rate, blockSize);
        file = juce::File::createTempFile (".filtergraph");
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioPluginFormatManager formats;
    juce::KnownPluginList known;
    SilentDialogs dialogs;
    AppContext context;
    std::unique_ptr<AudioTrackGraph> graph;
    juce::File file;
};

Setup& setup()
{
    static Setup instance;
    return instance;
}

// The framework frames an XML state in binary: a magic number, the text's
// length, the text and a zero.
constexpr juce::uint32 xmlMagic = 0x21324356;

// Mutated bytes are read as the program reads files (the framework's own XML
// parser reads past a character cut short at the end).
std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    juce::String error;
    return SafeXml::parse (text, error);
}

std::unique_ptr<juce::XmlElement> framedXml (const juce::MemoryBlock& block)
{
    if (block.getSize() <= 9 || juce::ByteOrder::littleEndianInt (block.getData()) != xmlMagic)
        return nullptr;
    return parse (juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9));
}

juce::MemoryBlock frame (const juce::XmlElement& xml)
{
    const auto text = xml.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    juce::MemoryOutputStream out;
    out.writeInt ((int) xmlMagic);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out << text;
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Mutates bytes in place with libFuzzer's own mutations, or sets the length in
// the trailer of a plug-in built with the framework to a value near the edges.
void mutateBytes (juce::MemoryBlock& bytes, juce::Random& random)
{
    constexpr size_t markerSize = 15;
    if (bytes.getSize() >= markerSize + 8 && random.nextInt (3) == 0
        && std::memcmp (static_cast<const char*> (bytes.getData()) + bytes.getSize() - markerSize, "JUCEPrivateData", markerSize) == 0)
    {
        const juce::uint64 size = bytes.getSize();
        const juce::uint64 choices[] = { size - 31, size - 30, size, (juce::uint64) random.nextInt64(),
                                         (juce::uint64 (1) << 40) + 29, ~juce::uint64 (0), 0 };
        auto length = choices[random.nextInt ((int) std::size (choices))];
        const auto at = size - markerSize - 8;
        for (int i = 0; i < 8; ++i, length >>= 8)
            bytes[at + (size_t) i] = (char) (length & 0xff);
        return;
    }

    const size_t capacity = bytes.getSize() * 2 + 64;
    juce::MemoryBlock buffer (capacity);
    buffer.copyFrom (bytes.getData(), 0, bytes.getSize());
    const auto size = LLVMFuzzerMutate (static_cast<uint8_t*> (buffer.getData()), bytes.getSize(), capacity);
    bytes = juce::MemoryBlock (buffer.getData(), size);
}

// Mutates one "STATE" of a graph: its bytes, or the component state inside a VST3 plug-in's.
bool mutateState (juce::XmlElement& graph, juce::Random& random)
{
    juce::Array<juce::XmlElement*> states;
    for (auto* filter : graph.getChildWithTagNameIterator ("FILTER"))
        if (auto* state = filter->getChildByName ("STATE"))
            states.add (state);
    if (states.isEmpty())
        return false;

    auto* state = states[random.nextInt (states.size())];
    juce::MemoryBlock bytes;
    if (! bytes.fromBase64Encoding (state->getAllSubText()))
        return false;

    auto framed = framedXml (bytes);
    auto* component = framed != nullptr ? framed->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock inner;
    if (component != nullptr && random.nextBool() && inner.fromBase64Encoding (component->getAllSubText()))
    {
        mutateBytes (inner, random);
        component->deleteAllTextElements();
        component->addTextElement (inner.toBase64Encoding());
        bytes = frame (*framed);
    }
    else
    {
        mutateBytes (bytes, random);
    }
    state->deleteAllTextElements();
    state->addTextElement (bytes.toBase64Encoding());
    return true;
}
} // namespace

extern "C" size_t LLVMFuzzerCustomMutator (uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    juce::Random random ((juce::int64) seed);
    if (random.nextBool())
        return LLVMFuzzerMutate (data, size, maxSize);

    auto graph = parse (juce::MemoryInputStream (data, size, false).readEntireStreamAsString());
    if (graph == nullptr || ! mutateState (*graph, random))
        return LLVMFuzzerMutate (data, size, maxSize);

    const auto text = graph->toString();
    const auto bytes = (size_t) text.getNumBytesAsUTF8();
    if (bytes > maxSize)
        return LLVMFuzzerMutate (data, size, maxSize);
    std::memcpy (data, text.toRawUTF8(), bytes);
    return bytes;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& s = setup();
    if (! s.file.replaceWithData (data, size))
        std::abort();

    // Loaded or refused; either way the chain plays.
    s.graph->loadFrom (s.file, false, false);
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    s.graph->getTrack().juce::AudioProcessorGraph::processBlock (buffer, midi);

    // What the load left for the message loop (the graph settling, a warning).
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
    return 0;
}
