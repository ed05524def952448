#include "audio/recording/SilenceTrimmer.h"
#include "base/CheckedSoundReader.h"
#include "base/RegularFileInputStream.h"
#include "base/SharedAudioFormatManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" size_t LLVMFuzzerMutate (uint8_t* data, size_t size, size_t maxSize);

// Any bytes as a sound file, read twice:
// - from memory, by a reader from the shared format manager on which every
//   registered format is tried (the framework's createReaderFor), whatever
//   the file's name: every decoder thus meets every input, the MP3 decoder
//   above all, which takes much that the others refuse;
// - as the program reads a sound in a library: written to a regular file,
//   opened as a RegularFileInputStream and read by the reader of its format
//   (createReaderOfItsFormat).
// Each reader is read whole into a buffer (readWhole), as the analysis reads
// it, to its end or a budget of samples; then in blocks into two channels,
// with seeks, as the side bar's preview plays it. The program makes a reader
// for each; here one serves both in turn, so that a long header costs its
// time once. Last, the file is handed to the silence trimmer as a finished
// recording, which opens it by its name (a WAV file's) and may replace it
// with its trimmed copy.
// Every read that either reader reports done is checked to have written each
// sample it was asked for. Besides libFuzzer's own changes, which half the
// time go to a long file's first kilobyte only, where most of its header lies,
// the mutator sets right again, most times, the checksums that would have a
// decoder drop what was changed before it decodes it: each whole Ogg page's
// and each FLAC frame header's.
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
} // namespace

extern "C" size_t LLVMFuzzerCustomMutator (uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    constexpr size_t head = 1024;
    if (size > head && (seed >> 2) % 2 == 0)
    {
        // The rest follows the changed head, unchanged, as far as it fits.
        std::vector<uint8_t> changed (data, data + head);
        changed.resize (juce::jmin (2 * head, maxSize));
        changed.resize (LLVMFuzzerMutate (changed.data(), head, changed.size()));
        const auto rest = juce::jmin (size - head, maxSize - changed.size());
        std::memmove (data + changed.size(), data + head, rest);
        std::memcpy (data, changed.data(), changed.size());
        size = changed.size() + rest;
    }
    else
    {
        size = LLVMFuzzerMutate (data, size, maxSize);
    }
    if (seed % 4 != 0) // else a checksum that fails is met too
    {
        setOggChecksums (data, size);
        setFlacHeaderChecksums (data, size);
    }
    return size;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static SharedAudioFormatManager formats;
    static const InputFolder folder;

    Plan plan (data, size);
    const auto analyseAndPreview = [&plan] (std::unique_ptr<juce::AudioFormatReader> reader)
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
                                   [] (std::unique_ptr<juce::InputStream> stream)
                                   { return formats.juce::AudioFormatManager::createReaderFor (std::move (stream)); }));

    const auto file = folder.write (data, size);
    auto stream = RegularFileInputStream::open (file);
    if (stream == nullptr)
        fail ("cannot open " + file.getFullPathName());
    analyseAndPreview (makeReader (std::move (stream), [] (std::unique_ptr<juce::InputStream> watched)
                                   { return formats.createReaderOfItsFormat (std::move (watched)); }));

    SilenceTrimmer::trimRecording (file, formats);
    return 0;
}
