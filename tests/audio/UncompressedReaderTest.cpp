#include "common/SoundFileBytes.h"

#include "base/CheckedSoundReader.h"
#include "base/SharedAudioFormatManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

// The WAV and AIFF readers, as the program makes them: what a header gives is
// checked before it is used, a file costs in proportion to its bytes, and no
// read that succeeds leaves a sample unwritten.
namespace
{
namespace bytes = SoundFileBytes;

juce::MemoryBlock zeros (size_t size)
{
    return juce::MemoryBlock (size, true);
}

juce::MemoryBlock repeated (const juce::MemoryBlock& part, int times)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < times; ++i)
        out << part;
    return out.getMemoryBlock();
}

juce::MemoryBlock bigEndianShort (juce::uint16 value)
{
    juce::MemoryOutputStream out;
    out.writeShortBigEndian ((short) value);
    return out.getMemoryBlock();
}

juce::MemoryBlock text (const juce::String& string)
{
    return juce::MemoryBlock (string.toRawUTF8(), string.getNumBytesAsUTF8());
}

// An element nested levels deep in the given root.
juce::MemoryBlock nestedXml (const char* root, int levels)
{
    return text (juce::String ("<") + root + ">" + juce::String::repeatedString ("<a>", levels)
                 + juce::String::repeatedString ("</a>", levels) + "</" + root + ">");
}

// The bytes of a sound file as a stream that counts what is read of it. Past
// a budget of a few times its size in bytes and of one call a byte, it reads
// nothing more and is exhausted: a reader that loops, or reads the file over
// and over, soon stops, and overspent tells it. One made to throw there also
// ends a loop that reads no bytes at all; its reader must be made by the
// format itself, not the format manager (which would delete the stream again).
class MeteredStream : public juce::InputStream
{
public:
    explicit MeteredStream (const juce::MemoryBlock& data, bool throwsWhenSpent = false)
        : source (data, true), throws (throwsWhenSpent),
          callBudget (64 + (juce::int64) data.getSize()), byteBudget (65536 + 4 * (juce::int64) data.getSize())
    {
    }

    juce::int64 getTotalLength() override { return source.getTotalLength(); }
    bool isExhausted() override { return overspent() || source.isExhausted(); }
    juce::int64 getPosition() override { return source.getPosition(); }
    bool setPosition (juce::int64 position) override { return source.setPosition (position); }

    int read (void* destination, int numBytes) override
    {
        if (overspent())
        {
            if (throws)
                throw std::length_error ("read on past the stream's budget");
            return 0;
        }
        ++calls;
        const int got = source.read (destination, numBytes);
        bytesRead += juce::jmax (0, got);
        return got;
    }

    bool overspent() const { return calls > callBudget || bytesRead > byteBudget; }
    juce::int64 getReads() const { return calls; }
    juce::int64 getBytesRead() const { return bytesRead; }

private:
    juce::MemoryInputStream source;
    const bool throws;
    const juce::int64 callBudget, byteBudget;
    juce::int64 calls = 0, bytesRead = 0;
};

constexpr int canary = 0x7fc0dead; // a NaN as a float, an unlikely sample as an int

// Reads blocks of the reader's sound (at its start, inside it, across its end
// and past it) into channels filled with a canary: a read that returns true
// has written every sample of every channel. Returns how many reads did.
int expectEveryReadWritesAll (juce::AudioFormatReader& reader)
{
    const int channels = (int) reader.numChannels;
    const auto length = reader.lengthInSamples;
    const std::pair<juce::int64, int> blocks[] = { { 0, 1 }, { 1, 7 }, { 0, 5000 }, { length / 2, 3 },
                                                   { length - 3, 10 }, { length + 5, 4 } };
    int succeeded = 0;
    for (const auto& [start, count] : blocks)
    {
        std::vector<std::vector<int>> data ((size_t) channels, std::vector<int> ((size_t) count, canary));
        std::vector<int*> pointers;
        for (auto& channel : data)
            pointers.push_back (channel.data());
        if (! reader.read (pointers.data(), channels, start, count, false))
            continue;

        ++succeeded;
        int unwritten = 0;
        for (const auto& channel : data)
            unwritten += (int) std::count (channel.begin(), channel.end(), canary);
        EXPECT_EQ (unwritten, 0) << "a read of " << count << " samples from " << start;
    }
    return succeeded;
}

