#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include "base/DecoderAccount.h"
#include "base/RegularFileInputStream.h"

#include <functional>
#include <limits>
#include <memory>

// A sound file's reader that reads only what the file holds. A header may
// claim more samples than the file has (a file cut short, or a length no file
// could hold), where the framework's readers give silence; a decoder may fail
// on data that is no sound at all; a file may fail to read. The program's
// readers (SharedAudioFormatManager: the framework's, and libmpg123's for MP3)
// each give their own account of where their sound ends (DecoderAccount),
// made on a stream that tells a read that failed with an error from one that
// met the file's end. readWhole reads a sound only as far as that account goes.
// An Ogg Vorbis file claims what its pages hold, cut or not: one whose last
// whole page does not end the stream is shorter than it says. A WAV or AIFF
// file whose samples are of a size its reader cannot convert
// (readsSampleSize) is never read: this reader gives silence and false.
// Its length is its reader's, which falls where a decoder that meets the end
// of its data before the length its file states (FLAC, Ogg Vorbis) ends the
// sound, so that a player of it (the side bar's preview) stops there.
class CheckedSoundReader : public juce::AudioFormatReader
{
public:
    // The stream a format's reader is made on: on a RegularFileInputStream it
    // tells a read that failed with an error from one that met the file's end.
    class WatchedStream : public juce::InputStream
    {
    public:
        explicit WatchedStream (std::unique_ptr<juce::InputStream> source);

        // Whether a read of the file has failed with an error, at any time
        // since the stream was opened.
        bool hasFailed() const noexcept;

        juce::int64 getTotalLength() override { return source->getTotalLength(); }
        bool isExhausted() override { return source->isExhausted(); }
        int read (void* destination, int numBytes) override { return source->read (destination, numBytes); }
        juce::int64 getPosition() override { return source->getPosition(); }
        bool setPosition (juce::int64 position) override { return source->setPosition (position); }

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
        shorterThanItsHeader, // it holds less than its file says: the samples it holds are read, no further
        undecodable,          // its decoder failed on what it read: nothing of it is used
        tooLong,              // it holds more than the limit: nothing of it is used
        stopped,              // the caller stopped the read: nothing of it is used
        unreadableSampleSize, // its reader cannot convert its samples: nothing of it is read
        readError,            // a read of its file failed with an error: nothing of it is used
        changesFormat         // its rate or channels change part way: its first part is read, no further
    };

    struct Contents
    {
        juce::int64 length = 0; // samples read into the buffer, from its start
        Problem problem = Problem::none;
    };

    // Reads the reader's sound from its start, in blocks, into the buffer
    // (sized to its channels and at least the samples read, silent beyond
    // them). Each block is silent before it is read: what a reader leaves
    // unwritten is silence. A reader that gives its account (DecoderAccount:
    // the program's all do) is read as far as its decoder decodes:
    // - where it knows where its data ends (WAV and AIFF, and MP3, as they
    //   open), that far, past the length its file states too (an MP3 file's
    //   tag counts the frames of the first of two files joined);
    // - else up to the length its file states, or, when it states none, until
    //   its decoder meets the end of its data;
    // - a decoder that fails on what it read (its header too, when nothing
    //   is to be read past it) makes the sound undecodable;
    // - a sound whose data ends before the length its file states is shorter
    //   than its header (so is an Ogg Vorbis file cut short, whatever its
    //   pages claim);
    // - a decoder that met a frame of another rate or number of channels ends
    //   the sound before it: it changes format.
    // Any other reader is read as far as its length claims, and a read it
    // fails makes the sound undecodable. A WAV or AIFF reader whose sample size
    // readsSampleSize refuses is not read at all. A file whose stream reports a
    // failed read (before, while or just after it is read) is a read error,
    // never a file that ends there.
    // At most limit samples are read, into a buffer that grows as they come,
    // so a claim beyond what the file holds costs nothing. A sound known to
    // hold more than the limit is too long, unread (a reader that knows where
    // its data ends knows it, any other reader's claim is taken as it is); one
    // whose data goes on past the limit is too long once read that far. Before
    // it sizes the buffer, and before each block, it asks goOn (when given)
    // with the samples the buffer is to hold then (its first size or a larger
    // one); false stops it at once, its buffer emptied. What it returns without
    // samples leaves a buffer of one silent sample.
    static Contents readWhole (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer,
                               juce::int64 limit = std::numeric_limits<int>::max(),
                               const std::function<bool (juce::int64 capacity)>& goOn = nullptr);

    // False for a WAV or AIFF reader whose samples are not of 8, 16, 24 or 32
    // bits or 64-bit floats, the sizes its reader converts; true for any other
    // reader.
    static bool readsSampleSize (const juce::AudioFormatReader& reader);

    // Ogg's page checksum: CRC-32 with the polynomial 0x04c11db7, not reflected,
    // from 0, over the page with its checksum field zero.
    static juce::uint32 oggPageChecksum (const juce::uint8* data, size_t size);

    static constexpr int blockSize = 4096;
    // The buffer's first size for a file whose data's end is not known yet,
    // in samples: small, so that a claim its file does not hold costs little
    // (it is allocated and cleared whatever is read); the buffer doubles as
    // the samples come.
    static constexpr int firstCapacity = 1 << 16;

private:
    // Whether the Ogg stream's last whole, CRC-correct page ends the stream:
    // bytes after it (a tag) are none of the stream's, and a file cut inside
    // a page ends with an earlier one. At a cost in proportion to the file;
    // the stream's position is left where it was.
    static bool oggStreamEndsWhole (juce::InputStream& stream);

    std::unique_ptr<juce::AudioFormatReader> source;
    WatchedStream& stream;
    const DecoderAccount* account = nullptr; // the source's, when it gives one
    bool cutShort = false;                   // an Ogg stream that does not end with its last page
    bool unreadableSamples = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CheckedSoundReader)
};
