#include "common/SoundFileBytes.h"
#include "base/CheckedSoundReader.h"
#include "base/SharedAudioFormatManager.h"

#include <FLAC/stream_encoder.h>
#include <gtest/gtest.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// The FLAC and Ogg Vorbis readers (the framework's, with
// cmake/juce/formats-flac.patch and formats-ogg.patch) and the MP3 reader
// (libmpg123's) on bytes that broke them and on files as encoders and users
// make them, read as the program reads a sound: whole by the analysis, in
// blocks with seeks by the side bar's preview. Where an encoder's files
// matter, they are made as the test runs with the tools
// scripts/install-deps.sh installs (a missing one fails the test), and read as
// flac, oggdec, mpg123 or ffmpeg read them.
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

// A 16-bit mono FLAC file of the sound, in frames of 4096 samples.
juce::MemoryBlock flacOf (const juce::AudioBuffer<float>& sound, double rate)
{
    juce::MemoryBlock bytes;
    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        flac.createWriterFor (new juce::MemoryOutputStream (bytes, false), rate, 1, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (sound, 0, sound.getNumSamples());
    writer.reset();
    return bytes;
}

// A FLAC file of a 16-bit mono sound of the given values, each held for a
// frame of 4096 samples.
juce::MemoryBlock flacFrames (std::initializer_list<float> values)
{
    juce::AudioBuffer<float> buffer (1, 4096 * (int) values.size());
    int at = 0;
    for (auto value : values)
    {
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0, at), value, 4096);
        at += 4096;
    }
    return flacOf (buffer, 8000);
}

// A noisy tone of 11025 samples (the noise keeps the encoder from making it
// small), in FLAC frames of 4096.
juce::MemoryBlock flacTone()
{
    juce::AudioBuffer<float> buffer (1, 11025);
    juce::Random noise (3);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, 0.5f * std::sin ((float) i * 0.0627f) + 0.1f * (noise.nextFloat() - 0.5f));
    return flacOf (buffer, 44100);
}

// A FLAC file of more than 2 GB, made up as it is read: the metadata and
// frames of a small file, with padding blocks of 16 MB between them.
class FlacPastTwoGigabytes : public juce::InputStream
{
public:
    FlacPastTwoGigabytes (const juce::MemoryBlock& small, int paddingBlocks)
    {
        // "fLaC", then blocks of a 4-byte header (the top bit of its first
        // byte marks the last) and the 24-bit size of what follows.
        const auto* bytes = static_cast<const juce::uint8*> (small.getData());
        size_t end = 4;
        for (bool last = false; ! last;)
        {
            last = (bytes[end] & 0x80) != 0;
            lastHeader = end;
            end += 4 + (size_t) ((bytes[end + 1] << 16) | (bytes[end + 2] << 8) | bytes[end + 3]);
        }
        metadata = juce::MemoryBlock (bytes, end);
        static_cast<juce::uint8*> (metadata.getData())[lastHeader] &= 0x7f;
        frames = juce::MemoryBlock (bytes + end, small.getSize() - end);
        framesStart = (juce::int64) end + (juce::int64) paddingBlocks * paddingBlockSize;
        for (int i = 0; i < paddingBlocks; ++i)
        {
            const juce::uint8 header[] { (juce::uint8) ((i == paddingBlocks - 1 ? 0x80 : 0) | 1), 0xff, 0xff, 0xff };
            headers.push_back (juce::MemoryBlock (header, sizeof (header)));
        }
    }

    juce::int64 getTotalLength() override { return framesStart + (juce::int64) frames.getSize(); }
    bool isExhausted() override { return position >= getTotalLength(); }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jlimit<juce::int64> (0, getTotalLength(), newPosition);
        return true;
    }

    int read (void* destination, int numBytes) override
    {
        auto* out = static_cast<char*> (destination);
        int done = 0;
        while (done < numBytes && position < getTotalLength())
        {
            const auto piece = pieceAt (position);
            const auto n = (int) juce::jmin<juce::int64> (numBytes - done, piece.size - piece.offset);
            if (piece.bytes != nullptr)
                std::memcpy (out + done, piece.bytes + piece.offset, (size_t) n);
            else
                std::memset (out + done, 0, (size_t) n);
            done += n;
            position += n;
        }
        return done;
    }

    static constexpr juce::int64 paddingBlockSize = 4 + 0xffffff;

private:
    struct Piece
    {
        const char* bytes; // null: zeros
        juce::int64 size, offset;
    };

    Piece pieceAt (juce::int64 at) const
    {
        const auto metadataSize = (juce::int64) metadata.getSize();
        if (at < metadataSize)
            return { static_cast<const char*> (metadata.getData()), metadataSize, at };
        if (at >= framesStart)
            return { static_cast<const char*> (frames.getData()), (juce::int64) frames.getSize(), at - framesStart };
        const auto block = (at - metadataSize) / paddingBlockSize, inBlock = (at - metadataSize) % paddingBlockSize;
        if (inBlock < 4)
            return { static_cast<const char*> (headers[(size_t) block].getData()), 4, inBlock };
        return { nullptr, paddingBlockSize, inBlock };
    }

    juce::MemoryBlock metadata, frames;
    std::vector<juce::MemoryBlock> headers;
    size_t lastHeader = 0;
    juce::int64 framesStart = 0, position = 0;
};

// A folder of the test's own for the files the tools make and read; it goes
// with the test.
struct ToolFolder
{
    ToolFolder() { folder.createDirectory(); }
    ~ToolFolder() { folder.deleteRecursively(); }
    juce::File file (const char* name) const { return folder.getChildFile (name); }

    const juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("CompressedReaderTest", {});
};

// Runs a tool found on PATH: false, with a failure that says what it said,
// unless it exits 0.
bool run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command))
    {
        ADD_FAILURE() << command[0] << " could not be started";
        return false;
    }
    const auto output = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (60000) || process.getExitCode() != 0)
    {
        ADD_FAILURE() << command.joinIntoString (" ") << " failed (scripts/install-deps.sh installs it): "
                      << output.getLastCharacters (1000);
        return false;
    }
    return true;
}

