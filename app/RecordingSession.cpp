/*
 * Runs one recording at a time, from a confirmation to a trimmed file in the recorded-sounds
 * folder. begin creates the thumbnail and the recorder that feeds it, attaches the recorder to the
 * device manager and starts writing. remove undoes all of that and serves a failed start, stop,
 * close and destruction alike. finish then trims the file and turns the trimmer's outcome into a
 * message for stop to show.
 */
#include "app/RecordingSession.h"
#include "audio/recording/AudioRecorder.h"
#include "audio/recording/RecordingThumbnail.h"
#include "audio/recording/SilenceTrimmer.h"
#include "base/AppContext.h"
#include "base/Dialogs.h"
#include "base/Folders.h"
#include "base/SharedAudioFormatManager.h"

namespace
{
void warn (const juce::String& title, const juce::String& message)
{
    if (auto* d = AppContext::getDialogs())
        d->showMessage (Dialogs::Icon::warning, title, message);
}
} // namespace

RecordingSession::RecordingSession (juce::AudioDeviceManager& devices, juce::Component& hostToUse,
                                    std::function<void()> finished, std::function<void()> changed)
    : deviceManager (devices), host (hostToUse), onFinished (std::move (finished)), onChanged (std::move (changed))
{
}

RecordingSession::~RecordingSession()
{
    remove();
}

void RecordingSession::start()
{
    // A start while recording asks nothing and only lets the host refresh.
    if (recorder != nullptr)
    {
        onChanged();
        return;
    }

    if (auto* d = AppContext::getDialogs())
        d->askOkCancel ("Do you want to record a sound?", "(Monophonic and clear sound is recommended)", {}, {},
                        [safe = juce::WeakReference<RecordingSession> (this)] (bool ok)
                        {
                            if (ok && safe != nullptr)
                                safe->begin();
                        });
}

void RecordingSession::begin()
{
    // Checked again because two questions may be open at once, and only the first OK may start a
    // recording.
    if (recorder != nullptr)
    {
        onChanged();
        return;
    }

    thumbnail = std::make_unique<RecordingThumbnail>();
    recorder = std::make_unique<AudioRecorder> (&thumbnail->getAudioThumbnail());
    host.addAndMakeVisible (*thumbnail);
    // The host lays its children out again now that the thumbnail is among them.
    host.resized();

    const auto folder = getRecordedSoundsFolder();
    folder.createDirectory();
    const auto file = AudioRecorder::getNextRecordingFile (folder);
    recordingPath = file.getFullPathName();
    thumbnail->setDisplayFullThumbnail (false);

    // Added to a running device, the recorder learns its rate and inputs at once.
    deviceManager.addAudioCallback (recorder.get());
    const auto result = recorder->startRecording (file);
    // Any failure undoes the setup through remove before warning, so isRecording is false again.
    if (result != AudioRecorder::StartResult::recording)
    {
        remove();
        juce::String why;
        if (result == AudioRecorder::StartResult::noDevice)
            why = TRANS ("No audio device is running: nothing can be recorded.");
        else if (result == AudioRecorder::StartResult::noInput)
            why = TRANS ("The audio device has no input channel: nothing can be recorded.");
        else
            why = TRANS ("The recording file cannot be created:") + "\n" + recordingPath;
        warn (TRANS ("Recording"), why);
    }
    onChanged();
}

void RecordingSession::stop()
{
    if (recorder != nullptr)
    {
        // The file name is added so the warning says which recording it concerns.
        if (const auto message = finish(); message.isNotEmpty())
            warn (TRANS ("Recording"), message + "\n" + getRecordingFile().getFileName());
        onFinished();
    }
    onChanged();
}

void RecordingSession::close()
{
    if (recorder != nullptr)
        finish();
}

juce::String RecordingSession::finish()
{
    // Stopping the recorder first ends the writing before the trimmer reads the file.
    remove();

    // The recording stays as it was when it can't be trimmed.
    juce::SharedResourcePointer<SharedAudioFormatManager> formats;
    switch (SilenceTrimmer::trimRecording (getRecordingFile(), *formats))
    {
        case SilenceTrimmer::Outcome::silent:
            return TRANS ("The recording holds only silence: check the input and its level in the settings.");
        case SilenceTrimmer::Outcome::unreadable:
            return TRANS ("The recording could not be read back to cut its silence: it is kept as it was recorded.");
        case SilenceTrimmer::Outcome::trimmed:
        // These three outcomes produce no message.
        case SilenceTrimmer::Outcome::tooShort:
        case SilenceTrimmer::Outcome::writeFailed:
            break;
    }
    return {};
}

void RecordingSession::remove()
{
    if (recorder == nullptr)
        return;
    // The recorder is stopped, then taken off the device, and only then deleted, so the audio
    // callback is never left pointing at a deleted recorder.
    recorder->stop();
    deviceManager.removeAudioCallback (recorder.get());
    recorder = nullptr;
    if (thumbnail != nullptr)
        host.removeChildComponent (thumbnail.get());
    thumbnail = nullptr;
}

void RecordingSession::layOut (juce::Rectangle<int> canvas)
{
    if (thumbnail != nullptr)
        thumbnail->setBounds (canvas.getX() + 100, canvas.getY() + 100, juce::jmax (canvas.getWidth() - 200, 0), 180);
}
