#include "common/SoundFileBytes.h"

#include "base/CheckedSoundReader.h"
#include "base/SharedAudioFormatManager.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The bytes of a sound file as a stream that counts what is read of it. Past
// a budget of a few times its size in bytes and of one call a byte, it reads
// nothing more and is exhausted: a reader that loops, or reads the file over
// and over, soon stops, and overspent tells it.
class MeteredStream : public juce::InputStream
{
public:
    explicit MeteredStream (const juce::MemoryBlock& data)
        : source (data, true),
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
            return 0;
        ++calls;
        const int got = source.read (destination, numBytes);
        bytesRead += juce::jmax (0, got);
        return got;
    }

    bool overspent() const { return calls > callBudget || bytesRead > byteBudget; }

private:
    juce::MemoryInputStream source;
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