// A tool's raw output (interleaved, little-endian 16-bit integers or 32-bit
// floats) as floats, as the program's readers give them.
std::vector<float> rawSamples (const juce::File& file, bool floats)
{
    const auto bytes = bytesOf (file);
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    std::vector<float> samples (bytes.getSize() / (floats ? 4 : 2));
    for (size_t i = 0; i < samples.size(); ++i)
    {
        if (floats)
        {
            const auto bits = juce::ByteOrder::littleEndianInt (data + 4 * i);
            std::memcpy (&samples[i], &bits, sizeof (float));
        }
        else
        {
            samples[i] = (float) (juce::int16) juce::ByteOrder::littleEndianShort (data + 2 * i) / 32768.0f;
        }
    }
    return samples;
}

// How many samples read (the buffer's, from its start) lie further than the
// tolerance from a tool's (interleaved), over the tool's length.
int samplesApart (const juce::AudioBuffer<float>& read, const std::vector<float>& reference, double tolerance)
{
    const auto channels = read.getNumChannels();
    int apart = 0;
    for (size_t i = 0; i < reference.size(); ++i)
        if (std::abs ((double) read.getSample ((int) i % channels, (int) i / channels) - reference[i]) > tolerance)
            ++apart;
    return apart;
}

// How many of the blocks read after seeks back and forth, to positions spread
// over the sound from its start to its last block, differ from the whole
// read's samples there. A block past the sound's end is read first, as a
// preview may ask for one where a file claims more than it holds.
int blocksApartAfterSeeks (juce::AudioFormatReader& reader, const juce::AudioBuffer<float>& whole, juce::int64 length,
                           int positions)
{
    constexpr int count = 1000;
    const auto channels = whole.getNumChannels();
    juce::AudioBuffer<float> block (channels, count);
    reader.read (&block, 0, count, length + 20 * count, true, true);
    int apart = 0;
    for (int k = 0; k < positions; ++k)
    {
        const auto start = (int) ((length - count) * (k * 197 % positions) / (positions - 1));
        reader.read (&block, 0, count, start, true, true);
        bool same = true;
        for (int ch = 0; ch < channels; ++ch)
            same = same && std::equal (block.getReadPointer (ch), block.getReadPointer (ch) + count,
                                       whole.getReadPointer (ch, start));
        apart += same ? 0 : 1;
    }
    return apart;
}

// oggdec's 16-bit samples differ from the program's floats by half a step of
// 16 bits, ffmpeg's own decoder's by less: a sample may differ by a step.
constexpr double oggTolerance = 1.0 / 32768;

// An Ogg Vorbis file from the framework's writer (a stream of its own serial
// number each time), of a tone in each channel with some noise.
juce::MemoryBlock oggOf (double rate, int channels, double seconds)
{
    juce::AudioBuffer<float> sound (channels, (int) (rate * seconds));
    juce::Random noise (7);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < sound.getNumSamples(); ++i)
            sound.setSample (c, i, 0.4f * std::sin ((float) (6.283185307 * (330 + 110 * c) * i / rate))
                                       + 0.05f * (noise.nextFloat() - 0.5f));
    juce::MemoryBlock bytes;
    juce::OggVorbisAudioFormat ogg;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        ogg.createWriterFor (new juce::MemoryOutputStream (bytes, false), rate, (unsigned int) channels, 16, {}, 4));
    writer->writeFromAudioSampleBuffer (sound, 0, sound.getNumSamples());
    writer.reset();
    return bytes;
}

using SoundFileBytes::joined;

// Where each page of an Ogg stream (the pages one after another from its
// start) begins, and where the last one ends.
std::vector<size_t> oggPageStarts (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    std::vector<size_t> starts { 0 };
    for (size_t at = 0; at + 27 <= bytes.getSize() && std::memcmp (data + at, "OggS", 4) == 0; starts.push_back (at))
    {
        const auto* page = data + at;
        at += 27 + page[26];
        for (int i = 0; i < page[26]; ++i)
            at += page[27 + i];
    }
    return starts;
}

// The Ogg stream with its last page's granule position (the samples it
// claims) set, its end-of-stream flag set or cleared, and its checksum set
// right.
juce::MemoryBlock withLastPageClaiming (juce::MemoryBlock bytes, juce::int64 samples, bool endsTheStream)
{
    const auto starts = oggPageStarts (bytes);
    const auto last = starts[starts.size() - 2];
    auto* page = static_cast<juce::uint8*> (bytes.getData()) + last;
    for (int i = 0; i < 8; ++i)
        page[6 + i] = (juce::uint8) ((juce::uint64) samples >> (8 * i));
    page[5] = (juce::uint8) (endsTheStream ? page[5] | 0x04 : page[5] & ~0x04);
    std::memset (page + 22, 0, 4);
    const auto checksum = CheckedSoundReader::oggPageChecksum (page, bytes.getSize() - last);
    for (int i = 0; i < 4; ++i)
        page[22 + i] = (juce::uint8) (checksum >> (8 * i));
    return bytes;
}

// The Ogg stream without one of its pages, counted from 0.
juce::MemoryBlock withoutPage (const juce::MemoryBlock& bytes, size_t page)
{
    const auto starts = oggPageStarts (bytes);
    const auto* data = static_cast<const char*> (bytes.getData());
    juce::MemoryBlock out (data, starts[page]);
    out.append (data + starts[page + 1], bytes.getSize() - starts[page + 1]);
    return out;
}

constexpr int previewBlock = 512;

// Plays the reader as the side bar's preview does, through a transport whose
// source's length is the reader's as it stands after each read: the samples
// played until the transport finds its stream finished, at most the bound.
juce::int64 samplesPlayed (juce::AudioFormatReader& reader, juce::int64 bound)
{
    struct Source : juce::AudioFormatReaderSource
    {
        using juce::AudioFormatReaderSource::AudioFormatReaderSource;
        juce::int64 getTotalLength() const override { return getAudioFormatReader()->lengthInSamples; }
    };
    Source source (&reader, false);
    juce::AudioTransportSource transport;
    transport.setSource (&source, 0, nullptr, reader.sampleRate);
    transport.prepareToPlay (previewBlock, reader.sampleRate);
    transport.start();
    juce::AudioBuffer<float> block ((int) reader.numChannels, previewBlock);
    juce::int64 played = 0;
    while (! transport.hasStreamFinished() && played < bound)
    {
        transport.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
        played += previewBlock;
    }
    transport.setSource (nullptr);
    return played;
}

