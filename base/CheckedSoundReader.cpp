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

int CheckedSoundReader::WatchedStream::read (void* destination, int numBytes)
{
    const int got = source->read (destination, numBytes);
    if (numBytes > 0 && got < numBytes)
        cameShort = true;
    bytesSinceSeek += juce::jmax (0, got);
    return got;
}

bool CheckedSoundReader::WatchedStream::setPosition (juce::int64 position)
{
    if (cameShort)
        soughtAfterEnd = true;
    bytesSinceSeek = 0;
    return source->setPosition (position);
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

    uncompressed = getFormatName() == juce::WavAudioFormat().getFormatName()
                   || getFormatName() == juce::AiffAudioFormat().getFormatName();
    lengthIsEstimate = source->metadataValues.containsKey (lengthIsEstimateKey);
    unreadableSamples = ! readsSampleSize (*this);

    // The frames the file's bytes could hold, header and all.
    const auto bytesPerFrame = (juce::int64) numChannels * bitsPerSample / 8;
    if (uncompressed && bytesPerFrame > 0)
    {
        const auto mostFrames = juce::jmax<juce::int64> (0, stream.getTotalLength()) / bytesPerFrame;
        if (lengthInSamples < 0 || lengthInSamples > mostFrames)
        {
            lengthInSamples = source->lengthInSamples = mostFrames;
            claimedBeyondItsBytes = true;
        }
    }

    // Ogg Vorbis takes its length from the last whole page it finds: a file cut
    // short claims what it holds, and only its stream tells that it was cut.
    if (getFormatName() == juce::OggVorbisAudioFormat().getFormatName() && ! oggStreamEndsWhole (stream))
        claimedBeyondItsBytes = true;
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
    constexpr int headerSize = 27, longestPage = headerSize + 255 + 255 * 255;
    const auto total = stream.getTotalLength();
    if (total < 0)
        return true; // nothing to tell it by

    const auto size = (int) juce::jmin<juce::int64> (total, longestPage);
    std::vector<juce::uint8> tail ((size_t) size);
    const auto position = stream.getPosition();
    const bool read = stream.setPosition (total - size) && stream.read (tail.data(), size) == size;
    stream.setPosition (position);
    if (! read)
        return false;

    // The last page ends where the bytes end; "OggS" may also lie in a page's data.
    for (int at = size - headerSize; at >= 0; --at)
    {
        auto* page = tail.data() + at;
        if (std::memcmp (page, "OggS", 4) != 0 || at + headerSize + page[26] > size)
            continue;

        int end = at + headerSize + page[26];
        for (int i = 0; i < page[26]; ++i)
            end += page[headerSize + i];
        if (end != size)
            continue;

        juce::uint8 stored[4];
        std::memcpy (stored, page + 22, 4);
        std::memset (page + 22, 0, 4);
        const bool whole = oggPageChecksum (page, (size_t) (end - at)) == juce::ByteOrder::littleEndianInt (stored)
                           && (page[5] & 0x04) != 0; // the end of the stream
        std::memcpy (page + 22, stored, 4);
        if (whole)
            return true;
    }
    return false;
}

CheckedSoundReader::~CheckedSoundReader() = default;

bool CheckedSoundReader::readsSampleSize (const juce::AudioFormatReader& reader)
{
    const auto format = reader.getFormatName();
    if (format != juce::WavAudioFormat().getFormatName() && format != juce::AiffAudioFormat().getFormatName())
        return true;
    const auto bits = reader.bitsPerSample;
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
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
    return source->readSamples (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);
}

bool CheckedSoundReader::dataRanOut() const
{
    return uncompressed ? stream.cameShort : stream.soughtAfterEnd;
}