struct UncompressedReaderTest : ::testing::Test
{
    // A reader of the bytes as the program makes one, on a metered stream.
    std::unique_ptr<juce::AudioFormatReader> readerOf (const juce::MemoryBlock& data, MeteredStream*& stream)
    {
        auto metered = std::make_unique<MeteredStream> (data);
        stream = metered.get();
        return std::unique_ptr<juce::AudioFormatReader> (formats->createReaderFor (std::move (metered)));
    }

    juce::SharedResourcePointer<SharedAudioFormatManager> formats;
};

// A WAV of 16 frames of mono 16-bit silence, then the given chunks.
juce::MemoryBlock wavWith (const juce::MemoryBlock& after)
{
    return bytes::riffWave ({ bytes::fmtChunk ({}), bytes::riffChunk ("data", zeros (32)), after });
}

// An AIFF of 100 frames of mono 16-bit silence, then the given chunks.
juce::MemoryBlock aiffWith (const juce::MemoryBlock& after)
{
    return bytes::aiffForm ({ bytes::commChunk (1, 100, 16, 44100.0), bytes::ssndChunk (zeros (200)), after });
}
} // namespace

// Headers that crashed a reader, had it read outside what the file holds, or
// made it read the file over and over: each is refused, or read in proportion
// to its bytes as far as it holds a sound.
TEST_F (UncompressedReaderTest, BrokenHeadersAreRefusedOrReadInProportionToTheirBytes)
{
    struct Case
    {
        const char* fault;
        juce::MemoryBlock data;
        juce::int64 frames; // -1: refused
        CheckedSoundReader::Problem problem = CheckedSoundReader::Problem::none;
    };
    bytes::WavFormat rateMinusOne;
    rateMinusOne.rate = 0xffffffff;
    rateMinusOne.bytesPerSecond = 0x80000000;
    rateMinusOne.bits = 72;

    const Case cases[] = {
        { "a rate of -1 divided INT_MIN bytes a second by -1",
          bytes::riffWave ({ bytes::fmtChunk (rateMinusOne), bytes::riffChunk ("data", zeros (64)) }), -1 },
        { "an RF64 data length that no position can follow overflowed the chunk's end",
          bytes::rf64 (16, 16, 0x7fffffffffffffff), 16, CheckedSoundReader::Problem::shorterThanItsHeader },
        { "\"labl\" entries of 0xffffffff bytes each read the rest of the file, and stepped back",
          wavWith (bytes::riffChunk ("LIST", bytes::joined ({ juce::MemoryBlock ("adtl", 4),
                                                             repeated (bytes::riffChunk ("labl", {}, 0xffffffff), 131072) }))),
          16 },
        { "\"ltxt\" entries too short for their fields each read the rest of the file, and stepped back",
          wavWith (bytes::riffChunk ("LIST", bytes::joined ({ juce::MemoryBlock ("adtl", 4),
                                                             repeated (bytes::riffChunk ("ltxt", {}), 524288) }))),
          16 },
        { "\"cate\" chunks shorter than their 4 first bytes each read the rest of the file, and stepped back",
          aiffWith (repeated (bytes::aiffChunk ("cate", {}), 8192)), 100 },
        { "a \"cate\" tag that begins at the chunk's last byte was read past it",
          aiffWith (bytes::aiffChunk ("cate", bytes::joined ({ zeros (54), juce::MemoryBlock ("A", 1) }))), 100 },
        { "MARK chunks each ran 65,535 markers past their end",
          aiffWith (repeated (bytes::aiffChunk ("MARK", bigEndianShort (0xffff)), 40)), 100 },
        { "COMT chunks each ran 65,535 comments past their end",
          aiffWith (repeated (bytes::aiffChunk ("COMT", bigEndianShort (0xffff)), 10)), 100 },
        { "a MARK chunk that claims more than the file holds ran its 65,535 markers past the file's end",
          aiffWith (bytes::aiffChunk ("MARK", bytes::joined ({ bigEndianShort (0xffff), zeros (16) }), 0x10000000)), 100 },
        { "a COMT chunk that claims more than the file holds ran its 65,535 comments past the file's end",
          aiffWith (bytes::aiffChunk ("COMT", bytes::joined ({ bigEndianShort (0xffff), zeros (16) }), 0x10000000)), 100 },
        { "an iXML chunk nested 30,000 deep overflowed the stack",
          wavWith (bytes::riffChunk ("iXML", nestedXml ("BWFXML", 30000))), 16 },
        { "an axml chunk nested 30,000 deep overflowed the stack",
          wavWith (bytes::riffChunk ("axml", nestedXml ("ebucore:ebuCoreMain", 30000))), 16 },
        { "an iXML chunk whose DOCTYPE defines an entity by itself made the XML parser recurse without end",
          wavWith (bytes::riffChunk ("iXML", text ("<!DOCTYPE x [<!ENTITY e \"&xe;\">]><x>&e;</x>"))), 16 },
        { "an axml chunk whose DOCTYPE defines an entity by itself made the XML parser recurse without end",
          wavWith (bytes::riffChunk ("axml", text ("<!DOCTYPE x [<!ENTITY e \"&xe;\">]><x>&e;</x>"))), 16 },
        { "an iXML text cut inside a UTF-8 sequence was read past its end",
          bytes::riffWave ({ bytes::riffChunk ("iXML", juce::MemoryBlock ("<a>\xf4", 4)) }), -1 },
        { "an axml attribute cut inside a UTF-8 sequence was read past its end",
          bytes::riffWave ({ bytes::riffChunk ("axml", juce::MemoryBlock ("<a b=\"\xf4", 7)) }), -1 },
        { "a sound chunk's offset and block size, its offset's bytes and the next chunk were read as sound",
          bytes::aiffForm ({ bytes::commChunk (1, 1000, 8, 44100.0),
                             bytes::aiffChunk ("SSND", bytes::joined ({ bigEndianShort (0), bigEndianShort (40), zeros (4), zeros (40),
                                                                        juce::MemoryBlock (100, true) })),
                             bytes::aiffChunk ("ANNO", text ("a note that follows the sound")) }),
          100, CheckedSoundReader::Problem::shorterThanItsHeader },
        { "an AIFF with a format and no sound chunk was read from an offset never set",
          bytes::aiffForm ({ bytes::commChunk (1, 4000, 16, 44100.0), bytes::aiffChunk ("ANNO", text (juce::String::repeatedString ("a note ", 2340))) }),
          0 },
        { "an extensible format of 224 channels built a channel type out of its range",
          // The file ends after the format's tag and its count of channels.
          bytes::riffWave ({ bytes::riffChunk ("fmt ", juce::MemoryBlock ("\xfe\xff\xe0\x00", 4), 40) }), -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fault);
        MeteredStream* stream = nullptr;
        auto reader = readerOf (c.data, stream);
        if (c.frames < 0)
        {
            EXPECT_EQ (reader, nullptr);
            continue;
        }
        ASSERT_NE (reader, nullptr);

        juce::AudioBuffer<float> buffer;
        const auto contents = CheckedSoundReader::readWhole (*reader, buffer);
        EXPECT_EQ (contents.length, c.frames);
        EXPECT_EQ (contents.problem, c.problem);
        EXPECT_GT (expectEveryReadWritesAll (*reader), 0);
        EXPECT_FALSE (stream->overspent());
    }
}

