#include "base/CheckedSoundReader.h"
#include "base/SharedAudioFormatManager.h"

#include <cstdlib>
#include <cstring>

extern "C" size_t LLVMFuzzerMutate (uint8_t* data, size_t size, size_t maxSize);

// Any bytes as a sound file in a library, read as the analysis reads one: a
// reader from the shared format manager (every registered format is tried,
// whatever the file's name) and its sound read whole into a buffer. Every
// decoder thus meets every input, the MP3 decoder above all, which takes much
// that the others refuse. Besides libFuzzer's own changes, the mutator sets
// right again, most times, the checksums that would have a decoder drop what
// was changed before it decodes it: each whole Ogg page's and each FLAC frame
// header's.
namespace
{
// At most this many samples a channel are read: a claimed length costs the
// target no more than 64 channels of it (4 MB), and a decoder's every path is
// still met within them (14 MP3 frames, 4 blocks of the reader).
constexpr juce::int64 sampleLimit = 1 << 14;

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
    size = LLVMFuzzerMutate (data, size, maxSize);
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

    std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, size, false)));
    if (reader == nullptr)
        return 0;

    juce::AudioBuffer<float> buffer;
    const auto contents = CheckedSoundReader::readWhole (*reader, buffer, sampleLimit);

    // What was read lies in the buffer, and nothing is heard past it.
    if (contents.length < 0 || contents.length > buffer.getNumSamples() || buffer.getNumChannels() != (int) reader->numChannels)
        std::abort();
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = (int) contents.length; i < buffer.getNumSamples(); ++i)
            if (buffer.getSample (c, i) != 0.0f)
                std::abort();

    return 0;
}
