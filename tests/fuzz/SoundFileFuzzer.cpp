#include "audio/recording/SilenceTrimmer.h"
#include "base/CheckedSoundReader.h"
#include "base/RegularFileInputStream.h"
#include "base/SharedAudioFormatManager.h"
#include "common/SystemCallFaults.h"
#include "fuzz/IndependentDecode.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

extern "C" size_t LLVMFuzzerMutate (uint8_t* data, size_t size, size_t maxSize);

// Sound files read as the program reads them. An input whose first byte is 0
// or 1 is the recipe of a WAV or AIFF file (AIFF-C too) that this target
// writes itself (BuiltSound): valid, of 8, 16, 24 or 32-bit integers or 32 or
// 64-bit floats in either byte order, with other chunks of any length (zero and
// odd ones included) before, between and after its format and sound chunks, its
// lengths as written or as a writer leaves them that could not go back to
// write them, behind ID3v2 tags or not. What it
// holds is known, so what is read of it is checked: written to a regular file
// and read as the program reads a sound in a library (a RegularFileInputStream,
// the reader of its format from createReaderOfItsFormat, read whole by
// readWhole as the analysis reads it), it must read as the whole frames its
// sound chunk holds (fewer when an AIFF file claims fewer), each sample equal
// to this target's own decode, without a problem (shorter than its header when
// an AIFF file claims more). It is then previewed, and
// handed to the silence trimmer. With a first byte of 1, reads of its file
// fail with EIO from a byte before its sound's end, as over a bad block
// (tests/common/SystemCallFaults): the program's read must then report a read
// error (or make no reader) when a read met the failure, and read it whole
// when none did; a silence trimmer that met it must find the recording
// unreadable and leave it byte for byte as it was.
// Any other input is a sound file as it is, read twice:
// - from memory, by a reader from the shared format manager on which every
//   registered format is tried (the framework's createReaderFor), whatever
//   the file's name: every decoder thus meets every input, the MP3 decoder
//   above all, which takes much that the others refuse;
// - as the program reads a sound in a library, as above.
// Each reader is read whole into a buffer (readWhole), as the analysis reads
// it, to its end or a budget of samples; then in blocks into two channels,
// with seeks, as the side bar's preview plays it. The program makes a reader
// for each; here one serves both in turn, so that a long header costs its
// time once. Last, the file is handed to the silence trimmer as a finished
// recording, which opens it by its name (a WAV file's) and may replace it
// with its trimmed copy. In a quarter of these runs, chosen by a hash of the
// input, the file is read and trimmed again with its reads failing from a
// byte in it: a read that met the failure must report it as above, and one
// that never reached it must read what it read without the failure, sample
// for sample.
// What the program reads whole of an Ogg Vorbis or FLAC file, as a sound, is
// checked against the codec library's own decode of the same bytes
// (IndependentDecode): libvorbisfile's and libFLAC's decoders straight
// through, with none of the program's reader logic of lengths, seeks and
// buffers.
// Every read that a reader reports done is checked to have written each
// sample it was asked for. Besides libFuzzer's own changes, which half the
// time go to a built file's recipe alone, or to a long file's first kilobyte
// only, where most of its header lies, the mutator sets right again in the
// other inputs, most times, the checksums that would have a decoder drop what
// was changed before it decodes it: each whole Ogg page's and each FLAC frame
// header's.
namespace
{
// The samples the analysis reads at most, over all channels: 64 MB of floats.
// A WAV, MP3 or Ogg file of 256 KB is read to its end; a claimed length costs
// no more, and a file that truly holds more (a FLAC file of constant frames
// holds nearly five million samples a kilobyte) is too long.
constexpr juce::int64 sampleBudget = 1 << 24;

// The preview's read-ahead asks for at most this many samples at a time.
constexpr int longestBlock = 2048;
// What the preview reads of one input: samples in all, and blocks.
constexpr int previewSamples = 1 << 15, previewBlocks = 64;

// A reader made as SharedAudioFormatManager makes its own (a CheckedSoundReader
// around the format's reader), which checks each read it reports done: the
// destination is filled with a canary first, and where a sample still holds
// it, the block is read again under another canary. A sample that holds that
// one too was not written.
class WatchedReader final : public CheckedSoundReader
{
public:
    WatchedReader (std::unique_ptr<juce::AudioFormatReader> reader, WatchedStream& streamToWatch)
        : CheckedSoundReader (std::move (reader), streamToWatch)
    {
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        const auto readInto = [&] (int canary)
        {
            for (int c = 0; c < numDestChannels; ++c)
                if (destChannels[c] != nullptr)
                    std::fill_n (destChannels[c] + startOffsetInDestBuffer, numSamples, canary);
            return CheckedSoundReader::readSamples (destChannels, numDestChannels, startOffsetInDestBuffer,
                                                    startSampleInFile, numSamples);
        };
        if (! readInto (firstCanary))
            return false;

        bool suspect = false;
        for (int c = 0; c < numDestChannels && ! suspect; ++c)
            if (destChannels[c] != nullptr)
            {
                const auto* written = destChannels[c] + startOffsetInDestBuffer;
                suspect = std::find (written, written + numSamples, firstCanary) != written + numSamples;
            }
        if (! suspect)
            return true;

        // The caller gets what the first read wrote.
        std::vector<std::vector<int>> first ((size_t) numDestChannels);
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                first[(size_t) c].assign (destChannels[c] + startOffsetInDestBuffer,
                                          destChannels[c] + startOffsetInDestBuffer + numSamples);
        if (readInto (secondCanary))
            for (int c = 0; c < numDestChannels; ++c)
                for (int i = 0; i < (int) first[(size_t) c].size(); ++i)
                    if (first[(size_t) c][(size_t) i] == firstCanary
                        && destChannels[c][startOffsetInDestBuffer + i] == secondCanary)
                    {
                        std::fprintf (stderr, "%s of %u channels, %u bits, %lld samples: sample %lld of channel %d"
                                              " (of %d asked for) reported read, never written\n",
                                      getFormatName().toRawUTF8(), numChannels, bitsPerSample, (long long) lengthInSamples,
                                      (long long) (startSampleInFile + i), c, numDestChannels);
                        std::abort();
                    }
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                std::copy (first[(size_t) c].begin(), first[(size_t) c].end(), destChannels[c] + startOffsetInDestBuffer);
        return true;
    }

private:
    // Neither is a common sample, as an integer or as a float's bits.
    static constexpr int firstCanary = 0x7fa5c3e1, secondCanary = (int) 0x8a3c5a17;

};

// A fault of this target's own, not of what it reads.
void fail (const juce::String& what)
{
    std::fprintf (stderr, "%s\n", what.toRawUTF8());
    std::abort();
}

// The reader that make gives on the stream, watched as the program watches its
// own; null when there is none or it is not usable.
template <typename Make>
std::unique_ptr<juce::AudioFormatReader> makeReader (std::unique_ptr<juce::InputStream> stream, Make&& make)
{
    auto* watched = new CheckedSoundReader::WatchedStream (std::move (stream));
    std::unique_ptr<juce::AudioFormatReader> made (make (std::unique_ptr<juce::InputStream> (watched)));
    if (made == nullptr)
        return nullptr;
    auto reader = std::make_unique<WatchedReader> (std::move (made), *watched);
    if (! SharedAudioFormatManager::isUsable (*reader))
        return nullptr;
    return reader;
}

// A folder of this process's own in the temporary folder, made with a name no
// other has, which holds the input as a file; removed at exit. One left by a
// process that died stays: nothing but what this process made is removed.
class InputFolder
{
public:
    InputFolder()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("sondrel-soundfile-fuzzer-XXXXXX").getFullPathName().toStdString();
        if (::mkdtemp (pattern.data()) == nullptr)
            fail ("cannot make a folder in " + juce::String (pattern));
        folder = juce::File (pattern);
    }

