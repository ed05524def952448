#include "base/CheckedSoundReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

CheckedSoundReader::WatchedStream::WatchedStream (std::unique_ptr<juce::InputStream> sourceToUse)
    : source (std::move (sourceToUse)), file (dynamic_cast<const RegularFileInputStream*> (source.get()))
{
}

bool CheckedSoundReader::WatchedStream::hasFailed() const noexcept
{
    return file != nullptr && file->hasFailed();
}

//==============================================================================
CheckedSoundReader::CheckedSoundReader (std::unique_ptr<juce::AudioFormatReader> reader, WatchedStream& watched)
    : juce::AudioFormatReader (nullptr, reader->getFormatName()), source (std::move (reader)), stream (watched)
{
    sampleRate = source->sampleRate;
    bitsPerSample = source->bitsPerSample;
    lengthInSamples = source->lengthInSamples;
    numChannels = source->numChannels;
    usesFloatingPointData = source->usesFloatingPointData;

    account = dynamic_cast<const DecoderAccount*> (source.get());
    unreadableSamples = ! readsSampleSize (*this);

    // Ogg Vorbis takes its length from the last whole page it finds: a file cut
    // short claims what it holds, and only its stream tells that it was cut.
    if (getFormatName() == juce::OggVorbisAudioFormat().getFormatName() && ! oggStreamEndsWhole (stream))
        cutShort = true;
}

juce::uint32 CheckedSoundReader::oggPageChecksum (const juce::uint8* data, size_t size)
{
    juce::uint32 crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= (juce::uint32) data[i] << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

bool CheckedSoundReader::oggStreamEndsWhole (juce::InputStream& stream)
{
    constexpr int headerSize = 27, longestPage = headerSize + 255 + 255 * 255, chunk = 1 << 16;
    const auto total = stream.getTotalLength();
    if (total < 0)
        return true; // nothing to tell it by

    // The stream's last page is the last whole, CRC-correct one in the file:
    // bytes that follow it (a tag) are no part of it, as decoders skip them.
    // It is looked for from the end back, a chunk at a time, with a page's
    // length more read after each chunk so that a page that begins in it is
    // whole there. "OggS" may also lie in a page's data or in a tag: bytes
    // full of it cost no more checksums than a few times the file's size, and
    // then the stream is taken as not whole.
    const auto position = stream.getPosition();
    std::vector<juce::uint8> window ((size_t) juce::jmin<juce::int64> (total, chunk + longestPage));
    auto checksumBudget = 4 * total + 2 * (juce::int64) longestPage;
    int endsTheStream = -1; // of the last page found: 1 or 0; -1 while none is
    for (auto chunkEnd = total; chunkEnd > 0 && endsTheStream < 0; chunkEnd -= chunk)
    {
        const auto chunkStart = juce::jmax<juce::int64> (0, chunkEnd - chunk);
        const auto size = (int) (juce::jmin (total, chunkEnd + longestPage) - chunkStart);
        if (! stream.setPosition (chunkStart) || stream.read (window.data(), size) != size)
            break;

        for (int at = (int) (chunkEnd - chunkStart) - 1; at >= 0 && endsTheStream < 0; --at)
        {
            auto* page = window.data() + at;
            if (at + headerSize > size || std::memcmp (page, "OggS", 4) != 0 || page[4] != 0
                || at + headerSize + page[26] > size)
                continue;

            int end = at + headerSize + page[26];
            for (int i = 0; i < page[26]; ++i)
                end += page[headerSize + i];
            if (end > size)
                continue;

            checksumBudget -= end - at;
            if (checksumBudget < 0)
            {
                endsTheStream = 0;
                break;
            }
            juce::uint8 stored[4];
            std::memcpy (stored, page + 22, 4);
            std::memset (page + 22, 0, 4);
            if (oggPageChecksum (page, (size_t) (end - at)) == juce::ByteOrder::littleEndianInt (stored))
                endsTheStream = (page[5] & 0x04) != 0 ? 1 : 0;
            std::memcpy (page + 22, stored, 4);
        }
    }
    stream.setPosition (position);
    return endsTheStream == 1;
}

CheckedSoundReader::~CheckedSoundReader() = default;

bool CheckedSoundReader::readsSampleSize (const juce::AudioFormatReader& reader)
{
    const auto format = reader.getFormatName();
    if (format != juce::WavAudioFormat().getFormatName() && format != juce::AiffAudioFormat().getFormatName())
        return true;
    const auto bits = reader.bitsPerSample;
    return bits == 8 || bits == 16 || bits == 24 || bits == 32 || (bits == 64 && reader.usesFloatingPointData);
}

bool CheckedSoundReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                      juce::int64 startSampleInFile, int numSamples)
{
    if (unreadableSamples)
    {
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                std::fill_n (destChannels[c] + startOffsetInDestBuffer, numSamples, 0);
        return false;
    }

    const bool read = source->readSamples (destChannels, numDestChannels, startOffsetInDestBuffer,
                                           startSampleInFile, numSamples);
    // A decoder that meets the end of its data before the length its file
    // states ends the sound there.
    lengthInSamples = source->lengthInSamples;
    return read;
}

