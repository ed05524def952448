#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

// Records the device's first input channel into a one-channel 16-bit WAV file.
//
// Threads: the device calls the callback on the audio thread; start and stop
// run on the message thread. The callback hands each block to a threaded
// writer, whose "Audio Recorder Thread" writes it to the file and passes it
// on to the receiver (the recording's waveform display). The callback never
// waits: it only tries the writer lock, which the message thread holds just
// to swap the writer pointer (when no recording runs to lose a block).
// Stopping takes the writer out under that lock and deletes it (flushing the
// rest to the file) after releasing it.
class AudioRecorder : public juce::AudioIODeviceCallback
{
public:
    enum class StartResult { recording, noDevice, noInput, cannotCreateFile };

    static constexpr int fifoSamples = 32768;
    static constexpr int streamBufferBytes = 32768;

    // The receiver gets every block written, and is reset when a recording starts;
    // it must outlive the recorder.
    explicit AudioRecorder (juce::AudioFormatWriter::ThreadedWriter::IncomingDataReceiver* receiver = nullptr);
    ~AudioRecorder() override;

    // Stops any recording, then records into the file (replacing it) when a
    // device with an input runs. Nothing is written otherwise.
    StartResult startRecording (const juce::File& file);
    // Ends the recording: the file is complete and closed when this returns.
    void stop();
    bool isWriting() const { return writing.load(); }

    // Samples handed to the writer since the recording started.
    juce::int64 getNumSamplesRecorded() const { return samplesRecorded.load(); }
    // Blocks lost because the writer's buffer was full.
    int getNumBlocksDropped() const { return blocksDropped.load(); }
    double getSampleRate() const { return sampleRate.load(); }

    // "Snd.wav" in the folder when there is none, else the first free "Snd(n).wav" from n = 2.
    static juce::File getNextRecordingFile (const juce::File& folder);

    // juce::AudioIODeviceCallback
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

private:
    juce::AudioFormatWriter::ThreadedWriter::IncomingDataReceiver* receiver;
    juce::TimeSliceThread writerThread { "Audio Recorder Thread" };
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> writer;
    std::atomic<bool> writing { false };
    std::atomic<double> sampleRate { 0.0 };
    std::atomic<int> numDeviceInputs { 0 };
    std::atomic<juce::int64> samplesRecorded { 0 };
    std::atomic<int> blocksDropped { 0 };
    // Guards the writer pointer between the audio thread and the message thread.
    juce::CriticalSection writerLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioRecorder)
};