namespace
{
// Samples of the given bytes each (the low ones of each value), little- or
// big-endian.
juce::MemoryBlock samples (int size, std::initializer_list<juce::uint32> values, bool bigEndian)
{
    juce::MemoryOutputStream out;
    for (auto value : values)
        for (int i = 0; i < size; ++i)
            out.writeByte ((char) (value >> (8 * (bigEndian ? size - 1 - i : i))));
    return out.getMemoryBlock();
}

juce::MemoryBlock wavOf (bytes::WavFormat format, const juce::MemoryBlock& data)
{
    format.bytesPerSecond = format.rate * format.blockAlign;
    return bytes::riffWave ({ bytes::fmtChunk (format), bytes::riffChunk ("data", data) });
}

juce::MemoryBlock aiffOf (juce::uint16 channels, juce::uint32 frames, juce::uint16 bits, const juce::MemoryBlock& data)
{
    return bytes::aiffForm ({ bytes::commChunk (channels, frames, bits, 44100.0), bytes::ssndChunk (data) });
}
} // namespace

// Samples of 9 to 31 bits are stored left-justified in containers of whole
// bytes, and read as those (of 16, 24 or 32 bits); 64-bit floats are read as
// the floats they round to. Any other size but 8, 16, 24 and 32 bits is
// reported as it stands and never read: each read fails, its destination
// cleared.
TEST_F (UncompressedReaderTest, SampleSizesAreReadAsTheirContainersOrNotAtAll)
{
    const std::initializer_list<juce::uint32> in16 = { 0x7ff0, 0x8000, 0x0010, 0xfff0 };
    const std::initializer_list<juce::uint32> in24 = { 0x7ffff0, 0x800000, 0x000010, 0xfffff0 };
    const std::vector<int> read16 = { 0x7ff00000, (int) 0x80000000, 0x00100000, (int) 0xfff00000 };
    const std::vector<int> read24 = { 0x7ffff000, (int) 0x80000000, 0x00001000, (int) 0xfffff000 };
    const std::initializer_list<juce::uint32> in32 = { 0x7ffff000, 0x80000000, 0x00001000, 0xfffff000 };
    const std::vector<int> read32 = read24;

    juce::MemoryOutputStream floatBytes;
    std::vector<int> floatBits;
    for (float f : { 0.5f, -0.25f, 1.0f, 0.0f })
    {
        floatBytes.writeFloat (f);
        int asInt;
        std::memcpy (&asInt, &f, sizeof asInt);
        floatBits.push_back (asInt); // what a reader of floats writes
    }
    const auto floats = floatBytes.getMemoryBlock();

    // Doubles, little- and big-endian, with the floats they round to (0.1 and 1e-300 do not stay).
    juce::MemoryOutputStream doublesLittle, doublesBig;
    std::vector<int> roundedBits;
    for (double d : { 0.5, -0.25, 0.1, 1e-300 })
    {
        juce::uint64 bits;
        std::memcpy (&bits, &d, sizeof bits);
        doublesLittle.writeInt64 ((juce::int64) bits);
        doublesBig.writeInt64BigEndian ((juce::int64) bits);
        const auto f = (float) d;
        int asInt;
        std::memcpy (&asInt, &f, sizeof asInt);
        roundedBits.push_back (asInt);
    }

    struct Case
    {
        const char* name;
        juce::MemoryBlock data;
        unsigned int bits;        // as reported
        std::vector<int> samples; // interleaved; none: not read
    };
    const Case cases[] = {
        { "WAV, 12 bits in 2 bytes", wavOf ({ 1, 1, 44100, 0, 2, 12 }, samples (2, in16, false)), 16, read16 },
        { "WAV, 20 bits in 3 bytes, stereo", wavOf ({ 1, 2, 44100, 0, 6, 20 }, samples (3, in24, false)), 24, read24 },
        { "WAV, 24 bits in 4 bytes", wavOf ({ 1, 1, 44100, 0, 4, 24 }, samples (4, in32, false)), 32, read32 },
        { "WAV, 32-bit floating point", wavOf ({ 3, 1, 44100, 0, 4, 32 }, floats), 32, floatBits },
        { "WAV, 12 bits packed two in 3 bytes", wavOf ({ 1, 2, 44100, 0, 3, 12 }, zeros (6)), 12, {} },
        { "WAV, 4 bits", wavOf ({ 1, 2, 44100, 0, 1, 4 }, zeros (4)), 4, {} },
        { "WAV, 64-bit floating point, stereo", wavOf ({ 3, 2, 44100, 0, 16, 64 }, doublesLittle.getMemoryBlock()), 64, roundedBits },
        { "WAV, 64-bit floating point whose block align says 4 bytes", wavOf ({ 3, 1, 44100, 0, 4, 64 }, doublesLittle.getMemoryBlock()),
          64, roundedBits },
        { "WAV, 64-bit integers", wavOf ({ 1, 1, 44100, 0, 8, 64 }, zeros (32)), 64, {} },
        { "AIFF, 12 bits", aiffOf (1, 4, 12, samples (2, in16, true)), 16, read16 },
        { "AIFF, 20 bits, stereo", aiffOf (2, 2, 20, samples (3, in24, true)), 24, read24 },
        { "AIFF-C, 64-bit floating point",
          bytes::aifcForm ({ bytes::aifcCommChunk (1, 4, 64, 44100.0, "fl64"), bytes::ssndChunk (doublesBig.getMemoryBlock()) }), 64,
          roundedBits },
        { "AIFF-C, 32-bit floating point whose COMM says 64 bits",
          bytes::aifcForm ({ bytes::aifcCommChunk (1, 4, 64, 44100.0, "fl32"),
                             bytes::ssndChunk (samples (4, { 0x3f000000, 0xbe800000, 0x3f800000, 0 }, true)) }),
          32, floatBits },
        { "AIFF, 32,767 bits", aiffOf (1, 4, 32767, zeros (4 * 4095)), 32767, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MeteredStream* stream = nullptr;
        auto reader = readerOf (c.data, stream);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->bitsPerSample, c.bits);
        const int channels = (int) reader->numChannels;

        std::vector<int> interleaved;
        {
            const int frames = (int) reader->lengthInSamples;
            std::vector<std::vector<int>> data ((size_t) channels, std::vector<int> ((size_t) frames, canary));
            std::vector<int*> pointers;
            for (auto& channel : data)
                pointers.push_back (channel.data());
            const bool read = reader->read (pointers.data(), channels, 0, frames, false);
            EXPECT_EQ (read, ! c.samples.empty());
            for (int i = 0; i < frames; ++i)
                for (const auto& channel : data)
                    interleaved.push_back (channel[(size_t) i]);
        }
        if (c.samples.empty())
            EXPECT_EQ (std::count (interleaved.begin(), interleaved.end(), 0), (long) interleaved.size());
        else
            EXPECT_EQ (interleaved, c.samples);

        juce::AudioBuffer<float> buffer;
        const auto contents = CheckedSoundReader::readWhole (*reader, buffer);
        EXPECT_EQ (contents.length, c.samples.empty() ? 0 : (juce::int64) c.samples.size() / channels);
        expectEveryReadWritesAll (*reader);
    }
}