// FLAC's checksums, not reflected, from 0: the frame header's CRC-8
// (polynomial 0x07) and the frame's CRC-16 (0x8005).
template <int bits>
int flacChecksum (const std::vector<juce::uint8>& bytes, int polynomial)
{
    const int top = 1 << (bits - 1), mask = (1 << bits) - 1;
    int crc = 0;
    for (auto byte : bytes)
    {
        crc ^= byte << (bits - 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = ((crc & top) != 0 ? (crc << 1) ^ polynomial : crc << 1) & mask;
    }
    return crc;
}

// A FLAC frame of the samples (interleaved, 16 bits) from libFLAC, numbered
// by its first sample as the frames of a stream whose frames vary in size are.
std::vector<juce::uint8> flacFrameOf (const FLAC__int32* samples, int size, int channels, int rate, juce::uint64 firstSample)
{
    std::vector<juce::uint8> stream;
    auto* encoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels (encoder, (unsigned) channels);
    FLAC__stream_encoder_set_bits_per_sample (encoder, 16);
    FLAC__stream_encoder_set_sample_rate (encoder, (unsigned) rate);
    FLAC__stream_encoder_set_blocksize (encoder, (unsigned) std::max (16, size)); // its least
    FLAC__stream_encoder_set_streamable_subset (encoder, false);
    const auto write = [] (const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes, unsigned, unsigned,
                           void* out) -> FLAC__StreamEncoderWriteStatus
    {
        static_cast<std::vector<juce::uint8>*> (out)->insert (static_cast<std::vector<juce::uint8>*> (out)->end(), buffer,
                                                              buffer + bytes);
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    };
    EXPECT_EQ (FLAC__stream_encoder_init_stream (encoder, write, nullptr, nullptr, nullptr, &stream),
               FLAC__STREAM_ENCODER_INIT_STATUS_OK);
    FLAC__stream_encoder_process_interleaved (encoder, samples, (unsigned) size);
    FLAC__stream_encoder_finish (encoder);
    FLAC__stream_encoder_delete (encoder);

    // "fLaC" and the metadata blocks (a 4-byte header, whose top bit marks the
    // last, and the 24-bit size of what follows) come before the one frame.
    size_t at = 4;
    for (bool last = false; ! last && at + 4 <= stream.size();)
    {
        last = (stream[at] & 0x80) != 0;
        at += 4 + (size_t) ((stream[at + 1] << 16) | (stream[at + 2] << 8) | stream[at + 3]);
    }
    const std::vector<juce::uint8> frame (stream.begin() + (std::ptrdiff_t) juce::jmin (at, stream.size()), stream.end());
    if (frame.size() < 8 || frame[4] != 0)
    {
        ADD_FAILURE() << "libFLAC wrote no frame numbered 0";
        return {};
    }

    // Its header: the sync code, whose last bit marks a frame numbered by its
    // sample; the codes of its size and rate; its number, coded as UTF-8 is
    // (frame 0: one byte); the size's and the rate's own bytes where their
    // codes ask for them; the header's CRC-8. Then the subframes and the CRC-16.
    const int sizeCode = frame[2] >> 4, rateCode = frame[2] & 15;
    const int extra = (sizeCode == 6 ? 1 : sizeCode == 7 ? 2 : 0) + (rateCode == 12 ? 1 : rateCode == 13 || rateCode == 14 ? 2 : 0);
    std::vector<juce::uint8> out (frame.begin(), frame.begin() + 4);
    out[1] |= 1;
    const int length = firstSample < 0x80 ? 1 : firstSample < 0x800 ? 2 : firstSample < 0x10000 ? 3 : firstSample < 0x200000 ? 4 : 5;
    out.push_back ((juce::uint8) (length == 1 ? firstSample : ((0xff00 >> length) & 0xff) | (firstSample >> (6 * (length - 1)))));
    for (int i = length - 2; i >= 0; --i)
        out.push_back ((juce::uint8) (0x80 | ((firstSample >> (6 * i)) & 0x3f)));
    out.insert (out.end(), frame.begin() + 5, frame.begin() + 5 + extra);
    out.push_back ((juce::uint8) flacChecksum<8> (out, 0x07));
    out.insert (out.end(), frame.begin() + 6 + extra, frame.end() - 2);
    const auto checksum = flacChecksum<16> (out, 0x8005);
    out.push_back ((juce::uint8) (checksum >> 8));
    out.push_back ((juce::uint8) checksum);
    return out;
}

// A FLAC file of the samples (interleaved, 16 bits) in frames of the sizes
// given in turn, over and over: a stream whose frames vary in size, as
// neither flac nor ffmpeg writes one.
juce::MemoryBlock flacOfFrameSizes (const std::vector<FLAC__int32>& samples, int channels, int rate,
                                    const std::vector<int>& sizes)
{
    const auto length = (int) samples.size() / channels;
    juce::MemoryOutputStream frames;
    int smallest = 65535, largest = 0;
    for (int start = 0, i = 0; start < length; ++i)
    {
        const int size = std::min (sizes[(size_t) i % sizes.size()], length - start);
        const auto frame = flacFrameOf (samples.data() + start * channels, size, channels, rate, (juce::uint64) start);
        frames.write (frame.data(), frame.size());
        if (start + size < length) // the last may be smaller than any
            smallest = std::min (smallest, size);
        largest = std::max (largest, size);
        start += size;
    }

    // STREAMINFO, the one metadata block: its sizes of frames, in samples and
    // (unknown) in bytes; its rate, channels, sample size and length, packed
    // into 64 bits; no MD5 signature.
    juce::MemoryOutputStream out;
    out.write ("fLaC", 4);
    out.writeIntBigEndian ((int) (0x80000000u | 34u));
    out.writeShortBigEndian ((short) smallest);
    out.writeShortBigEndian ((short) largest);
    out.writeRepeatedByte (0, 6);
    out.writeInt64BigEndian ((juce::int64) (((juce::uint64) rate << 44) | ((juce::uint64) (channels - 1) << 41)
                                            | ((juce::uint64) 15 << 36) | (juce::uint64) length));
    out.writeRepeatedByte (0, 16);
    out << frames.getMemoryBlock();
    return out.getMemoryBlock();
}
} // namespace