CheckedSoundReader::Contents CheckedSoundReader::readWhole (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer,
                                                           juce::int64 limit,
                                                           const std::function<bool (juce::int64 capacity)>& goOn)
{
    auto* checked = dynamic_cast<CheckedSoundReader*> (&reader);
    const auto claimed = juce::jmax<juce::int64> (0, reader.lengthInSamples);
    const auto channels = (int) reader.numChannels;
    limit = juce::jlimit<juce::int64> (0, std::numeric_limits<int>::max(), limit);
    const auto toRead = juce::jmin (claimed, limit);
    const bool estimated = checked != nullptr && checked->lengthIsEstimate;
    const auto mostToRead = estimated ? limit : toRead; // an estimate is read past to where its decoder ends

    const auto nothing = [&buffer, channels] (Problem problem)
    {
        buffer.setSize (channels, 1);
        buffer.clear();
        return Contents { 0, problem };
    };
    std::vector<float*> pointers ((size_t) channels);

    if (! readsSampleSize (reader))
        return nothing (Problem::unreadableSampleSize);

    // Nothing of a file that failed to read is trusted, its header included.
    const auto failed = [checked] { return checked != nullptr && checked->stream.hasFailed(); };
    if (failed())
        return nothing (Problem::readError);

    // A decoder that stopped for good lowers its length to what it gave.
    auto* lengthSource = checked != nullptr ? checked->source.get() : &reader;

    // Any other reader would fill its claim with silence past its data.
    if (checked == nullptr && claimed > limit)
        return nothing (Problem::tooLong);

    // Without compression, bytes that hold what the header claims hold a
    // frame past the limit too: one frame read there tells it.
    if (checked != nullptr && checked->uncompressed && claimed > limit && ! checked->claimedBeyondItsBytes)
    {
        juce::AudioBuffer<float> frame (channels, 1);
        for (int c = 0; c < channels; ++c)
            pointers[(size_t) c] = frame.getWritePointer (c);
        checked->stream.forget();
        if (reader.read (pointers.data(), channels, limit, 1) && ! checked->stream.cameShort)
            return nothing (Problem::tooLong);
    }

    // Past an estimate, room for the blocks in which its decoder tells its end
    // (a buffer that outgrows that grows as far as the limit).
    const auto expected = estimated ? juce::jmin (limit, toRead + 2 * blockSize) : toRead;
    auto capacity = expected;
    if (checked != nullptr && ! checked->uncompressed)
        capacity = juce::jmin<juce::int64> (capacity, firstCapacity);
    capacity = juce::jmax<juce::int64> (1, capacity);
    if (goOn != nullptr && ! goOn (capacity))
        return nothing (Problem::stopped);
    buffer.setSize (channels, (int) capacity); // written as it is read; the rest is cleared at the end

    if (checked != nullptr)
        checked->stream.forget(); // what opening the file did counts for nothing

    Contents contents { toRead, checked != nullptr && checked->claimedBeyondItsBytes ? Problem::shorterThanItsHeader
                                                                                      : Problem::none };
    bool ended = false; // before what the header claims
    juce::int64 firstShortBlock = -1, lastSound = -1;

    auto end = mostToRead; // lowered when the reader's length falls
    for (juce::int64 start = 0; start < end; start += blockSize)
    {
        const int count = (int) juce::jmin<juce::int64> (blockSize, end - start);
        if (start + count > buffer.getNumSamples())
            capacity = juce::jmin (start + count > expected ? mostToRead : expected,
                                   juce::jmax (start + count, 2 * (juce::int64) buffer.getNumSamples()));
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
        if (estimated && ! lengthSource->metadataValues.containsKey (lengthIsEstimateKey))
        {
            // Its decoder met the end of its data: its length is what it decoded.
            contents = { juce::jlimit<juce::int64> (0, start + count, lengthSource->lengthInSamples), Problem::none };
            ended = true;
            break;
        }
        if (lengthSource->lengthInSamples < juce::jmin (claimed, end))
        {
            end = juce::jmax<juce::int64> (0, lengthSource->lengthInSamples);
            contents = { end, Problem::shorterThanItsHeader };
            ended = true;
            if (start + count >= end)
                break;
        }

        if (checked != nullptr)
        {
            // What a failed read wrote before it failed is sound too.
            for (int i = count; --i >= 0 && lastSound < start;)
                for (int c = 0; c < channels; ++c)
                    if (pointers[(size_t) c][i] != 0.0f)
                        lastSound = start + i;

            if (firstShortBlock < 0 && checked->stream.cameShort)
                firstShortBlock = start;
        }

        // A decoder that fails after its first block, having read its file to
        // the end, read a file cut short (MP3's fails so where its data ends).
        // One whose length is an estimate reads on until it tells its end.
        const bool ranOut = checked != nullptr
                            && (read ? ! estimated && checked->dataRanOut() : start > 0 && checked->stream.cameShort);
        if (! read && ! ranOut)
        {
            // A decoder that fails before the file's last block reads something
            // that is no sound; in the last one, a file cut short.
            if (start + count < (ended ? end : claimed))
                return nothing (Problem::undecodable);
            contents = { start, Problem::shorterThanItsHeader };
            ended = true;
            break;
        }

        if (ranOut)
        {
            // What lies past the data is the reader's silence. Without compression
            // the block's bytes from its own seek give its whole frames.
            const int bytesPerFrame = channels * (int) reader.bitsPerSample / 8;
            if (checked->uncompressed && bytesPerFrame > 0)
                contents.length = start + checked->stream.bytesSinceSeek / bytesPerFrame;
            else
                contents.length = juce::jmax (firstShortBlock, lastSound + 1);
            contents.problem = Problem::shorterThanItsHeader;
            ended = true;
            break;
        }
    }

    if ((claimed > limit || estimated) && ! ended)
        return nothing (Problem::tooLong);

    buffer.clear ((int) contents.length, buffer.getNumSamples() - (int) contents.length);
    return contents;
}
