#include "audio/recording/SilenceTrimmer.h"
#include "audio/recording/AudioRecorder.h"
#include "base/CheckedSoundReader.h"
#include "base/SharedAudioFormatManager.h"

#include <cmath>

namespace
{
constexpr int bitsPerSample = 16;

// RMS of channel 0 over w samples from x; 0 without a window or a channel.
double windowRms (const juce::AudioBuffer<float>& samples, juce::int64 x, int w)
{
    if (w < 1 || samples.getNumChannels() < 1)
        return 0.0;
    const float* data = samples.getReadPointer (0, (int) x);
    double sum = 0.0;
    for (int i = 0; i < w; ++i)
        sum += (double) data[i] * (double) data[i];
    return std::sqrt (sum / w);
}

// What the file holds, as the analysis reads it: a header that claims more is
// read over what its file holds; a decoder that fails, or a file that fails to
// read, is not read at all.
bool readAll (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer)
{
    if (reader.numChannels < 1)
        return false;
    const auto contents = CheckedSoundReader::readWhole (reader, buffer);
    if (contents.problem != CheckedSoundReader::Problem::none
        && contents.problem != CheckedSoundReader::Problem::shorterThanItsHeader)
        return false;
    buffer.setSize (buffer.getNumChannels(), (int) contents.length, true, false, true);
    return true;
}

bool isLongEnough (const SilenceTrimmer::Range& range)
{
    return range.getLength() >= SilenceTrimmer::fadeInSamples + SilenceTrimmer::fadeOutSamples;
}

// The kept part of every channel, with its fades.
void cut (const juce::AudioBuffer<float>& all, const SilenceTrimmer::Range& range, juce::AudioBuffer<float>& output)
{
    const int length = (int) range.getLength();
    output.setSize (all.getNumChannels(), length);
    for (int c = 0; c < all.getNumChannels(); ++c)
    {
        output.copyFrom (c, 0, all, c, (int) range.start, length);
        auto* data = output.getWritePointer (c);
        for (int i = 0; i < SilenceTrimmer::fadeInSamples; ++i)
            data[i] *= (float) i / (float) SilenceTrimmer::fadeInSamples;
        auto* tail = data + length - SilenceTrimmer::fadeOutSamples;
        for (int j = 0; j < SilenceTrimmer::fadeOutSamples; ++j)
            tail[j] *= 1.0f - (float) j / (float) SilenceTrimmer::fadeOutSamples;
    }
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file, AudioRecorder::streamBufferBytes);
    if (! stream->openedOk())
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate,
                                                                         (unsigned int) samples.getNumChannels(),
                                                                         bitsPerSample, {}, 0));
    if (writer == nullptr)
        return false;
    auto* out = stream.release(); // the writer owns it now

    bool ok = writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()) && writer->flush();
    out->flush();
    ok = ok && out->getStatus().wasOk();
    writer.reset();
    return ok;
}
} // namespace

SilenceTrimmer::Range SilenceTrimmer::findKeptRange (const juce::AudioBuffer<float>& samples, int sampleRate,
                                                     float threshold, double windowSeconds)
{
    const juce::int64 n = samples.getNumSamples();
    const int w = (int) ((double) sampleRate * windowSeconds);

    Range range { 0, n };
    for (juce::int64 x = 0; x < n - w; x += windowStep)
    {
        if (windowRms (samples, x, w) > threshold)
        {
            range.start = x;
            range.loud = true;
            break;
        }
    }

    // The whole recording is searched for its end, from the last window down.
    for (juce::int64 x = n - 1 - w; x >= w; x -= windowStep)
    {
        if (windowRms (samples, x, w) > threshold)
        {
            range.end = x;
            range.loud = true;
            break;
        }
    }

    if (n <= w)
        range.loud = windowRms (samples, 0, (int) n) > threshold;
    return range;
}

bool SilenceTrimmer::trimSilence (float threshold, int sampleRate, double windowSeconds,
                                  juce::AudioFormatReader& reader, juce::AudioBuffer<float>& output)
{
    juce::AudioBuffer<float> all;
    if (readAll (reader, all))
    {
        const auto range = findKeptRange (all, sampleRate, threshold, windowSeconds);
        if (isLongEnough (range))
        {
            cut (all, range, output);
            return true;
        }
    }
    output.setSize (0, 0);
    return false;
}

juce::File SilenceTrimmer::getTrimmedCopyFile (const juce::File& recording)
{
    return recording.getSiblingFile (recording.getFileNameWithoutExtension() + "STR.wav");
}

SilenceTrimmer::Outcome SilenceTrimmer::trimRecording (const juce::File& recording, juce::AudioFormatManager& formats)
{
    // A copy left by an earlier stop goes first, whatever follows: it must
    // neither stay beside the recording nor receive the new data.
    const auto copy = getTrimmedCopyFile (recording);
    const bool copyCleared = ! copy.exists() || copy.deleteFile();

    juce::AudioBuffer<float> all;
    double sampleRate = 0.0;
    {
        std::unique_ptr<juce::AudioFormatReader> reader (
            SharedAudioFormatManager::createReaderForRegularFile (formats, recording));
        if (reader == nullptr || ! readAll (*reader, all))
            return Outcome::unreadable;
        sampleRate = reader->sampleRate;
    }

    const auto range = findKeptRange (all, (int) sampleRate);
    if (! isLongEnough (range))
        return range.loud ? Outcome::tooShort : Outcome::silent;

    // The copy's samples never take more bytes than the whole recording.
    if ((juce::int64) range.getLength() * all.getNumChannels() * (bitsPerSample / 8) > recording.getSize())
        return Outcome::unreadable;

    juce::AudioBuffer<float> trimmed;
    cut (all, range, trimmed);
    all.setSize (0, 0);

    const auto fail = [&copy]
    {
        if (copy.existsAsFile())
            copy.deleteFile();
        return Outcome::writeFailed;
    };

    if (! copyCleared || ! writeWav (copy, trimmed, sampleRate))
        return fail();

    // The copy replaces the recording only once it reads back whole.
    {
        std::unique_ptr<juce::AudioFormatReader> check (SharedAudioFormatManager::createReaderForRegularFile (formats, copy));
        if (check == nullptr || check->lengthInSamples != trimmed.getNumSamples()
            || (int) check->numChannels != trimmed.getNumChannels())
            return fail();
    }
    if (! copy.replaceFileIn (recording))
        return fail();
    return range.loud ? Outcome::trimmed : Outcome::silent;
}