// Bytes that made a decoder read through pointers it never set, or copy from
// outside its buffers (among the sound-file fuzz target's seeds), read whole
// and in the preview's blocks. Every format is tried on them, whatever their
// name; the FLAC reader refuses a stream whose frames have other channels
// than its STREAMINFO names.
TEST (CompressedReaderTest, BytesThatBrokeADecoderAreReadWithinItsBuffers)
{
    struct Case
    {
        const char* file;
        const char* fault;
        const char* readAs; // the format that reads it; null: refused
    };
    const Case cases[] = {
        { "flac-fewer-channels-than-streaminfo",
          "STREAMINFO names 8 channels, the frames 2: a seek into a frame read the other 6 through pointers never set",
          nullptr },
        { "flac-frame-with-fewer-channels", "a frame of 1 channel in a stereo stream left the other channel unset",
          "FLAC file" },
        { "flac-no-frames", "a STREAMINFO that claims a billion samples, and no frame", "FLAC file" },
        { "flac-streaminfo-read-again",
          "a STREAMINFO met while reading set the reader's channels anew: a channel asked for was left unwritten, "
          "and said to be read",
          "FLAC file" },
        { "ogg-seek-past-the-end",
          "vorbisfile's search for a sample, from damaged granule positions, went far past the end and stepped back "
          "64 KB at a time, for ever",
          "Ogg-Vorbis file" },
        // Found by the sound-file fuzz target, reading as the preview does.
        { "flac-seek-into-fewer-channels",
          "a seek into a frame of fewer channels than STREAMINFO's read pointers never set",
          "FLAC file" },
        { "flac-streaminfo-met-while-reading",
          "a later STREAMINFO block met while reading left a channel unwritten",
          nullptr },
        { "aiff-mark-count-cut-at-its-count", "a MARK chunk's count of 65,535 was read past the chunk", "AIFF file" },
        { "aiff-6-bit", "samples of 6 bits were said to be read and never written", "AIFF file" },
        { "wav-17-bit", "samples of 17 bits were said to be read and never written", "WAV file" },
        { "wav-extensible-21254-channels",
          "a channel mask of 21,254 channels built channel types past the enum's range",
          nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.file) + ": " + c.fault);
        const auto bytes = bytesOf (foundSounds.getChildFile (c.file));
        auto reader = readerFor (bytes);
        if (c.readAs == nullptr)
        {
            EXPECT_EQ (reader, nullptr);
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
// past it, and what follows is silent. A whole file keeps its length, and a
// claim past 32 bits is read whole.
TEST (CompressedReaderTest, AFlacSoundEndsWhereItsDecoderStops)
{
    const auto tone = flacTone();
    const juce::MemoryBlock half (tone.getData(), tone.getSize() / 2);
    const auto noFrames = bytesOf (foundSounds.getChildFile ("flac-no-frames"));
    const auto past32Bits = (juce::int64 (1) << 32) + 100;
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
        { "claims 2^32 + 100 samples", SoundFileBytes::flacClaiming (tone, (juce::uint64) past32Bits), past32Bits, 11025 },
        { "no frames, a claim of a billion samples", noFrames, 1089470466, 0 },
    };

    const auto wholeSamples = readBlocks (*readerFor (tone), { { 0, 11025 } })[0][0];
    juce::FlacAudioFormat flac;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The framework's own reader, not the checked one that wraps it.
        std::unique_ptr<juce::AudioFormatReader> reader (
            flac.createReaderFor (new juce::MemoryInputStream (c.bytes, false), true));
        ASSERT_NE (reader, nullptr);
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

// A seek in a FLAC file goes to the byte it names past 2 GB too (the offset
// was cut to an int): its frames, past 2 GB of padding, are found by a seek.
TEST (CompressedReaderTest, AFlacSeekFindsFramesPastTwoGigabytes)
{
    const auto small = flacFrames ({ 0.25f, 0.5f, -0.25f });
    auto large = std::make_unique<FlacPastTwoGigabytes> (small, 129);
    ASSERT_GT (large->getTotalLength(), juce::int64 (1) << 31);

    const auto reader = readerFor (std::move (large));
    ASSERT_NE (reader, nullptr);
    const std::vector<Block> blocks { { 8192 + 100, 1000 }, { 4096, 1000 }, { 0, 100 } };
    const auto read = readBlocks (*reader, blocks);
    const auto expected = readBlocks (*readerFor (small), blocks);
    EXPECT_EQ (read, expected);
    EXPECT_NE (expected[0][0][0], expected[1][0][0]);
}

// A file that begins with the name of a format whose files all do is read by
// that format alone: a damaged FLAC, Ogg or AIFF file its reader refuses is
// not taken by the MP3 decoder, which finds frames in what follows.
TEST (CompressedReaderTest, AFileThatBeginsWithItsFormatsNameIsReadByThatFormatAlone)
{
    const auto mp3 = bytesOf (foundSounds.getChildFile ("tone.mp3"));
    ASSERT_NE (readerFor (mp3), nullptr);

    const auto refusedFlac = bytesOf (foundSounds.getChildFile ("flac-fewer-channels-than-streaminfo"));
    for (const auto& head : { refusedFlac, juce::MemoryBlock ("OggS\0\2", 6), juce::MemoryBlock ("FORM\0\0\0\4AIFF", 12) })
    {
        juce::MemoryBlock bytes (head);
        bytes.append (mp3.getData(), mp3.getSize());
        SCOPED_TRACE (juce::String::fromUTF8 ((const char*) head.getData(), 4));
        auto reader = readerFor (bytes);
        EXPECT_EQ (reader, nullptr) << reader->getFormatName();
    }
}

// MP3 files as lame writes them, read as the program reads a sound: whole, to
// the samples mpg123 decodes of them (with --no-gapless: neither decoder trims
// the encoder's delay and padding), whether or not a tag counts their frames;
// and in the preview's blocks, where a seek back into the middle gives the
// samples of the whole read. A frame holds 1152 samples in MPEG-1 and 576 in
// MPEG-2 and 2.5.
TEST (CompressedReaderTest, Mp3FilesAreReadWholeAndSoughtInto)
{
    struct Case
    {
        const char* file;
        double rate;
        unsigned int channels;
        juce::int64 decoded; // by mpg123
    };
    const Case cases[] = {
        // Without a tag: their frames are too small for one.
        { "mp3-mpeg25-8k-mono.mp3", 8000, 1, 17280 },
        { "mp3-mpeg25-12k-id3.mp3", 12000, 2, 25344 }, // after an ID3v2 tag
        { "mp3-mpeg2-16k-mono.mp3", 16000, 1, 81216 },
        { "mp3-mpeg2-22k-mono.mp3", 22050, 1, 67392 },
        { "mp3-mpeg2-24k-stereo.mp3", 24000, 2, 29952 }, // an Info tag counts its frames
        { "mp3-mpeg1-no-tag.mp3", 44100, 1, 531072 },
        { "mp3-vbr-no-tag.mp3", 44100, 1, 72576 }, // variable bit rate
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto bytes = bytesOf (foundSounds.getChildFile (c.file));
        auto reader = readerFor (bytes);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, c.rate);
        EXPECT_EQ (reader->numChannels, c.channels);

        juce::AudioBuffer<float> whole;
        const auto contents = CheckedSoundReader::readWhole (*reader, whole);
        EXPECT_EQ (contents.problem, CheckedSoundReader::Problem::none);
        ASSERT_EQ (contents.length, c.decoded);
        EXPECT_GT (whole.getMagnitude (0, (int) c.decoded - 1000, 1000), 0.1f); // the tone goes on to its end

        // Near the end first, then back, further back, and to the start.
        const auto middle = c.decoded / 2 + 77;
        const std::vector<Block> blocks { { c.decoded - 1000, 1000 }, { middle, 2000 }, { c.decoded / 3, 1000 }, { 5, 500 } };
        const auto read = readBlocks (*readerFor (bytes), blocks);
        for (size_t b = 0; b < blocks.size(); ++b)
            for (int ch = 0; ch < (int) c.channels; ++ch)
            {
                const auto* expected = whole.getReadPointer (ch, (int) blocks[b].start);
                for (int i = 0; i < blocks[b].count; ++i)
                {
                    float sample;
                    std::memcpy (&sample, &read[b][(size_t) ch][(size_t) i], sizeof (sample));
                    ASSERT_EQ (sample, expected[i]) << "channel " << ch << " at " << blocks[b].start + i;
                }
            }
    }
}

// Two MP3 files joined, of another rate: the sound is the first, whose frames
// end where the other's begin, and it says it changes format (the rest would
// play at the first one's rate, a noise of it). A file joined to itself goes
// on to its end, past the frames its tag counts (the first one's), and the
// second one's tag frame is a frame of silence, as mpg123 reads it.
TEST (CompressedReaderTest, AnMp3StreamEndsWhereItsFormatChanges)
{
    const auto tagged = bytesOf (foundSounds.getChildFile ("tone.mp3")); // MPEG-1 at 32 kHz, an Info tag counts 7 frames
    const auto untagged = bytesOf (foundSounds.getChildFile ("mp3-mpeg2-16k-mono.mp3")); // MPEG-2 at 16 kHz, 81,216 samples
    const auto join = [] (const juce::MemoryBlock& first, const juce::MemoryBlock& second)
    {
        juce::MemoryBlock bytes (first);
        bytes.append (second.getData(), second.getSize());
        return bytes;
    };
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        double rate;
        juce::int64 length;
        CheckedSoundReader::Problem problem;
    };
    const Case cases[] = {
        { "16 kHz without a tag, then 32 kHz", join (untagged, tagged), 16000, 81216, CheckedSoundReader::Problem::changesFormat },
        { "32 kHz with a tag, then 16 kHz", join (tagged, untagged), 32000, 7 * 1152, CheckedSoundReader::Problem::changesFormat },
        { "32 kHz with a tag, twice", join (tagged, tagged), 32000, 15 * 1152, CheckedSoundReader::Problem::none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto reader = readerFor (c.bytes);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, c.rate);

        juce::AudioBuffer<float> whole;
        const auto contents = CheckedSoundReader::readWhole (*reader, whole);
        EXPECT_EQ (contents.problem, c.problem);
        EXPECT_EQ (contents.length, c.length);
    }
}

