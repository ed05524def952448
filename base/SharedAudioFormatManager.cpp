#include "base/SharedAudioFormatManager.h"
#include "base/CheckedSoundReader.h"
#include "base/RegularFileInputStream.h"

#include <cmath>

SharedAudioFormatManager::SharedAudioFormatManager()
{
    registerBasicFormats();
}

bool SharedAudioFormatManager::isUsable (const juce::AudioFormatReader& reader)
{
    return reader.numChannels >= 1 && reader.numChannels <= maximumChannels
           && std::isfinite (reader.sampleRate)
           && reader.sampleRate >= lowestSampleRate && reader.sampleRate <= highestSampleRate
           && reader.lengthInSamples >= 0;
}

namespace
{
juce::AudioFormatReader* usableOrNull (juce::AudioFormatReader* made)
{
    std::unique_ptr<juce::AudioFormatReader> reader (made);
    return reader != nullptr && SharedAudioFormatManager::isUsable (*reader) ? reader.release() : nullptr;
}
} // namespace

juce::AudioFormatReader* SharedAudioFormatManager::createReaderForRegularFile (juce::AudioFormatManager& formats,
                                                                          const juce::File& file)
{
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (! format->canHandleFile (file))
            continue;

        auto stream = RegularFileInputStream::open (file);
        if (stream == nullptr)
            return nullptr;
        if (auto* reader = format->createReaderFor (stream.release(), true))
            return reader;
    }
    return nullptr;
}

juce::AudioFormatReader* SharedAudioFormatManager::createReaderFor (const juce::File& file)
{
    return usableOrNull (createReaderForRegularFile (*this, file));
}

juce::AudioFormatReader* SharedAudioFormatManager::createReaderFor (std::unique_ptr<juce::InputStream> stream)
{
    if (stream == nullptr)
        return nullptr;

    // The format's reader owns the stream, and with it the watch on its data.
    auto* watched = new CheckedSoundReader::WatchedStream (std::move (stream));
    std::unique_ptr<juce::AudioFormatReader> made (
        AudioFormatManager::createReaderFor (std::unique_ptr<juce::InputStream> (watched)));
    if (made == nullptr)
        return nullptr;

    // Checked as the wrapper sees it: it bounds what the header claims.
    return usableOrNull (new CheckedSoundReader (std::move (made), *watched));
}

std::unique_ptr<juce::AudioFormatReader> SharedAudioFormatManager::createSoundReader (const SoundLocation& location)
{
    auto stream = createSoundInputStream (location);
    if (stream == nullptr)
        return nullptr;

    return std::unique_ptr<juce::AudioFormatReader> (createReaderFor (std::move (stream)));
}
