#include "base/SharedAudioFormatManager.h"
#include "base/CheckedSoundReader.h"
#include "base/RegularFileInputStream.h"

#include <cmath>
#include <functional>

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

// The format's reader on the stream, checked as the wrapper sees it: it bounds
// what the header claims. The format's reader owns the stream, and with it
// the watch on its data.
juce::AudioFormatReader* checkedOrNull (std::unique_ptr<juce::InputStream> stream,
                                        const std::function<juce::AudioFormatReader* (juce::InputStream*)>& make)
{
    auto* watched = new CheckedSoundReader::WatchedStream (std::move (stream));
    std::unique_ptr<juce::AudioFormatReader> made (make (watched));
    if (made == nullptr)
        return nullptr;
    return usableOrNull (new CheckedSoundReader (std::move (made), *watched));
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

        bool made = false;
        auto* reader = checkedOrNull (std::move (stream), [format, &made] (juce::InputStream* watched)
                                      {
                                          auto* formatReader = format->createReaderFor (watched, true);
                                          made = formatReader != nullptr;
                                          return formatReader;
                                      });
        if (made)
            return reader;
    }
    return nullptr;
}

juce::AudioFormatReader* SharedAudioFormatManager::createReaderFor (const juce::File& file)
{
    return createReaderForRegularFile (*this, file);
}

juce::AudioFormatReader* SharedAudioFormatManager::createReaderFor (std::unique_ptr<juce::InputStream> stream)
{
    if (stream == nullptr)
        return nullptr;

    return checkedOrNull (std::move (stream), [this] (juce::InputStream* watched)
                          { return AudioFormatManager::createReaderFor (std::unique_ptr<juce::InputStream> (watched)); });
}

std::unique_ptr<juce::AudioFormatReader> SharedAudioFormatManager::createSoundReader (const SoundLocation& location)
{
    auto stream = createSoundInputStream (location);
    if (stream == nullptr)
        return nullptr;

    return std::unique_ptr<juce::AudioFormatReader> (createReaderFor (std::move (stream)));
}