    ~InputFolder() { folder.deleteRecursively(); }

    // The input as a recording: a WAV file's name.
    juce::File write (const uint8_t* data, size_t size) const
    {
        const auto file = folder.getChildFile ("input.wav");
        auto* out = std::fopen (file.getFullPathName().toRawUTF8(), "wb");
        if (out == nullptr || std::fwrite (data, 1, size, out) != size || std::fclose (out) != 0)
            fail ("cannot write " + file.getFullPathName());
        return file;
    }

private:
    juce::File folder;
};

// The preview's block sizes and seeks come from a hash of the whole input, so
// a seed is a sound file as it is, and each change to it draws another plan.
class Plan
{
public:
    Plan (const uint8_t* data, size_t size)
    {
        state = 0xcbf29ce484222325u; // FNV-1a
        for (size_t i = 0; i < size; ++i)
            state = (state ^ data[i]) * 0x100000001b3u;
    }

    uint64_t next() // splitmix64
    {
        auto z = (state += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }

    juce::int64 upTo (juce::int64 bound) { return bound > 0 ? (juce::int64) (next() % (uint64_t) bound) : 0; }

    // Mostly the read-ahead's whole blocks or the pieces its ring buffer's
    // wrap leaves, at times a few samples.
    int blockSize()
    {
        switch (next() % 4)
        {
            case 0: return 1 + (int) upTo (16);
            case 1: return longestBlock;
            default: return 1 + (int) upTo (longestBlock);
        }
    }

    // Anywhere in the sound, its start, near its end or past it, or a little back.
    juce::int64 seek (juce::int64 from, juce::int64 length)
    {
        switch (next() % 8)
        {
            case 0: return 0;
            case 1: return juce::jmax<juce::int64> (0, length - 1 - upTo (4096));
            case 2: return length + upTo (4096);
            case 3: return juce::jmax<juce::int64> (0, from - 1 - upTo (8192));
            default: return upTo (length);
        }
    }

private:
    uint64_t state;
};

// The side bar's preview: its transport's read-ahead has the reader's source
// read blocks of up to 2048 samples into two channels, and a seek moves it.
void preview (juce::AudioFormatReader& reader, Plan& plan)
{
    juce::AudioFormatReaderSource source (&reader, false);
    juce::AudioBuffer<float> block (2, longestBlock);
    const auto length = juce::jmax<juce::int64> (0, reader.lengthInSamples);
    int samples = 0;
    for (int blocks = 0; blocks < previewBlocks && samples < previewSamples; ++blocks)
    {
        if (plan.next() % 4 == 0)
            source.setNextReadPosition (plan.seek (source.getNextReadPosition(), length));
        const int size = plan.blockSize();
        source.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, size));
        samples += size;
    }
}

// The file's bytes, written in either order.
class ByteWriter
{
public:
    explicit ByteWriter (bool littleEndianToUse) : littleEndian (littleEndianToUse) {}

    void tag (const char* type) { bytes.insert (bytes.end(), type, type + 4); }

    void number (uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes.push_back ((uint8_t) (value >> (8 * (littleEndian ? i : size - 1 - i))));
    }

    void append (const uint8_t* data, size_t size) { bytes.insert (bytes.end(), data, data + size); }

