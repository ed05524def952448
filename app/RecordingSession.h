#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class AudioRecorder;
class RecordingThumbnail;

// A recording from the device's first input into the recorded-sounds folder:
// start asks first, stop trims the recording's silences. While one runs it owns
// the recorder and its thumbnail, which it shows in the host component.
//
// Message thread only; the recorder itself is a callback of the audio device.
class RecordingSession
{
public:
    // finished follows a stop that ended a recording; changed follows every start and stop.
    RecordingSession (juce::AudioDeviceManager& devices, juce::Component& host, std::function<void()> finished,
                      std::function<void()> changed);
    ~RecordingSession();

    void start();
    void stop();
    // Ends a running recording as stop does, without a word or a call: for quitting.
    void close();
    // Ends the writing and takes the recorder off the device, then deletes it and its display.
    void remove();

    bool isRecording() const { return recorder != nullptr; }
    juce::File getRecordingFile() const { return recordingPath.isEmpty() ? juce::File() : juce::File (recordingPath); }
    AudioRecorder* getRecorder() const { return recorder.get(); }
    RecordingThumbnail* getThumbnail() const { return thumbnail.get(); }

    // Places the thumbnail over the canvas's area of the host.
    void layOut (juce::Rectangle<int> canvas);

private:
    void begin();
    // Removes the recorder and trims the recording; the message to show of
    // it (it holds only silence, or could not be read back), or none.
    juce::String finish();

    juce::AudioDeviceManager& deviceManager;
    juce::Component& host;
    std::function<void()> onFinished, onChanged;
    juce::String recordingPath;
    std::unique_ptr<RecordingThumbnail> thumbnail;
    std::unique_ptr<AudioRecorder> recorder;

    JUCE_DECLARE_WEAK_REFERENCEABLE (RecordingSession)
    JUCE_DECLARE_NON_COPYABLE (RecordingSession)
};