// An Ogg Vorbis file's last page may claim any number of samples: its sound
// ends where its decoder runs out of data, as oggdec's does, and it is
// damaged. It costs what the file holds, not what it claims (a claim of
// 2^63 - 1 was read into gigabytes): its reader's length is at most what its
// bytes could hold, so that a player's sums do not overflow, and falls to
// where the data ends once it is read there, so that the side bar's preview
// stops there, not at the end of the claim's silence.
TEST (CompressedReaderTest, AnOggSoundEndsWhereItsDataEndsWhateverItsLastPageClaims)
{
    const ToolFolder tools;
    const auto whole = oggOf (44100, 2, 3.0);
    juce::AudioBuffer<float> wholeRead;
    const auto wholeLength = CheckedSoundReader::readWhole (*readerFor (whole), wholeRead).length;
    constexpr auto most = std::numeric_limits<juce::int64>::max();
    struct Case
    {
        const char* name;
        juce::int64 claim;
        bool endsTheStream;
    };
    const Case cases[] = {
        { "four times its length", 4 * wholeLength, true },
        { "2^63 - 1 samples", most, true },
        { "2^63 - 1 samples, on a page that does not end the stream", most, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("its last page claims ") + c.name);
        const auto bytes = withLastPageClaiming (whole, c.claim, c.endsTheStream);
        const auto file = tools.file ("claims.ogg"), raw = tools.file ("claims.raw");
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        ASSERT_TRUE (run ({ "oggdec", "-Q", "-R", "-b", "16", "-e", "0", "-s", "1", "-o", raw.getFullPathName(),
                            file.getFullPathName() }));
        const auto reference = rawSamples (raw, false);
        const auto decoded = (juce::int64) reference.size() / 2;

        auto reader = readerFor (bytes);
        ASSERT_NE (reader, nullptr);
        EXPECT_LE (reader->lengthInSamples, (juce::int64) bytes.getSize() * 4096);
        juce::AudioBuffer<float> read;
        const auto contents = CheckedSoundReader::readWhole (*reader, read, 1 << 22);
        EXPECT_EQ (contents.problem, CheckedSoundReader::Problem::shorterThanItsHeader);
        ASSERT_EQ (contents.length, decoded);
        EXPECT_EQ (samplesApart (read, reference, oggTolerance), 0);
        EXPECT_LE (read.getNumSamples(), 2 * decoded + CheckedSoundReader::firstCapacity);

        const auto played = samplesPlayed (*readerFor (bytes), 8 * decoded);
        EXPECT_GE (played, decoded);
        EXPECT_LE (played, decoded + 2 * previewBlock);
    }
}