    // A chunk's type, its length and its data, with a pad byte after an odd length.
    void chunk (const char* type, const std::vector<uint8_t>& data)
    {
        tag (type);
        number (data.size(), 4);
        append (data.data(), data.size());
        if (data.size() % 2 != 0)
            bytes.push_back (0);
    }

    // The length of the chunk that starts at the given byte, from its length's end to here.
    void setLength (size_t chunkStart)
    {
        const auto length = bytes.size() - chunkStart - 8;
        for (int i = 0; i < 4; ++i)
            bytes[chunkStart + 4 + (size_t) i] = (uint8_t) (length >> (8 * (littleEndian ? i : 3 - i)));
    }

    std::vector<uint8_t> bytes;
    const bool littleEndian;
};

// A chunk's type as text, each byte that is not a printable character as \xNN.
juce::String printable (const char* type)
{
    juce::String text;
    for (int i = 0; i < 4; ++i)
    {
        const auto byte = (uint8_t) type[i];
        text << (byte >= 0x20 && byte < 0x7f ? juce::String::charToString ((juce::juce_wchar) byte)
                                             : "\\x" + juce::String::toHexString ((int) byte).paddedLeft ('0', 2));
    }
    return text;
}

// Reads an input's bytes in turn; zero past their end.
struct ByteSource
{
    const uint8_t* data;
    size_t size, at = 0;

    uint8_t next() { return at < size ? data[at++] : 0; }
};

// A WAV or AIFF file (AIFF-C too) built from an input's bytes, with a header
// written here: a file any reader must read whole, though it may hold other
// chunks, before, between and after its format and sound chunks, that no
// reader needs: of any type but those, of any length, zero and odd ones (with
// their pad byte) included. Its length and samples are known.
// The input: how its samples are stored (and whether ID3v2 tags come first);
// its channels; its rate; its lengths (as written, or left as a writer to a
// pipe or one that stopped leaves them: ffmpeg's, sox's, a recorder's; an AIFF
// file's claimed count of frames may also be more or fewer than it holds); the
// offset of its sound in its sound chunk; two bytes that place a failing read
// in it; the count of other chunks, with four bytes for each (its type, which
// a byte may change; its length; where it lies; a byte of its type or a longer
// length); then the samples' bytes, a part of a frame at their end left out.
// A file whose lengths state none holds nothing after its sound.
class BuiltSound
{
public:
    // The bytes of the recipe before the samples' bytes.
    static size_t recipeSize (const uint8_t* data, size_t size)
    {
        constexpr size_t fixed = 7, perChunk = 4; // the bytes before the count of chunks, and each chunk's
        return juce::jmin (size, fixed + 1 + (size > fixed ? data[fixed] % 8 : 0) * perChunk);
    }

