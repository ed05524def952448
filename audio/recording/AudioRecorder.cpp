/*
 * Records device input to a WAV file through a background writer. The device callbacks store the
 * rate and the input count; startRecording checks them, creates the file and a threaded writer,
 * and publishes the writer under the lock. The audio callback feeds each block through a try-lock.
 * stop takes the writer back and deletes it outside the lock. Counters are reset before the writer
 * becomes visible, so they count only the new recording.
 */
#include "audio/recording/AudioRecorder.h"

namespace
{
constexpr int channelCount = 1;
constexpr int bitsPerSample = 16;
} // namespace

AudioRecorder::AudioRecorder (juce::AudioFormatWriter::ThreadedWriter::IncomingDataReceiver* receiverToUse)
    : receiver (receiverToUse)
{
    // The thread must be running for the threaded writer to drain its buffer into the file.
    writerThread.startThread();
}

AudioRecorder::~AudioRecorder()
{
    stop();
    // stop flushes and closes the file first; the thread then gets up to 2000 ms to end.
    writerThread.stopThread (2000);
}

juce::File AudioRecorder::getNextRecordingFile (const juce::File& folder)
{
    return folder.getNonexistentChildFile ("Snd", ".wav", true);
}

AudioRecorder::StartResult AudioRecorder::startRecording (const juce::File& file)
{
    // Ends any earlier recording, so its file is closed before this one is touched.
    stop();

    const double rate = sampleRate.load();
    if (rate <= 0.0)
        return StartResult::noDevice;
    if (numDeviceInputs.load() < 1)
        return StartResult::noInput;

    // A file output stream appends to an existing file, so deleting the file first makes the
    // recording replace it.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file, streamBufferBytes);
    if (! stream->openedOk())
        return StartResult::cannotCreateFile;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> wavWriter (wav.createWriterFor (stream.get(), rate, channelCount,
                                                                             bitsPerSample, {}, 0));
    if (wavWriter == nullptr)
    {
        // The stream is still owned here, so it is closed before the empty file is deleted.
        stream.reset();
        file.deleteFile();
        return StartResult::cannotCreateFile;
    }
    stream.release(); // the WAV writer owns it now

    auto threaded = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (wavWriter.release(), writerThread,
                                                                               fifoSamples);
    if (receiver != nullptr)
        threaded->setDataReceiver (receiver);
    // No writer is published at this point, so the audio thread cannot change these counters while
    // they are reset.
    samplesRecorded = 0;
    blocksDropped = 0;

    {
        const juce::ScopedLock sl (writerLock);
        writer = std::move (threaded);
    }
    writing = true;
    return StartResult::recording;
}

void AudioRecorder::stop()
{
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> finished;
    {
        const juce::ScopedLock sl (writerLock);
        finished = std::move (writer);
    }
    writing = false;
    // Out of the audio thread's reach: deleting it writes what is left and closes the file.
    finished.reset();
}

void AudioRecorder::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                                      float* const* outputs, int numOutputs, int numSamples,
                                                      const juce::AudioIODeviceCallbackContext&)
{
    if (numSamples > 0)
    {
        // Held by the message thread only while it swaps the writer.
        const juce::ScopedTryLock sl (writerLock);
        // When the message thread holds the lock, the block is skipped without being counted as
        // dropped.
        if (sl.isLocked() && writer != nullptr && numInputs > 0 && inputs != nullptr && inputs[0] != nullptr)
        {
            // The first input channel only.
            if (writer->write (inputs, numSamples))
                samplesRecorded.fetch_add (numSamples);
            else
                blocksDropped.fetch_add (1);
        }
    }

    // The device sums every callback's outputs: this one adds nothing.
    for (int i = 0; i < numOutputs; ++i)
        if (outputs != nullptr && outputs[i] != nullptr && numSamples > 0)
            juce::FloatVectorOperations::clear (outputs[i], numSamples);
}

void AudioRecorder::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // Only enabled input channels are counted, so a device opened without inputs makes
    // startRecording answer noInput.
    numDeviceInputs = device != nullptr ? device->getActiveInputChannels().countNumberOfSetBits() : 0;
    sampleRate = device != nullptr ? device->getCurrentSampleRate() : 0.0;
}

void AudioRecorder::audioDeviceStopped()
{
    // A zero rate makes startRecording answer noDevice until the device starts again.
    sampleRate = 0.0;
    numDeviceInputs = 0;
}
