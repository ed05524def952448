#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include "base/SoundLocation.h"

// The program-wide audio-format manager, shared through juce::SharedResourcePointer.
// Every sound reader the program makes comes from it, and none whose format is
// out of range (a broken or hostile header): readers write a frame of every
// channel into buffers sized from these figures. WAV, AIFF, FLAC and Ogg
// Vorbis are read by the framework's readers, MP3 by libmpg123's
// (Mpg123AudioFormat), which a stream of no known format is tried with last.
class SharedAudioFormatManager : public juce::AudioFormatManager
{
public:
    SharedAudioFormatManager();

    // A reader for the sound, or null when its file can't be opened or read.
    // readFailed (when given) is set when a read of the file failed with an
    // error (a bad block, a drive pulled out), whether or not a reader was
    // made: a file that fails to read is told apart from one no format reads.
    std::unique_ptr<juce::AudioFormatReader> createSoundReader (const SoundLocation& location,
                                                                bool* readFailed = nullptr);

    // The formats' readers as CheckedSoundReaders, which read only what the
    // file holds; null when isUsable refuses them. A file is opened only when
    // it is a regular one (createReaderForRegularFile). readFailed as above.
    juce::AudioFormatReader* createReaderFor (const juce::File& file);
    juce::AudioFormatReader* createReaderFor (std::unique_ptr<juce::InputStream> stream, bool* readFailed = nullptr);

    // A reader of the first of the formats that take the file's extension and
    // read it (as the framework's createReaderFor (File) chooses), made on a
    // RegularFileInputStream and checked as above: null, and nothing opened,
    // for a pipe or a device; null when isUsable refuses it.
    static juce::AudioFormatReader* createReaderForRegularFile (juce::AudioFormatManager& formats,
                                                                 const juce::File& file, bool* readFailed = nullptr);

    // The reader of the first format that reads the stream, as the framework's
    // createReaderFor (InputStream) makes it, but a stream that begins with the
    // name of a format whose files all do (FLAC, Ogg, AIFF), past any ID3v2
    // tags an MP3 tagger put before it, is read by that format alone: one its
    // reader refuses is damaged, and the MP3 decoder, tried last, which finds
    // frames in almost anything, would make noise of it.
    juce::AudioFormatReader* createReaderOfItsFormat (std::unique_ptr<juce::InputStream> stream);

    static constexpr unsigned int maximumChannels = 64;
    static constexpr double lowestSampleRate = 1000.0, highestSampleRate = 768000.0;

    // 1 to 64 channels, a finite rate from 1 kHz to 768 kHz, a length of zero or more.
    static bool isUsable (const juce::AudioFormatReader& reader);

private:
    // The same on a stream it does not own: a reader made owns it.
    juce::AudioFormatReader* createReaderOfItsFormat (juce::InputStream* stream);
};