    BuiltSound (const uint8_t* data, size_t size)
    {
        ByteSource in { data, size };
        const int layout = in.next();
        const int container = layout % 4;      // WAV, extensible WAV, AIFF, AIFF-C
        const int sampleType = layout / 4 % 5; // integers of 8, 16, 24, 32 bits, floats
        const bool wav = container < 2, aifc = container == 3 || (container == 2 && sampleType == 4);
        const int tags = layout / 80;          // none, one, one with a footer, two
        floating = sampleType == 4;
        bits = floating ? (layout / 20 % 2 != 0 ? 64 : 32) : 8 * (sampleType + 1);
        littleEndian = wav || (aifc && ! floating && layout / 20 % 2 != 0);
        unsignedBytes = wav && bits == 8;
        formatName = wav ? juce::WavAudioFormat().getFormatName() : juce::AiffAudioFormat().getFormatName();

        channels = 1 + in.next() % 8;
        static constexpr int rates[] = { 44100, 48000, 8000, 11025, 16000, 22050, 32000,
                                         88200, 96000, 176400, 192000, 1000, 768000, 12345 };
        rate = rates[in.next() % std::size (rates)];
        // The lengths: as written, left by a writer (claim % 4 == 1, and for a
        // WAV file 2: see below), or an AIFF file's count more or fewer.
        const int claim = in.next(), offsetByte = in.next();
        const int offset = offsetByte % 3 == 0 ? 0 : offsetByte;
        const int leftBy = claim % 4 == 1 || (wav && claim % 4 == 2) ? claim / 4 % (wav ? 2 : 3) : -1;
        statesNoLength = leftBy >= 0;
        failingFraction = in.next() << 8;
        failingFraction |= in.next();

        struct Chunk
        {
            char type[5] = {};
            std::vector<uint8_t> data;
            int place = 0; // before the format chunk, between it and the sound chunk, after that
        };
        std::vector<Chunk> chunks ((size_t) (in.next() % 8));
        for (auto& chunk : chunks)
        {
            static constexpr const char* types[] = { "LIST", "JUNK", "cue ", "PAD ", "fact", "bext", "smpl", "inst",
                                                     "acid", "iXML", "axml", "id3 ", "MARK", "INST", "COMT", "NAME",
                                                     "AUTH", "ANNO", "APPL", "(c) ", "CHAN", "basc", "cate", "ID3 " };
            const int type = in.next(), length = in.next(), place = in.next(), extra = in.next();
            std::memcpy (chunk.type, types[(type & 0x7f) % std::size (types)], 4);
            if ((type & 0x80) != 0)
                chunk.type[extra % 4] = (char) extra;
            for (const char* own : { "fmt ", "data", "ds64", "COMM", "SSND", "FVER" })
                if (std::memcmp (chunk.type, own, 4) == 0)
                    std::memcpy (chunk.type, "JUNK", 4);

            // Zero a quarter of the time, odd half the rest; now and then past a buffer of the walk.
            size_t bytes = length % 4 == 0 ? 0 : (size_t) length;
            if ((type & 0x80) == 0 && extra >= 0xf8)
                bytes = (size_t) length * 512 + (size_t) (extra & 1);
            static constexpr char text[] = "Text of a chunk that no reader needs. ";
            for (size_t i = 0; i < bytes; ++i)
                chunk.data.push_back ((uint8_t) text[i % (sizeof (text) - 1)]);
            chunk.place = place % 3;
            if (statesNoLength && chunk.place == 2)
                chunk.place = 1;
        }

        const auto* body = data + in.at;
        const auto bodySize = size - juce::jmin (size, in.at);
        const int frameBytes = channels * bits / 8;
        const auto held = (juce::int64) (bodySize / (size_t) frameBytes);
        frames = held;

        ByteWriter out (wav);
        const auto putChunks = [&] (int place)
        {
            for (const auto& chunk : chunks)
                if (chunk.place == place)
                    out.chunk (chunk.type, chunk.data);
        };
        const auto putSound = [&]
        {
            soundStart = out.bytes.size();
            out.append (body, bodySize);
            soundEnd = (juce::int64) out.bytes.size();
        };

        juce::String chunkNames;
        for (const auto& chunk : chunks)
            chunkNames << " '" << printable (chunk.type) << "' of " << (int) chunk.data.size() << " bytes "
                       << (chunk.place == 0 ? "before the format" : chunk.place == 1 ? "before the sound" : "after the sound")
                       << ",";

        if (wav)
        {
            const bool extensible = container == 1;
            out.tag ("RIFF");
            out.number (0, 4);
            out.tag ("WAVE");
            putChunks (0);

            ByteWriter format (true);
            format.number (extensible ? 0xfffe : floating ? 3 : 1, 2);
            format.number ((uint64_t) channels, 2);
            format.number ((uint64_t) rate, 4);
            format.number ((uint64_t) rate * (uint64_t) frameBytes, 4);
            format.number ((uint64_t) frameBytes, 2);
            format.number ((uint64_t) bits, 2);
            if (extensible)
            {
                static constexpr uint8_t guidEnd[] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
                format.number (22, 2);
                format.number ((uint64_t) bits, 2); // valid bits
                format.number (0, 4);               // no speaker positions
                format.number (floating ? 3 : 1, 4);
                format.append (guidEnd, sizeof (guidEnd));
            }
            else if (floating)
            {
                format.number (0, 2);
            }
            out.chunk ("fmt ", format.bytes);
            putChunks (1);

            out.tag ("data");
            out.number (bodySize, 4);
            putSound();
            if (bodySize % 2 != 0 && ! statesNoLength)
                out.bytes.push_back (0);
            putChunks (2);
            out.setLength (0);
            description << (extensible ? "extensible WAV" : "WAV");

            // ffmpeg's lengths, sox's, or those of a recorder that stopped: its
            // first header's, the RIFF length 0 or the header's alone, data 0.
            const auto dataLength = (size_t) soundStart - 4;
            const auto setNumber = [&out] (size_t at, uint64_t value)
            {
                for (int i = 0; i < 4; ++i)
                    out.bytes[at + (size_t) i] = (uint8_t) (value >> (8 * i));
            };
            if (claim % 4 == 1 && leftBy == 0)
            {
                setNumber (4, 0xffffffff);
                setNumber (dataLength, 0xffffffff);
                description << ", its lengths ffmpeg's to a pipe";
            }
            else if (claim % 4 == 1)
            {
                const auto length = 0x7ffff000u / (uint32_t) frameBytes * (uint32_t) frameBytes;
                setNumber (dataLength, length);
                setNumber (4, soundStart + length + (length & 1) - 8);
                description << ", its lengths sox's to a pipe";
            }
            else if (statesNoLength)
            {
                setNumber (dataLength, 0);
                setNumber (4, leftBy == 0 ? 0 : soundStart - 8);
                description << ", its lengths those of a recorder that stopped";
            }
        }
        else
        {
            // The claim: what the sound chunk holds, more, or fewer; ffmpeg's
            // none, a writer's that stopped, or sox's to a pipe.
            auto claimed = held;
            if (claim % 4 == 2)
                claimed = held + 1 + claim / 4 * 97;
            else if (claim % 4 == 3)
                claimed = juce::jmax<juce::int64> (0, held - 1 - claim / 4);
            else if (statesNoLength)
                claimed = leftBy < 2 ? 0 : 0x7f000000 / frameBytes;
            frames = statesNoLength ? held : juce::jmin (claimed, held);
            claimsMore = ! statesNoLength && claimed > held;

            out.tag ("FORM");
            out.number (0, 4);
            out.tag (aifc ? "AIFC" : "AIFF");
            if (aifc)
            {
                ByteWriter version (false);
                version.number (0xa2805140, 4);
                out.chunk ("FVER", version.bytes);
            }
            putChunks (0);

            ByteWriter common (false);
            common.number ((uint64_t) channels, 2);
            common.number ((uint64_t) claimed, 4);
            common.number ((uint64_t) bits, 2);
            // The rate as an 80-bit float: its exponent, then its mantissa from its top bit.
            const int exponent = juce::findHighestSetBit ((juce::uint32) rate);
            common.number ((uint64_t) (16383 + exponent), 2);
            common.number ((uint64_t) rate << (63 - exponent), 8);
            const char* compression = nullptr;
            if (aifc)
            {
                const bool alternative = layout / 40 % 2 != 0;
                compression = floating ? (bits == 64 ? (alternative ? "FL64" : "fl64") : (alternative ? "FL32" : "fl32"))
                                       : littleEndian ? "sowt" : alternative ? "twos" : "NONE";
                const juce::String name = floating ? juce::String (bits) + "-bit floating point"
                                                   : littleEndian ? "" : "not compressed";
                common.tag (compression);
                common.bytes.push_back ((uint8_t) name.length());
                common.append (reinterpret_cast<const uint8_t*> (name.toRawUTF8()), (size_t) name.length());
                if (name.length() % 2 == 0)
                    common.bytes.push_back (0);
            }
            out.chunk ("COMM", common.bytes);
            putChunks (1);

            const auto soundChunk = out.bytes.size();
            out.tag ("SSND");
            out.number (0, 4);
            out.number ((uint64_t) offset, 4);
            out.number (0, 4); // block size
            out.bytes.insert (out.bytes.end(), (size_t) offset, 0x55);
            putSound();
            out.setLength (soundChunk);
            if (out.bytes.size() % 2 != 0 && ! statesNoLength)
                out.bytes.push_back (0);
            putChunks (2);
            out.setLength (0);

            const auto setNumber = [&out] (size_t at, uint64_t value)
            {
                for (int i = 0; i < 4; ++i)
                    out.bytes[at + (size_t) i] = (uint8_t) (value >> (8 * (3 - i)));
            };
            if (statesNoLength && leftBy == 0)
            {
                setNumber (4, 0);
                setNumber (soundChunk + 4, 0);
            }
            else if (statesNoLength && leftBy == 1)
            {
                setNumber (4, soundStart - 8);
                setNumber (soundChunk + 4, 8 + (uint64_t) offset);
            }
            else if (statesNoLength)
            {
                const auto length = 8 + (uint64_t) offset + (uint64_t) claimed * (uint64_t) frameBytes;
                setNumber (soundChunk + 4, length);
                setNumber (4, soundChunk + 8 + length - 8);
            }
            description << (aifc ? "AIFF-C" : "AIFF");
            if (compression != nullptr)
                description << " '" << compression << "'";
            description << ", " << (juce::int64) claimed << " frames claimed, the sound at offset " << offset;
            if (statesNoLength)
                description << (leftBy == 0 ? ", its lengths ffmpeg's to a pipe"
                                : leftBy == 1 ? ", its lengths those of a writer that stopped" : ", its lengths sox's to a pipe");
        }

        // ID3v2 tags of some padding before it: versions 3 and 4, a footer or none.
        std::vector<uint8_t> tagBytes;
        for (int tag = 0; tag < (tags == 3 ? 2 : tags); ++tag)
        {
            const bool footer = tags == 2;
            const auto size = (uint32_t) (10 + layout % 16);
            const auto header = [&] (const char* name)
            {
                tagBytes.insert (tagBytes.end(), name, name + 3);
                tagBytes.push_back ((uint8_t) (3 + tag % 2 + (footer ? 1 : 0)));
                tagBytes.push_back (0);
                tagBytes.push_back (footer ? 0x10 : 0);
                for (int shift = 21; shift >= 0; shift -= 7)
                    tagBytes.push_back ((uint8_t) ((size >> shift) & 0x7f));
            };
            header ("ID3");
            tagBytes.insert (tagBytes.end(), size, 0);
            if (footer)
                header ("3DI");
        }
        out.bytes.insert (out.bytes.begin(), tagBytes.begin(), tagBytes.end());
        soundStart += tagBytes.size();
        soundEnd += (juce::int64) tagBytes.size();
        if (tags > 0)
            description << ", behind " << (tags == 3 ? "two ID3v2 tags" : tags == 2 ? "an ID3v2 tag with a footer" : "an ID3v2 tag");
        bytes = std::move (out.bytes);

        description << ", " << channels << (channels == 1 ? " channel of " : " channels of ") << bits << "-bit "
                    << (floating ? "floats" : "integers") << " at " << rate << " Hz, " << frames << " frames, "
                    << (int) bytes.size() << " bytes; chunks:"
                    << chunkNames.dropLastCharacters (chunkNames.isEmpty() ? 0 : 1) << (chunks.empty() ? " none" : "");
    }