// Bytes after an Ogg stream's last page (a tag) are none of its own: the
// sound is whole when that page is, as decoders read it. One cut inside its
// last page is damaged, tag or not.
TEST (CompressedReaderTest, BytesAfterAnOggStreamsLastPageAreNoneOfIts)
{
    const auto whole = oggOf (44100, 2, 3.0);
    juce::AudioBuffer<float> wholeRead;
    const auto wholeLength = CheckedSoundReader::readWhole (*readerFor (whole), wholeRead).length;
    const juce::MemoryBlock cut (whole.getData(), whole.getSize() - 10);

    juce::MemoryBlock id3v1 ("TAG", 3);
    id3v1.setSize (128, true);
    // An APEv2 tag of one item, a picture of 100 KB: a header and a footer of
    // 32 bytes each around the item (its size, flags, key and value).
    juce::MemoryBlock picture (100000);
    juce::Random (5).fillBitsRandomly (picture.getData(), picture.getSize());
    juce::MemoryOutputStream item;
    item.writeInt ((int) picture.getSize());
    item.writeInt (2); // binary
    item.write ("Cover Art (Front)", 18);
    item << picture;
    const auto apeHeader = [&item] (juce::uint32 flags)
    {
        juce::MemoryOutputStream out;
        out.write ("APETAGEX", 8);
        for (const auto value : { 2000u, (juce::uint32) item.getDataSize() + 32, 1u, flags })
            out.writeInt ((int) value);
        out.writeRepeatedByte (0, 8);
        return out.getMemoryBlock();
    };
    const auto ape = joined ({ apeHeader (0xa0000000), item.getMemoryBlock(), apeHeader (0x80000000) });

    using Problem = CheckedSoundReader::Problem;
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        Problem problem;
    };
    const Case cases[] = {
        { "an ID3v1 tag", joined ({ whole, id3v1 }), Problem::none },
        { "one byte", joined ({ whole, juce::MemoryBlock ("\n", 1) }), Problem::none },
        { "an APEv2 tag holding a picture of 100 KB", joined ({ whole, ape }), Problem::none },
        { "cut inside its last page", cut, Problem::shorterThanItsHeader },
        { "cut inside its last page, then an ID3v1 tag", joined ({ cut, id3v1 }), Problem::shorterThanItsHeader },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto reader = readerFor (c.bytes);
        ASSERT_NE (reader, nullptr);
        juce::AudioBuffer<float> read;
        const auto contents = CheckedSoundReader::readWhole (*reader, read);
        EXPECT_EQ (contents.problem, c.problem);
        if (c.problem == Problem::none)
            EXPECT_EQ (contents.length, wholeLength);
        else
            EXPECT_LT (contents.length, wholeLength);
    }
}

// Ogg files put end to end (a chain) read on while their links keep the first
// one's rate and channels. A link of another format ends the sound where it
// begins, and the reader says it met it: it was read on in the first one's
// format (48 kHz after 44.1 kHz played 8.8 % slow, 22.05 kHz mono after
// 44.1 kHz stereo an octave up, in one channel). The side bar's preview stops
// there too.
TEST (CompressedReaderTest, AnOggChainEndsWhereItsFormatChanges)
{
    const auto first = oggOf (44100, 2, 1.0), same = oggOf (44100, 2, 0.5);
    const auto faster = oggOf (48000, 2, 1.0), mono = oggOf (22050, 1, 1.0);
    juce::AudioBuffer<float> firstRead, sameRead;
    const auto firstLength = CheckedSoundReader::readWhole (*readerFor (first), firstRead).length;
    const auto sameLength = CheckedSoundReader::readWhole (*readerFor (same), sameRead).length;

    using Problem = CheckedSoundReader::Problem;
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        juce::int64 length;
        Problem problem;
    };
    const Case cases[] = {
        { "44.1 kHz, then 48 kHz", joined ({ first, faster }), firstLength, Problem::changesFormat },
        { "44.1 kHz stereo, then 22.05 kHz mono", joined ({ first, mono }), firstLength, Problem::changesFormat },
        { "44.1 kHz twice", joined ({ first, same }), firstLength + sameLength, Problem::none },
        { "44.1 kHz twice, then 48 kHz", joined ({ first, same, faster }), firstLength + sameLength, Problem::changesFormat },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto reader = readerFor (c.bytes);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        ASSERT_EQ (reader->numChannels, 2u);

        juce::AudioBuffer<float> read;
        const auto contents = CheckedSoundReader::readWhole (*reader, read);
        EXPECT_EQ (contents.problem, c.problem);
        ASSERT_EQ (contents.length, c.length);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < (int) c.length; ++i)
                ASSERT_EQ (read.getSample (ch, i), i < firstLength ? firstRead.getSample (ch, i)
                                                                   : sameRead.getSample (ch, i - (int) firstLength))
                    << "channel " << ch << ", sample " << i;

        const auto played = samplesPlayed (*readerFor (c.bytes), 4 * c.length);
        EXPECT_GE (played, c.length);
        EXPECT_LE (played, c.length + 2 * previewBlock);
    }
}

