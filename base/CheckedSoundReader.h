#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include "base/RegularFileInputStream.h"

#include <functional>
#include <limits>
#include <memory>

// A sound file's reader that finds out what the file really holds. A header
// may claim more samples than the file has (a file cut short, or a length no
// file could hold), and the framework's readers then fill the rest with
// silence; a decoder may fail on data that is no sound at all. The program's
// readers (SharedAudioFormatManager) are made on a stream that reports here
// when its data ran out, and readWhole reads a sound only as far as it goes.
// A file without compression claims at most the frames its bytes could hold:
// a longer (or negative) length is cut to that, for this reader and the
// format's own. An Ogg Vorbis file claims what its pages hold, cut or not: one
// whose stream does not end with a whole last page is shorter than it says.
// A WAV or AIFF file whose samples are of a size its reader cannot convert
// (readsSampleSize) is never read: this reader gives silence and false.
// An MP3 file without a tag that counts its frames claims nothing: its length
// is an estimate from its size (lengthIsEstimateKey), and its sound ends where
// its decoder ends.
class CheckedSoundReader : public juce::AudioFormatReader
{
public:
    // The stream a format's reader is made on: it notes when the data ran out
    // under a read, and when the reader went looking again after that. On a
    // RegularFileInputStream it also tells a read that failed with an error
    // from one that met the file's end.
    class WatchedStream : public juce::InputStream
    {
    public:
        explicit WatchedStream (std::unique_ptr<juce::InputStream> source);

        // Whether a read of the file has failed with an error, at any time
        // since the stream was opened (forget leaves it).
        bool hasFailed() const noexcept;

        juce::int64 getTotalLength() override { return source->getTotalLength(); }
        bool isExhausted() override { return source->isExhausted(); }
        int read (void* destination, int numBytes) override;
        juce::int64 getPosition() override { return source->getPosition(); }
        bool setPosition (juce::int64 position) override;

        void forget() { cameShort = soughtAfterEnd = false; }
        bool cameShort = false;      // a read delivered fewer bytes than asked
        bool soughtAfterEnd = false; // a seek followed that
        juce::int64 bytesSinceSeek = 0;

    private:
        std::unique_ptr<juce::InputStream> source;
        const RegularFileInputStream* file = nullptr; // the source, when it is one
    };

    // Takes over the reader, which was made on the stream and owns it.
    CheckedSoundReader (std::unique_ptr<juce::AudioFormatReader> reader, WatchedStream& stream);
    ~CheckedSoundReader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    enum class Problem
    {
        none,
        shorterThanItsHeader, // the samples it holds are read, no further
        undecodable,          // its decoder failed before its end: nothing of it is used
        tooLong,              // it holds more than the limit: nothing of it is used
        stopped,              // the caller stopped the read: nothing of it is used
        unreadableSampleSize, // its reader cannot convert its samples: nothing of it is read
        readError             // a read of its file failed with an error: nothing of it is used
    };

    struct Contents
    {
        juce::int64 length = 0; // samples read into the buffer, from its start
        Problem problem = Problem::none;
    };

    // Reads the reader's sound from its start, in blocks, into the buffer
    // (sized to its channels and at least the samples read, silent beyond
    // them). Each block is silent before it is read: what a reader leaves
    // unwritten is silence. A decoder that fails in the last block ends the
    // sound before that block; one that fails earlier makes it undecodable. A
    // reader whose length falls below its claim while it is read (a decoder
    // that stopped for good) ends the sound there. Any reader will do; one of
    // these also stops where its file's data ends, whether its decoder goes on
    // or fails after its first block once it has read to the file's end
    // (MP3's fails so where its data ends): after its last whole frame when
    // the file is not compressed; else at the start of the block that ran out
    // of data, or after its last sample that is not silent when that lies
    // further. A WAV or AIFF reader whose sample size readsSampleSize refuses
    // is not read at all. A file whose stream reports a failed read (before
    // or while it is read) is a read error, never a file that ends there.
    // At most limit samples are read, into a buffer that grows as they come,
    // so a claim beyond what the file holds costs nothing. A sound that goes on
    // past the limit is too long; so is, unread, one that claims more from any
    // other reader, which cannot tell where its data ends, and one without
    // compression whose bytes hold a frame past the limit (only that frame is
    // read). Before it sizes the buffer, and before each block, it asks goOn
    // (when given) with the samples the buffer is to hold then (its first size
    // or a larger one); false stops it at once, its buffer emptied. What it
    // returns without samples leaves a buffer of one silent sample.
    // A length that is an estimate (lengthIsEstimateKey: an MP3 file's without
    // a tag that counts its frames) claims nothing: the sound is read until
    // its reader drops the key, its decoder having met the end of its data,
    // and is whole where it ends, before or after the estimate; its buffer
    // grows as it comes, up to the limit, past which it is too long. A decoder
    // that fails before then is taken by the rules above, against the estimate.
    static Contents readWhole (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer,
                               juce::int64 limit = std::numeric_limits<int>::max(),
                               const std::function<bool (juce::int64 capacity)>& goOn = nullptr);

    // False for a WAV or AIFF reader whose samples are not of 8, 16, 24 or 32
    // bits, the sizes its reader converts; true for any other reader.
    static bool readsSampleSize (const juce::AudioFormatReader& reader);

    // Ogg's page checksum: CRC-32 with the polynomial 0x04c11db7, not reflected,
    // from 0, over the page with its checksum field zero.
    static juce::uint32 oggPageChecksum (const juce::uint8* data, size_t size);

    // The key of a reader's metadataValues that the MP3 reader
    // (cmake/juce/formats-mp3.patch) sets while its length is an estimate
    // from the file's size, and removes when its decoder meets the end of its
    // data, having set its length to what it decoded.
    static constexpr const char* lengthIsEstimateKey = "LengthIsEstimate";

    static constexpr int blockSize = 4096;
    // The buffer's first size for a compressed file that claims more, in
    // samples: small, so that a claim its file does not hold costs little (it
    // is allocated and cleared whatever is read); the buffer doubles as the
    // samples come.
    static constexpr int firstCapacity = 1 << 16;

private:
    // Whether the data ran out under the last read: a file without compression
    // gives short reads only at the end of its data; a decoder also reads short
    // at the end of a whole file, but seeks again only when its data broke off.
    bool dataRanOut() const;

    // Whether the Ogg stream's bytes end with a whole, CRC-correct page that
    // ends the stream; the stream's position is left where it was.
    static bool oggStreamEndsWhole (juce::InputStream& stream);

    std::unique_ptr<juce::AudioFormatReader> source;
    WatchedStream& stream;
    bool uncompressed = false;
    bool lengthIsEstimate = false;
    bool claimedBeyondItsBytes = false;
    bool unreadableSamples = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CheckedSoundReader)
};