    // The sample as the framework gives it: an integer over 2^(bits - 1), a
    // float as it is stored, a double as the float it rounds to.
    float sample (int channel, juce::int64 frame) const
    {
        const int size = bits / 8;
        const auto* at = bytes.data() + soundStart + (size_t) ((frame * channels + channel) * size);
        uint64_t raw = 0;
        for (int i = 0; i < size; ++i)
            raw |= (uint64_t) at[littleEndian ? i : size - 1 - i] << (8 * i);
        if (floating && bits == 64)
        {
            double value;
            std::memcpy (&value, &raw, sizeof (value));
            return (float) value;
        }
        if (floating)
        {
            const auto raw32 = (uint32_t) raw;
            float value;
            std::memcpy (&value, &raw32, sizeof (value));
            return value;
        }
        const auto full = (juce::int64) 1 << bits, half = full / 2;
        const auto value = unsignedBytes ? (juce::int64) raw - half : (juce::int64) raw - (raw >= (uint64_t) half ? full : 0);
        return (float) ((double) value / (double) half);
    }

    // Where a failing read starts: any byte of the file before its sound's end.
    juce::int64 failingByte() const { return soundEnd * failingFraction / 65536; }

    std::vector<uint8_t> bytes;
    juce::String formatName, description;
    int channels = 1, rate = 44100;
    juce::int64 frames = 0; // the whole frames it holds, or an AIFF file's claim when that is fewer
    bool claimsMore = false; // an AIFF file's claim is more than it holds
    bool statesNoLength = false; // its lengths are a writer's that could not go back to write them

private:
    int bits = 8;
    bool floating = false, littleEndian = true, unsignedBytes = false;
    size_t soundStart = 0;     // the first frame's first byte
    juce::int64 soundEnd = 0;  // past the sound's last byte
    juce::int64 failingFraction = 0; // of 65536
};