// 3 to 8 channels of an Ogg Vorbis file, made by oggenc or by ffmpeg, come in
// WAV's order (L R C ...), as ffmpeg decodes them, not in Vorbis's (L C R
// ...): each channel a tone of its own. (oggdec is no reference for the
// order: it gives Vorbis's in raw samples, and its WAV files of 5 to 8
// channels have neither.) The count is oggdec's: ffmpeg leaves out some of
// the last samples of a short file.
TEST (CompressedReaderTest, OggChannelsComeInWavOrder)
{
    const ToolFolder tools;
    const auto signal = tools.file ("signal.wav"), file = tools.file ("file.ogg"), raw = tools.file ("file.raw");
    const auto oggdecRaw = tools.file ("oggdec.raw");
    for (int channels = 3; channels <= 8; ++channels)
    {
        juce::StringArray make { "sox", "-R", "-n", "-r", "44100", "-c", juce::String (channels), "-b", "16",
                                 signal.getFullPathName(), "synth", "0.5" };
        for (int c = 0; c < channels; ++c)
            make.addArray ({ "sine", juce::String (200 * (c + 1)) });
        make.addArray ({ "vol", "0.3" });
        ASSERT_TRUE (run (make));

        const juce::StringArray encoders[] = {
            { "oggenc", "-Q", "-q", "3", "-o", file.getFullPathName(), signal.getFullPathName() },
            { "ffmpeg", "-loglevel", "error", "-y", "-i", signal.getFullPathName(), "-c:a", "libvorbis", "-q:a", "3",
              file.getFullPathName() },
        };
        for (const auto& encode : encoders)
        {
            SCOPED_TRACE (juce::String (channels) + " channels from " + encode[0]);
            ASSERT_TRUE (run (encode));
            ASSERT_TRUE (run ({ "ffmpeg", "-loglevel", "error", "-y", "-i", file.getFullPathName(), "-f", "f32le",
                                raw.getFullPathName() }));
            ASSERT_TRUE (run ({ "oggdec", "-Q", "-R", "-o", oggdecRaw.getFullPathName(), file.getFullPathName() }));
            const auto reference = rawSamples (raw, true);

            auto reader = readerFor (bytesOf (file));
            ASSERT_NE (reader, nullptr);
            ASSERT_EQ ((int) reader->numChannels, channels);
            juce::AudioBuffer<float> read;
            const auto contents = CheckedSoundReader::readWhole (*reader, read);
            EXPECT_EQ (contents.problem, CheckedSoundReader::Problem::none);
            ASSERT_EQ (contents.length, oggdecRaw.getSize() / 2 / channels);
            ASSERT_LE ((juce::int64) reference.size(), contents.length * channels);
            EXPECT_EQ (samplesApart (read, reference, oggTolerance), 0);
        }
    }
}

// Ogg Vorbis files as users change them without encoding them again, whose
// granule positions are not those of a decode from their start: cut by
// ffmpeg's stream copy (from a point on, or between two), joined to itself
// with cat (of one serial number: one stream to vorbisfile), a page lost. Each
// reads as oggdec decodes it from its start, its count and its samples, and a
// seek back or forth gives the whole read's samples there; its length is that
// count as it opens. One that lost a page holds less than its pages claim: it
// is damaged. The file as oggenc wrote it reads so too.
TEST (CompressedReaderTest, OggFilesCutOrJoinedReadAsOggdecDecodesThem)
{
    const ToolFolder tools;
    const auto signal = tools.file ("signal.wav"), source = tools.file ("source.ogg"), file = tools.file ("file.ogg");
    const auto raw = tools.file ("file.raw");
    ASSERT_TRUE (run ({ "sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", signal.getFullPathName(), "synth", "4",
                        "sine", "300", "sine", "500", "vol", "0.5" }));
    ASSERT_TRUE (run ({ "oggenc", "-Q", "-q", "3", "-o", source.getFullPathName(), signal.getFullPathName() }));
    const auto original = bytesOf (source);
    const auto cut = [&] (juce::StringArray times)
    {
        times.insert (0, "ffmpeg");
        times.addArray ({ "-loglevel", "error", "-y", "-i", source.getFullPathName(), "-c", "copy", file.getFullPathName() });
        EXPECT_TRUE (run (times));
        return bytesOf (file);
    };

    using Problem = CheckedSoundReader::Problem;
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        Problem problem;
    };
    const Case cases[] = {
        { "as oggenc wrote it", original, Problem::none },
        { "cut from 1.5 s on", cut ({ "-ss", "1.5" }), Problem::none },
        { "cut from 1 s to 3 s", cut ({ "-ss", "1", "-t", "2" }), Problem::none },
        { "joined to itself", joined ({ original, original }), Problem::none },
        { "without its fourth page", withoutPage (original, 3), Problem::shorterThanItsHeader },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        ASSERT_TRUE (run ({ "oggdec", "-Q", "-R", "-o", raw.getFullPathName(), file.getFullPathName() }));
        const auto reference = rawSamples (raw, false);
        const auto decoded = (juce::int64) reference.size() / 2;

        auto reader = readerFor (c.bytes);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, decoded);
        juce::AudioBuffer<float> whole;
        const auto contents = CheckedSoundReader::readWhole (*reader, whole);
        EXPECT_EQ (contents.problem, c.problem);
        ASSERT_EQ (contents.length, decoded);
        EXPECT_EQ (samplesApart (whole, reference, oggTolerance), 0);

        EXPECT_EQ (blocksApartAfterSeeks (*readerFor (c.bytes), whole, decoded, 61), 0) << "of 61 seeks";
    }
}