CheckedSoundReader::Contents CheckedSoundReader::readWhole (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer,
                                                           juce::int64 limit,
                                                           const std::function<bool (juce::int64 capacity)>& goOn)
{
    auto* checked = dynamic_cast<CheckedSoundReader*> (&reader);
    const auto* account = checked != nullptr ? checked->account : dynamic_cast<const DecoderAccount*> (&reader);
    const auto channels = (int) reader.numChannels;
    limit = juce::jlimit<juce::int64> (0, std::numeric_limits<int>::max(), limit);

    const auto nothing = [&buffer, channels] (Problem problem)
    {
        buffer.setSize (channels, 1);
        buffer.clear();
        return Contents { 0, problem };
    };
    std::vector<float*> pointers ((size_t) channels);

    // Nothing of a file that failed to read is trusted, its header included.
    const auto failed = [checked] { return checked != nullptr && checked->stream.hasFailed(); };
    if (failed())
        return nothing (Problem::readError);

    if (! readsSampleSize (reader))
        return nothing (Problem::unreadableSampleSize);

    // What its file says it holds, and where its data ends once known: the
    // sound is what its decoder decodes, past what its file states too.
    // Where that is not known yet, it is read up to what its file states (or,
    // when that is nothing, until its decoder meets the end of its data).
    constexpr auto unknown = std::numeric_limits<juce::int64>::max();
    const auto stated = account != nullptr ? account->getStatedLength() : juce::jmax<juce::int64> (0, reader.lengthInSamples);
    const auto dataEnd = [account] { return account != nullptr ? account->getDataEnd() : -1; };
    const bool endKnown = dataEnd() >= 0;
    const auto holds = endKnown ? dataEnd() : stated >= 0 ? stated : unknown;

    // Known to hold more than the limit: a reader without an account would
    // fill its claim with silence past its data. Otherwise the data may end
    // before the limit: it is read that far to see.
    if (holds > limit && (account == nullptr || endKnown))
        return nothing (Problem::tooLong);
    const auto toRead = juce::jmin (holds, limit);

    // The buffer's first size: what is to be read when its decoder knows where
    // its data ends, else small. It grows as far as what is to be read.
    auto capacity = juce::jmax<juce::int64> (1, endKnown ? toRead : juce::jmin<juce::int64> (toRead, firstCapacity));
    if (goOn != nullptr && ! goOn (capacity))
        return nothing (Problem::stopped);
    buffer.setSize (channels, (int) capacity); // written as it is read; the rest is cleared at the end

    Contents contents { toRead, Problem::none };
    bool ended = false; // its data ended before what was to be read
    for (juce::int64 start = 0; start < toRead; start += blockSize)
    {
        const int count = (int) juce::jmin<juce::int64> (blockSize, toRead - start);
        if (start + count > buffer.getNumSamples())
            capacity = juce::jmin (toRead, juce::jmax (start + count, 2 * (juce::int64) buffer.getNumSamples()));
        if (goOn != nullptr && ! goOn (capacity))
            return nothing (Problem::stopped);
        if (capacity > buffer.getNumSamples())
            buffer.setSize (channels, (int) capacity, true, false, true);
        for (int c = 0; c < channels; ++c)
        {
            pointers[(size_t) c] = buffer.getWritePointer (c, (int) start);
            juce::FloatVectorOperations::clear (pointers[(size_t) c], count);
        }

        const bool read = reader.read (pointers.data(), channels, start, count);
        if (failed())
            return nothing (Problem::readError);
        if (account == nullptr)
        {
            if (! read)
                return nothing (Problem::undecodable);
            continue;
        }

        if (account->hasDecoderFailed())
            return nothing (Problem::undecodable);
        if (dataEnd() >= 0 && dataEnd() < start + count)
        {
            contents.length = juce::jmax<juce::int64> (0, dataEnd());
            ended = true;
            break;
        }
    }

    // A decoder that failed before anything was to be read (on its header).
    if (account != nullptr && account->hasDecoderFailed())
        return nothing (Problem::undecodable);

    // Read as far as the limit, and its data goes on.
    if (! ended && toRead < holds)
        return nothing (Problem::tooLong);

    if (account != nullptr && account->metAnotherFormat())
        contents.problem = Problem::changesFormat;
    else if ((stated >= 0 && contents.length < stated) || (checked != nullptr && checked->cutShort))
        contents.problem = Problem::shorterThanItsHeader;

    buffer.clear ((int) contents.length, buffer.getNumSamples() - (int) contents.length);
    return contents;
}
