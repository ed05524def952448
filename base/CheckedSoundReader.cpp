#include "base/CheckedSoundReader.h"

#include <vector>

CheckedSoundReader::WatchedStream::WatchedStream (std::unique_ptr<juce::InputStream> sourceToUse)
    : source (std::move (sourceToUse))
{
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
    metadataValues = source->metadataValues;

    uncompressed = getFormatName() == juce::WavAudioFormat().getFormatName()
                   || getFormatName() == juce::AiffAudioFormat().getFormatName();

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
}

CheckedSoundReader::~CheckedSoundReader() = default;

bool CheckedSoundReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                      juce::int64 startSampleInFile, int numSamples)
{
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

    const auto nothing = [&buffer, channels] (Problem problem)
    {
        buffer.setSize (channels, 1);
        buffer.clear();
        return Contents { 0, problem };
    };
    std::vector<float*> pointers ((size_t) channels);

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

    auto capacity = toRead;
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
            pointers[(size_t) c] = buffer.getWritePointer (c, (int) start);

        if (! reader.read (pointers.data(), channels, start, count))
        {
            // A decoder that fails before the file's last block reads something
            // that is no sound; in the last one, a file cut short.
            if (start + count < claimed)
                return nothing (Problem::undecodable);
            contents = { start, Problem::shorterThanItsHeader };
            ended = true;
            break;
        }

        if (checked == nullptr)
            continue;

        for (int i = count; --i >= 0 && lastSound < start;)
            for (int c = 0; c < channels; ++c)
                if (pointers[(size_t) c][i] != 0.0f)
                    lastSound = start + i;

        if (firstShortBlock < 0 && checked->stream.cameShort)
            firstShortBlock = start;

        if (checked->dataRanOut())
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

    if (claimed > limit && ! ended)
        return nothing (Problem::tooLong);

    buffer.clear ((int) contents.length, buffer.getNumSamples() - (int) contents.length);
    return contents;
}
