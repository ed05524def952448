#include "base/CheckedSoundReader.h"
#include "base/SharedAudioFormatManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// The FLAC reader (the framework's, with cmake/juce/formats-flac.patch) on
// bytes that broke it, read as the program reads a sound: whole by the
// analysis, in blocks with seeks by the side bar's preview.
namespace
{
const juce::File foundSounds (SONDREL_FUZZ_SOUNDS);

// Every sample before a read: no 16-bit FLAC sample has these low bits set,
// and a decoder of floats gives it only by chance.
constexpr int canary = 0x5a5a5a5a;

struct Block
{
    juce::int64 start;
    int count;
};

// Blocks of varying size, in order and with seeks back and forth, as the
// preview reads them when the user moves about the sound.
const std::vector<Block> previewBlocks { { 0, 1024 },    { 1024, 1024 }, { 1536, 256 },  { 8192, 4096 },
                                         { 12288, 4096 }, { 5000, 700 },  { 1152, 3000 }, { 0, 512 } };

// The reader's samples of each block, per channel (the samples as the
// framework's readers give them: 32-bit integers, or floats' bits). A read
// that says it succeeded must have written every sample it was asked for.
std::vector<std::vector<std::vector<int>>> readBlocks (juce::AudioFormatReader& reader, const std::vector<Block>& blocks)
{
    const auto channels = (int) reader.numChannels;
    std::vector<std::vector<std::vector<int>>> read;
    for (const auto& block : blocks)
    {
        SCOPED_TRACE (juce::String (block.count) + " samples from " + juce::String (block.start));
        std::vector<std::vector<int>> samples ((size_t) channels, std::vector<int> ((size_t) block.count, canary));
        std::vector<int*> pointers;
        for (auto& channel : samples)
            pointers.push_back (channel.data());

        if (reader.read (pointers.data(), channels, block.start, block.count, false))
            for (const auto& channel : samples)
                EXPECT_EQ (std::count (channel.begin(), channel.end(), canary), 0);
        read.push_back (std::move (samples));
    }
    return read;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
    return bytes;
}

// A reader made as the program makes one (a checked reader around the
// format's own).
std::unique_ptr<juce::AudioFormatReader> readerFor (std::unique_ptr<juce::InputStream> stream)
{
    static SharedAudioFormatManager formats;
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (std::move (stream)));
}

std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::MemoryBlock& bytes)
{
    return readerFor (std::make_unique<juce::MemoryInputStream> (bytes, true));
}

// A noisy tone of 11025 samples (the noise keeps the encoder from making it
// small), in FLAC frames of 4096.
juce::MemoryBlock flacTone()
{
    juce::AudioBuffer<float> buffer (1, 11025);
    juce::Random noise (3);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, 0.5f * std::sin ((float) i * 0.0627f) + 0.1f * (noise.nextFloat() - 0.5f));

    juce::MemoryBlock bytes;
    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        flac.createWriterFor (new juce::MemoryOutputStream (bytes, false), 44100, 1, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    writer.reset();
    return bytes;
}

} // namespace

// Bytes that made a decoder read through pointers it never set (among the
// sound-file fuzz target's seeds), read whole
// and in the preview's blocks. Every format is tried on them, whatever their
// name; the FLAC reader refuses a stream whose frames have other channels
// than its STREAMINFO names.
TEST (CompressedReaderTest, BytesThatBrokeADecoderAreReadWithinItsBuffers)
{
    struct Case
    {
        const char* file;
        const char* fault;
        const char* readAs; // the format that reads it; null: refused or read by no FLAC reader
    };
    const Case cases[] = {
        { "flac-fewer-channels-than-streaminfo",
          "STREAMINFO names 8 channels, the frames 2: a seek into a frame read the other 6 through pointers never set",
          nullptr },
        { "flac-frame-with-fewer-channels", "a frame of 1 channel in a stereo stream left the other channel unset",
          "FLAC file" },
        { "flac-no-frames", "a STREAMINFO that claims a billion samples, and no frame", "FLAC file" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.file) + ": " + c.fault);
        const auto bytes = bytesOf (foundSounds.getChildFile (c.file));
        auto reader = readerFor (bytes);
        if (c.readAs == nullptr)
        {
            EXPECT_TRUE (reader == nullptr || reader->getFormatName() != "FLAC file");
            if (reader == nullptr)
                continue;
        }
        else
        {
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ (reader->getFormatName(), c.readAs);
        }

        readBlocks (*reader, previewBlocks);

        juce::AudioBuffer<float> buffer;
        CheckedSoundReader::readWhole (*readerFor (bytes), buffer, 1 << 16);
    }
}

// A frame carries the channels its header names: in a stereo stream, a mono
// frame's second channel is silent, read in order or from within the frame.
TEST (CompressedReaderTest, TheChannelsAFlacFrameLacksAreSilent)
{
    // A stereo frame of 0.25 and -0.25, then a mono frame of 0.125, 1024 samples each.
    auto reader = readerFor (bytesOf (foundSounds.getChildFile ("flac-frame-with-fewer-channels")));
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->numChannels, 2u);

    const auto read = readBlocks (*reader, { { 0, 2048 }, { 1536, 256 } });
    const auto value = [] (float f) { return (int) (f * 2147483648.0f); };
    for (int i = 0; i < 2048; ++i)
    {
        ASSERT_EQ (read[0][0][(size_t) i], value (i < 1024 ? 0.25f : 0.125f)) << i;
        ASSERT_EQ (read[0][1][(size_t) i], value (i < 1024 ? -0.25f : 0.0f)) << i;
    }
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ (read[1][0][(size_t) i], value (0.125f)) << i;
        ASSERT_EQ (read[1][1][(size_t) i], 0) << i;
    }
}

// A FLAC decoder that can deliver nothing more (its data ended, or it never
// found a frame) before what STREAMINFO claims ends the reader's sound where
// the samples it delivered end: lengthInSamples falls there once a read gets
// past it, and what follows is silent. A whole file keeps its length.
TEST (CompressedReaderTest, AFlacSoundEndsWhereItsDecoderStops)
{
    const auto tone = flacTone();
    const juce::MemoryBlock half (tone.getData(), tone.getSize() / 2);
    const auto noFrames = bytesOf (foundSounds.getChildFile ("flac-no-frames"));
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        juce::int64 claimed;
        juce::int64 ends; // -1: at the end of a frame of 4096 before the claim
    };
    const Case cases[] = {
        { "whole", tone, 11025, 11025 },
        { "cut in half", half, 11025, -1 },
        { "no frames, a claim of a billion samples", noFrames, 1089470466, 0 },
    };

    const auto wholeSamples = readBlocks (*readerFor (tone), { { 0, 11025 } })[0][0];
    SharedAudioFormatManager formats;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The framework's own reader, not the checked one that wraps it.
        juce::TemporaryFile file (".flac");
        ASSERT_TRUE (file.getFile().replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file.getFile()));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getFormatName(), "FLAC file");
        EXPECT_EQ (reader->lengthInSamples, c.claimed);

        const auto read = readBlocks (*reader, { { 0, 16384 } })[0][0];
        const auto ends = reader->lengthInSamples;
        if (c.ends >= 0)
            EXPECT_EQ (ends, c.ends);
        else
            EXPECT_TRUE (ends > 0 && ends < c.claimed && ends % 4096 == 0) << ends;

        for (int i = 0; i < (int) read.size(); ++i)
            ASSERT_EQ (read[(size_t) i], i < ends ? wholeSamples[(size_t) i] : 0) << i;
    }
}
