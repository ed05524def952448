#include "base/SharedAudioFormatManager.h"
#include "base/CheckedSoundReader.h"
#include "base/RegularFileInputStream.h"

#include <cmath>
#include <cstring>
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
                          { return createReaderOfItsFormat (std::unique_ptr<juce::InputStream> (watched)); });
}

juce::AudioFormatReader* SharedAudioFormatManager::createReaderOfItsFormat (std::unique_ptr<juce::InputStream> stream)
{
    // The formats whose files all begin with their own name, and the reader of each.
    static const std::pair<const char*, juce::String> signatures[] = {
        { "fLaC", juce::FlacAudioFormat().getFormatName() },
        { "OggS", juce::OggVorbisAudioFormat().getFormatName() },
        { "FORM", juce::AiffAudioFormat().getFormatName() },
    };

    const auto start = stream->getPosition();
    char head[4] = {};
    const bool hasHead = stream->read (head, 4) == 4;
    stream->setPosition (start);

    juce::String only;
    for (const auto& [signature, format] : signatures)
        if (hasHead && std::memcmp (head, signature, 4) == 0)
            only = format;

    for (int i = 0; i < getNumKnownFormats(); ++i)
    {
        auto* format = getKnownFormat (i);
        if (only.isNotEmpty() && format->getFormatName() != only)
            continue;
        if (auto* reader = format->createReaderFor (stream.get(), false))
        {
            stream.release(); // the reader's now
            return reader;
        }
        stream->setPosition (start);
    }
    return nullptr;
}

std::unique_ptr<juce::AudioFormatReader> SharedAudioFormatManager::createSoundReader (const SoundLocation& location)
{
    auto stream = createSoundInputStream (location);
    if (stream == nullptr)
        return nullptr;

    return std::unique_ptr<juce::AudioFormatReader> (createReaderFor (std::move (stream)));
}
