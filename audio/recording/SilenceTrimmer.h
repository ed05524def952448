#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Cuts a recording's leading and trailing silence and fades the cut ends.
//
// Loudness is the RMS of channel 0 over windows of 0.1 s that start every 2000
// samples. The kept part starts at the first window louder than the threshold
// and ends where the last such window (searched from the recording's end)
// starts; without any, the whole recording is kept. It fades in over its first
// 2000 samples and out over its last 8000.
//
// A kept part shorter than the two fades together (or inverted: its end before
// its start) is not trimmed at all: the recording stays as it was.
class SilenceTrimmer
{
public:
    static constexpr float defaultThreshold = 0.05f;
    static constexpr double defaultWindowSeconds = 0.1;
    static constexpr int windowStep = 2000;
    static constexpr int fadeInSamples = 2000;
    static constexpr int fadeOutSamples = 8000;

    struct Range
    {
        juce::int64 start = 0, end = 0;
        // Whether any window (the whole, when shorter than one) is louder than the threshold.
        bool loud = false;
        juce::int64 getLength() const { return end - start; }
    };

    // The part of the samples to keep.
    static Range findKeptRange (const juce::AudioBuffer<float>& samples, int sampleRate,
                                float threshold = defaultThreshold, double windowSeconds = defaultWindowSeconds);

    // Reads the whole of the reader (CheckedSoundReader::readWhole: what its
    // file holds) and fills output with the kept part and its fades. False,
    // with output emptied, when the part is too short or the reader can't be
    // read (a decoder that fails, samples it cannot convert).
    static bool trimSilence (float threshold, int sampleRate, double windowSeconds,
                             juce::AudioFormatReader& reader, juce::AudioBuffer<float>& output);

    // silent: nothing in the recording is louder than the threshold; it is
    // kept as any other (whole, with its fades, or as it is when too short).
    enum class Outcome { trimmed, silent, tooShort, unreadable, writeFailed };

    // Trims the WAV recording in place: the trimmed sound is written beside it
    // as its name plus "STR.wav", checked, and then takes the recording's name.
    // A copy left there before is deleted first, whatever follows. On any
    // failure the recording stays as it was and no copy is left behind. Only
    // a regular file is opened (never a pipe or a device put in its place),
    // through SharedAudioFormatManager::createReaderForRegularFile: a reader it
    // refuses, or one that can't be read, is unreadable, and so is one whose
    // file fails to read with an error (a bad block, a drive pulled out):
    // that is never taken for the recording's end. What a header claims
    // beyond the file's bytes is not read, and a copy whose samples would take
    // more bytes than the whole recording does not replace it (unreadable).
    static Outcome trimRecording (const juce::File& recording, juce::AudioFormatManager& formats);

    static juce::File getTrimmedCopyFile (const juce::File& recording);
};