// A seek in a FLAC file gives the samples of the whole read, as flac decodes
// them, whatever size its frames are, fixed or varying: the reader sought to
// the position rounded down to 512, and a frame found there could end before
// the position asked for, which was then silent.
TEST (CompressedReaderTest, AFlacSeekGivesTheWholeReadsSamplesWhateverTheSizeOfItsFrames)
{
    const ToolFolder tools;
    constexpr int rate = 44100, channels = 2, length = rate;
    std::vector<FLAC__int32> samples ((size_t) (length * channels));
    juce::Random noise (11);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (FLAC__int32) (12000 * std::sin (0.0627 * (double) (i / channels) * (1 + (double) (i % channels) / 2))
                                    + noise.nextInt ({ -1500, 1500 }));
    const auto signal = tools.file ("signal.wav"), file = tools.file ("file.flac"), raw = tools.file ("file.raw");
    {
        juce::AudioBuffer<float> sound (channels, length);
        for (int i = 0; i < length; ++i)
            for (int c = 0; c < channels; ++c)
                sound.setSample (c, i, (float) samples[(size_t) (i * channels + c)] / 32768.0f);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            signal.createOutputStream().release(), rate, channels, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (sound, 0, length);
    }

    struct Case
    {
        const char* name;
        juce::StringArray encode; // none: frames of varying sizes, made here
    };
    const auto flac = [&] (juce::StringArray options)
    {
        options.insert (0, "flac");
        options.addArray ({ "-s", "-f", "-o", file.getFullPathName(), signal.getFullPathName() });
        return options;
    };
    const Case cases[] = {
        { "192 samples", flac ({ "--lax", "-b", "192" }) },
        { "576 samples", flac ({ "--lax", "-b", "576" }) },
        { "1152 samples, from flac -0", flac ({ "-0" }) },
        { "1152 samples, from ffmpeg -compression_level 0",
          { "ffmpeg", "-loglevel", "error", "-y", "-i", signal.getFullPathName(), "-compression_level", "0",
            file.getFullPathName() } },
        { "2304 samples", flac ({ "--lax", "-b", "2304" }) },
        { "4096 samples", flac ({ "-b", "4096" }) },
        { "4608 samples", flac ({ "-b", "4608" }) },
        { "16384 samples", flac ({ "--lax", "-b", "16384" }) },
        { "1000 samples", flac ({ "--lax", "-b", "1000" }) },
        { "333 samples", flac ({ "--lax", "-b", "333" }) },
        { "16 to 4608 samples, varying", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("frames of ") + c.name);
        if (c.encode.isEmpty())
        {
            const auto bytes = flacOfFrameSizes (samples, channels, rate, { 192, 1152, 1000, 4096, 576, 333, 4608, 16, 2304 });
            ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        }
        else
        {
            ASSERT_TRUE (run (c.encode));
        }
        ASSERT_TRUE (run ({ "flac", "-s", "-f", "-d", "--force-raw-format", "--endian=little", "--sign=signed", "-o",
                            raw.getFullPathName(), file.getFullPathName() }));
        const auto reference = rawSamples (raw, false);
        const auto bytes = bytesOf (file);

        juce::AudioBuffer<float> whole;
        const auto contents = CheckedSoundReader::readWhole (*readerFor (bytes), whole);
        EXPECT_EQ (contents.problem, CheckedSoundReader::Problem::none);
        ASSERT_EQ (contents.length, (juce::int64) reference.size() / channels);
        EXPECT_EQ (samplesApart (whole, reference, 0), 0);

        EXPECT_EQ (blocksApartAfterSeeks (*readerFor (bytes), whole, contents.length, 441), 0) << "of 441 seeks";
    }
}

// A FLAC file cut by ffmpeg's stream copy keeps the whole file's STREAMINFO
// (its total and MD5 signature), and its frames their numbers, from where the
// cut begins. It reads as flac -d -F decodes it, and is damaged: it holds
// less than its STREAMINFO states (flac fails on it). A seek counts its
// position from the first frame's number, and gives the whole read's samples
// there: libFLAC seeks by the frames' numbers, and every seek failed.
TEST (CompressedReaderTest, AFlacFileCutWithoutDecodingIsSoughtFromItsFirstFrame)
{
    const ToolFolder tools;
    const auto signal = tools.file ("signal.wav"), source = tools.file ("source.flac"), file = tools.file ("file.flac");
    const auto raw = tools.file ("file.raw");
    ASSERT_TRUE (run ({ "sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", signal.getFullPathName(), "synth", "4",
                        "sine", "300", "sine", "500", "vol", "0.5" }));
    ASSERT_TRUE (run ({ "flac", "-s", "-f", "-o", source.getFullPathName(), signal.getFullPathName() }));

    const juce::StringArray cuts[] = { { "-ss", "1.5" }, { "-ss", "1", "-t", "2" } };
    for (auto times : cuts)
    {
        SCOPED_TRACE ("cut by " + times.joinIntoString (" "));
        times.insert (0, "ffmpeg");
        times.addArray ({ "-loglevel", "error", "-y", "-i", source.getFullPathName(), "-c", "copy", file.getFullPathName() });
        ASSERT_TRUE (run (times));
        ASSERT_TRUE (run ({ "flac", "-s", "-f", "-d", "-F", "--force-raw-format", "--endian=little", "--sign=signed",
                            "-o", raw.getFullPathName(), file.getFullPathName() }));
        const auto reference = rawSamples (raw, false);
        const auto bytes = bytesOf (file);

        juce::AudioBuffer<float> whole;
        const auto contents = CheckedSoundReader::readWhole (*readerFor (bytes), whole);
        EXPECT_EQ (contents.problem, CheckedSoundReader::Problem::shorterThanItsHeader);
        ASSERT_EQ (contents.length, (juce::int64) reference.size() / 2);
        EXPECT_EQ (samplesApart (whole, reference, 0), 0);

        EXPECT_EQ (blocksApartAfterSeeks (*readerFor (bytes), whole, contents.length, 441), 0) << "of 441 seeks";
    }
}