// A frame larger than the reader's buffer read no frame, for ever; none is read.
// Each reader is made by its format directly, without the program's check of
// its channels.
TEST_F (UncompressedReaderTest, AFrameLargerThanTheReadersBufferIsNotRead)
{
    const struct
    {
        std::unique_ptr<juce::AudioFormat> format;
        juce::MemoryBlock data;
    } cases[] = {
        { std::make_unique<juce::WavAudioFormat>(),
          bytes::riffWave ({ bytes::fmtChunk ({ 3, 13057, 44100, 0, (juce::uint16) (4 * 13057), 32 }),
                             bytes::riffChunk ("data", zeros (4 * 13057), 0x7fffffff) }) },
        { std::make_unique<juce::AiffAudioFormat>(),
          bytes::aiffForm ({ bytes::commChunk (13057, 16, 32, 44100.0), bytes::aiffChunk ("SSND", zeros (8 + 4 * 13057), 0x7fffffff) }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.format->getFormatName());
        std::unique_ptr<juce::AudioFormatReader> reader (c.format->createReaderFor (new MeteredStream (c.data, true), true));
        ASSERT_NE (reader, nullptr);
        ASSERT_GT (reader->lengthInSamples, 0);

        std::vector<int> samples (16, canary);
        int* pointers[] = { samples.data() };
        bool read = true;
        EXPECT_NO_THROW (read = reader->read (pointers, 1, 0, 16, false));
        EXPECT_FALSE (read);
        EXPECT_EQ (std::count (samples.begin(), samples.end(), 0), 16);
    }
}

namespace
{
// A WAV of 16 frames of mono 16-bit silence whose data chunk follows the given chunks.
juce::MemoryBlock wavBefore (const juce::MemoryBlock& before)
{
    return bytes::riffWave ({ bytes::fmtChunk ({}), before, bytes::riffChunk ("data", zeros (32)) });
}

// An AIFF of 100 frames of mono 16-bit silence whose sound chunk follows the given chunks.
juce::MemoryBlock aiffBefore (const juce::MemoryBlock& before)
{
    return bytes::aiffForm ({ bytes::commChunk (1, 100, 16, 44100.0), before, bytes::ssndChunk (zeros (200)) });
}
} // namespace

// A reader parses only what the samples need: every other chunk, metadata of
// any kind and length included, is skipped by its length, and the header is
// walked through a buffer. A list of any length costs one seek, and a walk
// over many small chunks a read of the stream for each block of them, not
// one for each tag and length (a system call each on a file).
TEST_F (UncompressedReaderTest, MetadataIsSkippedAndHeadersAreReadInBlocks)
{
    constexpr int entries = 50000;
    juce::MemoryOutputStream cues, loops;
    cues.writeInt (entries);
    loops << zeros (28);
    loops.writeInt (entries);
    loops.writeInt (0);
    for (int i = 0; i < entries; ++i)
    {
        cues.writeInt (i), cues.writeInt (i), cues.write ("data", 4), cues.writeInt (0), cues.writeInt (0), cues.writeInt (i);
        for (int field = 0; field < 6; ++field)
            loops.writeInt (i);
    }
    juce::MemoryOutputStream markers, comments; // as many as an AIFF can count
    markers.writeShortBigEndian ((short) 0xffff);
    comments.writeShortBigEndian ((short) 0xffff);
    for (int i = 0; i < 0xffff; ++i)
    {
        markers.writeShortBigEndian ((short) i), markers.writeIntBigEndian (i), markers.write ("\x01" "a", 2);
        comments.writeIntBigEndian (i), comments.writeShortBigEndian ((short) i), comments.writeShortBigEndian (2), comments.write ("ab", 2);
    }
    const auto xml = text ("<BWFXML><ASWG><project>a project</project></ASWG>" + juce::String::repeatedString ("<a/>", 20000)
                           + "</BWFXML>");

    const struct
    {
        const char* kind;
        juce::MemoryBlock data;
        juce::int64 frames;
        bool listsSkipped; // true: their bodies are never read
    } cases[] = {
        { "WAV, 100,000 chunks of 2 bytes", wavBefore (repeated (bytes::riffChunk ("JUNK", zeros (2)), 100000)), 16, false },
        { "WAV, a list of 50,000 regions",
          wavBefore (bytes::riffChunk ("LIST", bytes::joined ({ juce::MemoryBlock ("adtl", 4),
                                                               repeated (bytes::riffChunk ("ltxt", zeros (20)), entries) }))),
          16, true },
        { "WAV, 50,000 cue points, 50,000 sample loops, XML and a broadcast extension",
          wavBefore (bytes::joined ({ bytes::riffChunk ("cue ", cues.getMemoryBlock()), bytes::riffChunk ("smpl", loops.getMemoryBlock()),
                                      bytes::riffChunk ("iXML", xml), bytes::riffChunk ("axml", xml),
                                      bytes::riffChunk ("bext", zeros (602)),
                                      bytes::riffChunk ("LIST", bytes::joined ({ juce::MemoryBlock ("INFO", 4),
                                                                                 bytes::riffChunk ("INAM", text ("a name")) })) })),
          16, true },
        { "WAV, chunks of no bytes (LIST, cue, PAD, JUNK) before the data: the walk ended at the first",
          wavBefore (bytes::joined ({ bytes::riffChunk ("LIST", {}), bytes::riffChunk ("cue ", {}), bytes::riffChunk ("PAD ", {}),
                                      bytes::riffChunk ("JUNK", {}) })),
          16, false },
        { "AIFF, 100,000 chunks of 2 bytes", aiffBefore (repeated (bytes::aiffChunk ("APPL", zeros (2)), 100000)), 100, false },
        { "AIFF, chunks of no bytes before the sound", aiffBefore (bytes::joined ({ bytes::aiffChunk ("ANNO", {}), bytes::aiffChunk ("APPL", {}) })),
          100, false },
        { "AIFF, 65,535 markers and 65,535 comments",
          aiffBefore (bytes::joined ({ bytes::aiffChunk ("MARK", markers.getMemoryBlock()),
                                       bytes::aiffChunk ("COMT", comments.getMemoryBlock()),
                                       bytes::aiffChunk ("ANNO", text ("a note")) })),
          100, true },
    };
    for (const auto& [kind, data, frames, listsSkipped] : cases)
    {
        SCOPED_TRACE (kind);
        MeteredStream* stream = nullptr;
        auto reader = readerOf (data, stream);
        ASSERT_NE (reader, nullptr);
        juce::AudioBuffer<float> buffer;
        const auto contents = CheckedSoundReader::readWhole (*reader, buffer);
        EXPECT_EQ (contents.length, frames);
        EXPECT_EQ (contents.problem, CheckedSoundReader::Problem::none);

        const auto size = (juce::int64) data.getSize();
        EXPECT_LE (stream->getReads(), 8 + 2 * size / 65536) << "of a file of " << size << " bytes";
        if (listsSkipped)
            EXPECT_LE (stream->getBytesRead(), 8 * 65536) << "of a file of " << size << " bytes";

        // The format's own reader keeps no metadata.
        const bool isWav = std::memcmp (data.getData(), "RIFF", 4) == 0;
        std::unique_ptr<juce::AudioFormat> format (isWav ? (juce::AudioFormat*) new juce::WavAudioFormat()
                                                         : (juce::AudioFormat*) new juce::AiffAudioFormat());
        std::unique_ptr<juce::AudioFormatReader> own (format->createReaderFor (new juce::MemoryInputStream (data, false), true));
        ASSERT_NE (own, nullptr);
        EXPECT_EQ (own->metadataValues.size(), 0);
    }
}

// Whole files, as the framework's writers make them with markers, labels,
// notes, regions and values kept in XML, read their samples as written, of
// every sample size it writes.
TEST_F (UncompressedReaderTest, WholeFilesReadAsWritten)
{
    const auto metadataOf = [] (std::initializer_list<std::pair<const char*, const char*>> pairs)
    {
        juce::StringPairArray metadata;
        for (const auto& [key, value] : pairs)
            metadata.set (key, value);
        return metadata;
    };
    const auto wavMetadata = metadataOf ({ { "NumCueLabels", "2" }, { "CueLabel0Identifier", "1" }, { "CueLabel0Text", "first" },
                                           { "CueLabel1Identifier", "2" }, { "CueLabel1Text", "ab" }, { "NumCueNotes", "1" },
                                           { "CueNote0Identifier", "1" }, { "CueNote0Text", "a note" }, { "NumCueRegions", "1" },
                                           { "CueRegion0Identifier", "2" }, { "CueRegion0SampleLength", "500" },
                                           { "CueRegion0Purpose", "7" }, { "CueRegion0Country", "1" },
                                           { "CueRegion0Language", "2" }, { "CueRegion0Dialect", "3" },
                                           { "CueRegion0CodePage", "4" }, { "CueRegion0Text", "region" },
                                           { juce::WavAudioFormat::aswgProject, "a project" },
                                           { juce::WavAudioFormat::ISRC, "GBAYE0601498" } });
    const auto aiffMetadata = metadataOf ({ { "NumCuePoints", "2" }, { "NumCueLabels", "2" }, { "Cue0Identifier", "1" },
                                            { "Cue0Offset", "10" }, { "CueLabel0Identifier", "1" }, { "CueLabel0Text", "first" },
                                            { "Cue1Identifier", "2" }, { "Cue1Offset", "20" }, { "CueLabel1Identifier", "2" },
                                            { "CueLabel1Text", "ab" }, { "NumCueNotes", "2" }, { "CueNote0TimeStamp", "5" },
                                            { "CueNote0Identifier", "1" }, { "CueNote0Text", "a note" },
                                            { "CueNote1TimeStamp", "6" }, { "CueNote1Identifier", "2" }, { "CueNote1Text", "odd" } });

    const struct
    {
        std::unique_ptr<juce::AudioFormat> format;
        juce::StringPairArray metadata;
    } kinds[] = { { std::make_unique<juce::WavAudioFormat>(), wavMetadata },
                  { std::make_unique<juce::AiffAudioFormat>(), aiffMetadata } };

    constexpr int channels = 2, frames = 1000;
    juce::Random random (7);
    for (const auto& [format, metadata] : kinds)
    {
        for (int bits : format->getPossibleBitDepths())
        {
            SCOPED_TRACE (format->getFormatName() + ", " + juce::String (bits) + " bits");
            std::vector<std::vector<int>> written (channels, std::vector<int> (frames));
            for (auto& channel : written)
                for (auto& sample : channel)
                    sample = (int) ((juce::uint32) random.nextInt() & (juce::uint32) (0xffffffffull << (32 - bits)));

            juce::MemoryBlock file;
            {
                std::unique_ptr<juce::AudioFormatWriter> writer (
                    format->createWriterFor (new juce::MemoryOutputStream (file, false), 44100.0, channels, bits, metadata, 0));
                ASSERT_NE (writer, nullptr);
                const int* pointers[] = { written[0].data(), written[1].data() };
                ASSERT_TRUE (writer->write (pointers, frames));
            }

            MeteredStream* stream = nullptr;
            auto reader = readerOf (file, stream);
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ (reader->bitsPerSample, (unsigned int) bits);
            EXPECT_EQ (reader->lengthInSamples, frames);
            std::vector<std::vector<int>> read (channels, std::vector<int> (frames, canary));
            int* pointers[] = { read[0].data(), read[1].data() };
            ASSERT_TRUE (reader->read (pointers, channels, 0, frames, false));
            EXPECT_EQ (read, written);
            EXPECT_FALSE (stream->overspent());
        }
    }
}
