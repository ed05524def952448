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

CheckedSoundReader::Contents CheckedSoundReader::readWhole (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer)
{
    const auto length = juce::jmax<juce::int64> (0, reader.lengthInSamples);
    const auto channels = (int) reader.numChannels;
    buffer.setSize (channels, (int) juce::jmax<juce::int64> (1, length));
    buffer.clear();

    auto* checked = dynamic_cast<CheckedSoundReader*> (&reader);
    if (checked != nullptr)
        checked->stream.forget(); // what opening the file did counts for nothing

    Contents contents { length, Problem::none };
    std::vector<float*> pointers ((size_t) channels);
    juce::int64 firstShortBlock = -1, lastSound = -1;

    for (juce::int64 start = 0; start < length; start += blockSize)
    {
        const int count = (int) juce::jmin<juce::int64> (blockSize, length - start);
        for (int c = 0; c < channels; ++c)
            pointers[(size_t) c] = buffer.getWritePointer (c, (int) start);

        if (! reader.read (pointers.data(), channels, start, count))
        {
            // A decoder that fails before the file's last block reads something
            // that is no sound; in the last one, a file cut short.
            if (start + count < length)
            {
                buffer.clear();
                return { 0, Problem::undecodable };
            }
            buffer.clear ((int) start, count);
            contents = { start, Problem::shorterThanItsHeader };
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
            buffer.clear ((int) contents.length, (int) (start + count - contents.length));
            break;
        }
    }
    return contents;
}