// FLAC's frame header checksum: CRC-8 with the polynomial 0x07, from 0.
uint8_t flacHeaderChecksum (const uint8_t* data, size_t size)
{
    uint8_t crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (uint8_t) ((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

// Each whole page: "OggS", 22 bytes, its checksum, its count of segments and
// their lengths, then its data.
void setOggChecksums (uint8_t* data, size_t size)
{
    constexpr size_t headerSize = 27;
    for (size_t at = 0; at + headerSize <= size;)
    {
        auto* page = data + at;
        if (std::memcmp (page, "OggS", 4) != 0 || at + headerSize + page[26] > size)
        {
            ++at;
            continue;
        }
        size_t end = at + headerSize + page[26];
        for (int i = 0; i < page[26]; ++i)
            end += page[headerSize + (size_t) i];
        if (end > size)
        {
            ++at;
            continue;
        }
        std::memset (page + 22, 0, 4);
        const auto crc = CheckedSoundReader::oggPageChecksum (page, end - at);
        for (int i = 0; i < 4; ++i)
            page[22 + i] = (uint8_t) (crc >> (8 * i));
        at = end;
    }
}

// Each frame header: its sync code, block size and rate codes, channels and
// sample size, its number in UTF-8, the block size and rate its codes say
// follow, then its checksum.
void setFlacHeaderChecksums (uint8_t* data, size_t size)
{
    for (size_t at = 0; at + 5 < size; ++at)
    {
        if (data[at] != 0xff || (data[at + 1] & 0xfe) != 0xf8)
            continue;

        int leadingOnes = 0;
        while (leadingOnes < 8 && (data[at + 4] & (0x80 >> leadingOnes)) != 0)
            ++leadingOnes;
        if (leadingOnes == 1 || leadingOnes == 8)
            continue; // no UTF-8 lead byte
        const int numberBytes = leadingOnes == 0 ? 1 : leadingOnes;

        const int blockSizeCode = data[at + 2] >> 4, rateCode = data[at + 2] & 15;
        size_t end = at + 4 + (size_t) numberBytes;
        end += blockSizeCode == 6 ? 1 : blockSizeCode == 7 ? 2 : 0;
        end += rateCode == 12 ? 1 : rateCode == 13 || rateCode == 14 ? 2 : 0;
        if (end < size)
            data[end] = flacHeaderChecksum (data + at, end - at);
    }
}

juce::String problemName (CheckedSoundReader::Problem problem)
{
    using Problem = CheckedSoundReader::Problem;
    switch (problem)
    {
        case Problem::none: return "none";
        case Problem::shorterThanItsHeader: return "shorter than its header";
        case Problem::undecodable: return "undecodable";
        case Problem::tooLong: return "too long";
        case Problem::stopped: return "stopped";
        case Problem::unreadableSampleSize: return "unreadable sample size";
        case Problem::readError: return "read error";
        case Problem::changesFormat: return "changes format";
    }
    return "?";
}

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }

// A sound read as the program reads one in a library: a RegularFileInputStream
// on its file, the reader of its format (createReaderOfItsFormat), read whole
// as the analysis reads it.
struct Read
{
    std::unique_ptr<juce::AudioFormatReader> reader; // null when none was made
    CheckedSoundReader::Contents contents;
    juce::AudioBuffer<float> samples;
};

Read readAsTheProgramDoes (SharedAudioFormatManager& formats, const juce::File& file)
{
    auto stream = RegularFileInputStream::open (file);
    if (stream == nullptr)
        fail ("cannot open " + file.getFullPathName());
    Read read;
    read.reader = makeReader (std::move (stream), [&formats] (std::unique_ptr<juce::InputStream> watched)
                              { return formats.createReaderOfItsFormat (std::move (watched)); });
    if (read.reader != nullptr)
        read.contents = CheckedSoundReader::readWhole (*read.reader, read.samples, sampleBudget / read.reader->numChannels);
    return read;
}

// What was read of a built sound is what it holds: its format, channels and
// rate, its frames, each sample as it was written, and no problem but that it
// is shorter than its header when it claims more.
void expectWhole (const Read& read, const BuiltSound& sound)
{
    const auto failWith = [&sound] (const juce::String& what) { fail (sound.description + ":\n  " + what); };
    if (read.reader == nullptr)
        failWith ("no reader was made");
    auto& reader = *read.reader;
    if (reader.getFormatName() != sound.formatName)
        failWith ("read as a " + reader.getFormatName());
    if ((int) reader.numChannels != sound.channels || reader.sampleRate != sound.rate)
        failWith ("read as " + juce::String (reader.numChannels) + " channels at " + juce::String (reader.sampleRate) + " Hz");
    const auto problem = sound.claimsMore ? CheckedSoundReader::Problem::shorterThanItsHeader : CheckedSoundReader::Problem::none;
    if (read.contents.problem != problem || read.contents.length != sound.frames)
        failWith ("read as " + juce::String (read.contents.length) + " frames, problem: " + problemName (read.contents.problem));
    for (int c = 0; c < sound.channels; ++c)
        for (juce::int64 i = 0; i < sound.frames; ++i)
        {
            const float got = read.samples.getSample (c, (int) i), held = sound.sample (c, i);
            if (! sameBits (got, held))
                failWith ("sample " + juce::String (i) + " of channel " + juce::String (c) + " read as "
                          + juce::String (got, 9) + ", holds " + juce::String (held, 9));
        }
}

// What the program read whole of an Ogg Vorbis or FLAC file, when it found it
// a sound, is what the codec's own library decodes of it straight through
// (IndependentDecode): its channels and rate, its length (a FLAC file's up to
// what its STREAMINFO states, when it states any), each sample, and that an
// Ogg chain changes format where the library meets a link of another (or,
// with no sample decoded from it, holds one).
void expectTheirOwnDecode (const Read& read, const uint8_t* data, size_t size)
{
    using Problem = CheckedSoundReader::Problem;
    if (read.reader == nullptr)
        return;
    const auto format = read.reader->getFormatName();
    const bool ogg = format == "Ogg-Vorbis file";
    if (! ogg && format != "FLAC file")
        return;
    const auto problem = read.contents.problem;
    if (problem != Problem::none && problem != Problem::shorterThanItsHeader && problem != Problem::changesFormat)
        return;

    const auto limit = sampleBudget / read.reader->numChannels;
    const auto theirs = ogg ? decodeOggVorbis (data, size, limit + 1) : decodeFlac (data, size, limit + 1);
    const auto failWith = [&] (const juce::String& what)
    { fail (format + " read as " + juce::String (read.contents.length) + " samples, problem: " + problemName (problem) + "; " + what); };
    if (! theirs.opened)
        failWith ("its library does not open it");
    if (theirs.failed)
        failWith ("its library's decoder failed on it after " + juce::String (theirs.length()) + " samples");
    if (theirs.channels != (int) read.reader->numChannels || theirs.rate != read.reader->sampleRate)
        failWith ("its library decodes " + juce::String (theirs.channels) + " channels at " + juce::String (theirs.rate) + " Hz");
    auto length = theirs.length();
    if (! ogg && theirs.statedLength >= 0)
        length = std::min (length, theirs.statedLength);
    for (int c = 0; c < theirs.channels; ++c)
        for (juce::int64 i = 0; i < std::min (length, read.contents.length); ++i)
        {
            const auto ours = read.samples.getSample (c, (int) i), its = theirs.samples[(size_t) c][(size_t) i];
            if (! sameBits (ours, its))
                failWith ("sample " + juce::String (i) + " of channel " + juce::String (c) + " read as " + juce::String (ours, 9)
                          + ", its library decodes " + juce::String (its, 9));
        }
    if (read.contents.length != length)
        failWith ("its library decodes " + juce::String (length) + (theirs.changesFormat ? ", up to a link of another format" : ""));
    // A link of another format ends the sound where the library meets it;
    // the program may know of one that no sample of the library's came from.
    if (ogg && theirs.changesFormat && problem != Problem::changesFormat)
        failWith ("its library met a link of another format");
    if (ogg && problem == Problem::changesFormat && ! theirs.holdsAnotherFormat)
        failWith ("its library finds no link of another format");
    if (! ogg && (problem == Problem::shorterThanItsHeader) != (theirs.statedLength > theirs.length()))
        failWith ("its library decodes " + juce::String (theirs.length()) + " of the " + juce::String (theirs.statedLength) + " samples its STREAMINFO states");
}

// What was read under failing reads, that met none, is what was read without them.
void expectSame (const Read& read, const Read& before)
{
    if ((read.reader == nullptr) != (before.reader == nullptr))
        fail (read.reader == nullptr ? "no reader made, where one was without the failing reads"
                                     : "a reader made, where none was without the failing reads");
    if (read.reader == nullptr)
        return;
    if (read.contents.length != before.contents.length || read.contents.problem != before.contents.problem)
        fail ("read as " + juce::String (read.contents.length) + " samples, problem: " + problemName (read.contents.problem)
              + "; without the failing reads " + juce::String (before.contents.length) + ", problem: "
              + problemName (before.contents.problem));
    for (int c = 0; c < before.samples.getNumChannels(); ++c)
        for (int i = 0; i < (int) before.contents.length; ++i)
            if (! sameBits (read.samples.getSample (c, i), before.samples.getSample (c, i)))
                fail ("sample " + juce::String (i) + " of channel " + juce::String (c)
                      + " differs from what was read without the failing reads");
}

// Reads of the file fail from the given byte on while this lives (with EIO,
// as over a bad block); metOne tells whether any did.
class ReadsFailingFrom
{
public:
    ReadsFailingFrom (const juce::File& file, juce::int64 fromByte)
        : failing (file.getFullPathName().toRawUTF8(), (long long) fromByte), before (systemcallfaults::failedReads)
    {
    }

    bool metOne() const { return systemcallfaults::failedReads != before; }

private:
    const systemcallfaults::FailingReads failing;
    const long long before;
};

// The program's read of the file, with reads failing from the byte: a reader
// that met the failing read reports it (readError, or no reader at all);
// one that never reached it reads what expect says. The preview then plays it.
template <typename Expect>
void readWithFailingReads (SharedAudioFormatManager& formats, const juce::File& file, juce::int64 from, Plan& plan,
                           Expect&& expect)
{
    const ReadsFailingFrom failing (file, from);
    const auto read = readAsTheProgramDoes (formats, file);
    const bool told = read.reader == nullptr || read.contents.problem == CheckedSoundReader::Problem::readError;
    if (failing.metOne() && ! told)
        fail ("the " + read.reader->getFormatName() + " reader met reads failing from byte " + juce::String (from)
              + " and read " + juce::String (read.contents.length) + " samples, problem: "
              + problemName (read.contents.problem) + ", not a read error");
    if (! failing.metOne())
    {
        if (read.contents.problem == CheckedSoundReader::Problem::readError)
            fail ("a read error, where no read failed");
        expect (read);
    }
    if (read.reader != nullptr)
        preview (*read.reader, plan);
}

// The silence trimmer, with reads of the recording failing from the byte: one
// that met a failing read finds it unreadable and leaves it as it was.
void trimWithFailingReads (SharedAudioFormatManager& formats, const juce::File& file, juce::int64 from,
                           const uint8_t* data, size_t size)
{
    SilenceTrimmer::Outcome outcome;
    bool met;
    {
        const ReadsFailingFrom failing (file, from);
        outcome = SilenceTrimmer::trimRecording (file, formats);
        met = failing.metOne();
    }
    if (! met)
        return;
    juce::MemoryBlock after;
    if (outcome != SilenceTrimmer::Outcome::unreadable)
        fail ("the silence trimmer met reads failing from byte " + juce::String (from)
              + " and did not find the recording unreadable");
    if (! file.loadFileAsData (after) || after.getSize() != size
        || (size > 0 && std::memcmp (after.getData(), data, size) != 0))
        fail ("the silence trimmer met reads failing from byte " + juce::String (from) + " and changed the recording");
}

SharedAudioFormatManager& formatsToRead()
{
    static SharedAudioFormatManager formats;
    return formats;
}

const InputFolder& inputFolder()
{
    static const InputFolder folder;
    return folder;
}

// A built sound, read as the program reads it, whole, and then previewed;
// last the trimmer takes it. Or so with reads of its file failing from a
// byte in it.
void readBuilt (const BuiltSound& sound, bool failingReads, Plan& plan)
{
    auto& formats = formatsToRead();
    const auto file = inputFolder().write (sound.bytes.data(), sound.bytes.size());
    if (failingReads)
    {
        readWithFailingReads (formats, file, sound.failingByte(), plan,
                              [&sound] (const Read& read) { expectWhole (read, sound); });
        trimWithFailingReads (formats, file, sound.failingByte(), sound.bytes.data(), sound.bytes.size());
        return;
    }

    const auto read = readAsTheProgramDoes (formats, file);
    expectWhole (read, sound);
    preview (*read.reader, plan);
    SilenceTrimmer::trimRecording (file, formats);
}

// Any bytes: read from memory by every format, then from a file as the program
// reads a sound, and last by the trimmer. In a quarter of the runs the file is
// read again, and trimmed, with its reads failing from a byte in it.
void readAsTheyAre (const uint8_t* data, size_t size, Plan& plan)
{
    auto& formats = formatsToRead();
    const bool failingReads = plan.next() % 4 == 0;
    const auto failingByte = plan.upTo ((juce::int64) size);

    const auto analyseAndPreview = [&plan] (juce::AudioFormatReader* reader)
    {
        if (reader == nullptr)
            return;
        {
            juce::AudioBuffer<float> buffer;
            CheckedSoundReader::readWhole (*reader, buffer, sampleBudget / reader->numChannels);
        }
        preview (*reader, plan);
    };
    analyseAndPreview (makeReader (std::make_unique<juce::MemoryInputStream> (data, size, false),
                                   [&formats] (std::unique_ptr<juce::InputStream> stream)
                                   { return formats.juce::AudioFormatManager::createReaderFor (std::move (stream)); })
                           .get());

    const auto file = inputFolder().write (data, size);
    const auto read = readAsTheProgramDoes (formats, file);
    expectTheirOwnDecode (read, data, size);
    if (read.reader != nullptr)
        preview (*read.reader, plan);
    if (! failingReads)
    {
        SilenceTrimmer::trimRecording (file, formats);
        return;
    }
    readWithFailingReads (formats, file, failingByte, plan, [&read] (const Read& again) { expectSame (again, read); });
    trimWithFailingReads (formats, file, failingByte, data, size);
}

// libFuzzer's change of the bytes from one offset to another alone: those
// before stay, those after follow the changed part, unchanged, as far as they fit.
size_t mutatePart (uint8_t* data, size_t size, size_t maxSize, size_t from, size_t to)
{
    to = juce::jmin (to, size);
    if (to <= from)
        return LLVMFuzzerMutate (data, size, maxSize);
    std::vector<uint8_t> changed (data + from, data + to);
    changed.resize (juce::jmin (2 * (to - from), maxSize - from));
    changed.resize (LLVMFuzzerMutate (changed.data(), to - from, changed.size()));
    const auto rest = juce::jmin (size - to, maxSize - from - changed.size());
    std::memmove (data + from + changed.size(), data + to, rest);
    std::memcpy (data + from, changed.data(), changed.size());
    return from + changed.size() + rest;
}
} // namespace

extern "C" size_t LLVMFuzzerCustomMutator (uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    constexpr size_t head = 1024;
    const bool built = size > 0 && data[0] <= 1;
    if (built && (seed >> 2) % 2 == 0)
        size = mutatePart (data, size, maxSize, 1, 1 + BuiltSound::recipeSize (data + 1, size - 1));
    else if (size > head && (seed >> 2) % 2 == 0)
        size = mutatePart (data, size, maxSize, 0, head);
    else
        size = LLVMFuzzerMutate (data, size, maxSize);
    if (! built && seed % 4 != 0) // else a checksum that fails is met too
    {
        setOggChecksums (data, size);
        setFlacHeaderChecksums (data, size);
    }
    return size;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    Plan plan (data, size);
    if (size > 0 && data[0] <= 1)
        readBuilt (BuiltSound (data + 1, size - 1), data[0] == 1, plan);
    else
        readAsTheyAre (data, size, plan);
    return 0;
}
