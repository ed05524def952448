/*
 * Builds every sound reader the program hands out. Each format's reader is made on a
 * CheckedSoundReader::WatchedStream, wrapped in a CheckedSoundReader that watches the same stream,
 * and kept only when isUsable accepts it. A file goes through createReaderForRegularFile, which
 * picks formats by extension and opens a fresh RegularFileInputStream for each. A stream or a
 * SoundLocation goes through createReaderOfItsFormat, which picks the format from the stream's
 * first bytes. Read failures seen by the watched stream reach the caller through readFailed on
 * both paths.
 */
#include "base/SharedAudioFormatManager.h"
#include "base/CheckedSoundReader.h"
#include "base/LeadingId3Tags.h"
#include "base/Mpg123AudioFormat.h"
#include "base/RegularFileInputStream.h"

#include <cmath>
#include <cstring>
#include <functional>

SharedAudioFormatManager::SharedAudioFormatManager()
{
    registerBasicFormats();
    // Last: libmpg123 finds frames in much that is no MP3.
    registerFormat (new Mpg123AudioFormat(), false);
}

// Example: a 2-channel reader at 44100 Hz passes; one claiming 0 channels, or a rate of 500 Hz, is
// refused.
bool SharedAudioFormatManager::isUsable (const juce::AudioFormatReader& reader)
{
    return reader.numChannels >= 1 && reader.numChannels <= maximumChannels
           && std::isfinite (reader.sampleRate)
           && reader.sampleRate >= lowestSampleRate && reader.sampleRate <= highestSampleRate
           && reader.lengthInSamples >= 0;
}

namespace
{
// The format's reader on the stream, checked as the wrapper sees it. make
// returns a reader that owns the stream, or null leaving it to the caller.
// Whether a read of the file failed is looked at last, made or not.
juce::AudioFormatReader* checkedOrNull (std::unique_ptr<juce::InputStream> stream,
                                        const std::function<juce::AudioFormatReader* (juce::InputStream*)>& make,
                                        bool* readFailed)
{
    // The wrapper stays owned here until a format's reader takes it, so when make returns null it
    // is deleted, with the stream inside it, as this function returns.
    auto watched = std::make_unique<CheckedSoundReader::WatchedStream> (std::move (stream));
    auto* const watch = watched.get();
    std::unique_ptr<juce::AudioFormatReader> made (make (watch));
    std::unique_ptr<juce::AudioFormatReader> checked;
    if (made != nullptr)
    {
        watched.release(); // the format's reader's
        // The CheckedSoundReader keeps a reference to the wrapper, which lives as long as the
        // format's reader that now owns it.
        checked = std::make_unique<CheckedSoundReader> (std::move (made), *watch);
    }
    if (readFailed != nullptr)
        *readFailed = watch->hasFailed();
    // A reader that isUsable refuses is deleted here, with its stream, and the caller gets null.
    return checked != nullptr && SharedAudioFormatManager::isUsable (*checked) ? checked.release() : nullptr;
}
} // namespace

juce::AudioFormatReader* SharedAudioFormatManager::createReaderForRegularFile (juce::AudioFormatManager& formats,
                                                                          const juce::File& file, bool* readFailed)
{
    if (readFailed != nullptr)
        *readFailed = false;

    // Formats are tried in registration order, so the MP3 format comes last; only those whose
    // extensions match are opened.
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (! format->canHandleFile (file))
            continue;

        // Each format gets a fresh stream, since a refused attempt deletes the one it was given. A
        // file that can't be opened as a regular file ends the search at once.
        auto stream = RegularFileInputStream::open (file);
        if (stream == nullptr)
            return nullptr;

        bool made = false, failed = false;
        // made records that the format accepted the file, even when isUsable then refuses the
        // reader.
        auto* reader = checkedOrNull (std::move (stream), [format, &made] (juce::InputStream* watched)
                                      {
                                          auto* formatReader = format->createReaderFor (watched, false);
                                          made = formatReader != nullptr;
                                          return formatReader;
                                      },
                                      &failed);
        if (failed && readFailed != nullptr)
            *readFailed = true;
        // A format that made a reader, or a read that failed, ends the search, so a refused reader
        // gives null rather than a later format's guess. Only a format that declined the file
        // passes to the next.
        if (made || failed)
            return reader;
    }
    return nullptr;
}

juce::AudioFormatReader* SharedAudioFormatManager::createReaderFor (const juce::File& file)
{
    return createReaderForRegularFile (*this, file);
}

juce::AudioFormatReader* SharedAudioFormatManager::createReaderFor (std::unique_ptr<juce::InputStream> stream,
                                                                    bool* readFailed)
{
    if (readFailed != nullptr)
        *readFailed = false;
    if (stream == nullptr)
        return nullptr;

    return checkedOrNull (std::move (stream),
                          [this] (juce::InputStream* watched) { return createReaderOfItsFormat (watched); },
                          readFailed);
}

juce::AudioFormatReader* SharedAudioFormatManager::createReaderOfItsFormat (std::unique_ptr<juce::InputStream> stream)
{
    // When no reader is made, the stream is deleted as this unique_ptr goes out of scope.
    auto* reader = createReaderOfItsFormat (stream.get());
    if (reader != nullptr)
        stream.release(); // the reader's now
    return reader;
}

juce::AudioFormatReader* SharedAudioFormatManager::createReaderOfItsFormat (juce::InputStream* stream)
{
    // The formats whose files all begin with their own name, and the reader of each.
    static const std::pair<const char*, juce::String> signatures[] = {
        { "fLaC", juce::FlacAudioFormat().getFormatName() },
        { "OggS", juce::OggVorbisAudioFormat().getFormatName() },
        { "FORM", juce::AiffAudioFormat().getFormatName() },
    };

    // Its name may follow ID3v2 tags that an MP3 tagger put before it; the
    // format's reader skips them too.
    const auto start = stream->getPosition();
    // The first four bytes past any ID3v2 tags are peeked at, then the stream goes back to where
    // it was, so each format reads from the start.
    LeadingId3Tags::skip (*stream);
    char head[4] = {};
    // A stream of fewer than four bytes matches no signature and leaves every format to be tried.
    const bool hasHead = stream->read (head, 4) == 4;
    stream->setPosition (start);

    juce::String only;
    // Example: ID3 tags followed by fLaC set only to the FLAC format's name, so no other format,
    // the MP3 one included, is tried. A WAV stream matches none, and all formats are tried in
    // order.
    for (const auto& [signature, format] : signatures)
        if (hasHead && std::memcmp (head, signature, 4) == 0)
            only = format;

    for (int i = 0; i < getNumKnownFormats(); ++i)
    {
        auto* format = getKnownFormat (i);
        if (only.isNotEmpty() && format->getFormatName() != only)
            continue;
        if (auto* reader = format->createReaderFor (stream, false))
            return reader;
        // A refused attempt may have moved the stream; the next format must start where this one
        // did.
        stream->setPosition (start);
    }
    return nullptr;
}

std::unique_ptr<juce::AudioFormatReader> SharedAudioFormatManager::createSoundReader (const SoundLocation& location,
                                                                                  bool* readFailed)
{
    if (readFailed != nullptr)
        *readFailed = false;
    // When no folder of the location's kind holds a regular file at its path, the result is null
    // and readFailed stays false.
    auto stream = createSoundInputStream (location);
    if (stream == nullptr)
        return nullptr;

    return std::unique_ptr<juce::AudioFormatReader> (createReaderFor (std::move (stream), readFailed));
}
