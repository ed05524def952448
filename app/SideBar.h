#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include "app/GestureList.h"
#include "app/SoundLibsFileTreeView.h"

#include <atomic>

class AudioMediator;

// The panel at the left of the main window: the sound libraries as trees
// (tabs "Sounds", "Synthesis", "Recordings"), the gesture list ("Gestures"),
// a close tab "X", and below them a Play/Pause button with a volume slider
// that preview the selected library file, or the edited gesture while the
// "Gestures" tab shows, through a player of its own on the audio device.
class SideBar : public juce::Component,
                public juce::ChangeListener
{
public:
    enum Tab { soundsTab = 0, synthesisTab = 1, recordingsTab = 2, gesturesTab = 3, closeTab = 4 };

    explicit SideBar (AudioMediator* document);
    ~SideBar() override;

    // Tab names and the play button's text again through the current translation ("X" stays).
    void retranslateTabs();

    // The play button's action: stops any preview, then, while the button is
    // on, plays the selected library file or the edited gesture.
    void playPreview();
    // Stops the preview and detaches and deletes its source; the button is left as it is.
    void stopPreview();
    bool isPreviewing() const { return transport.isPlaying(); }

    juce::TabbedComponent& getTabs() { return tabs; }
    SoundLibsFileTreeView& getTree (int tab);
    GestureList& getGestureList() { return gestureList; }
    juce::TextButton& getPlayButton() { return playButton; }
    juce::Slider& getVolumeSlider() { return volumeSlider; }
    juce::AudioTransportSource& getTransport() { return transport; }
    // The volume the preview plays at (the slider's value, once it has been sent).
    float getVolume() const { return volume.gain.load(); }
    juce::PositionableAudioSource* getPreviewSource() const { return previewSource.get(); }

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // The tab row's height for a side bar of that width: the framework's 30 pixels
    // when the tabs' names fit side by side in their font (half the height), else
    // the largest smaller one, down to 20, in which they do.
    int tabDepthFor (int width);

private:
    // Tabs as wide as their names need, so that no name runs into the next tab.
    struct TabLook : juce::LookAndFeel_V4
    {
        static constexpr int padding = 6;
        int getTabButtonBestWidth (juce::TabBarButton& button, int depth) override;
    };

    void closeSideBar();
    void setButtonOff();

    AudioMediator* document;
    TabLook tabLook;
    juce::TabbedComponent tabs { juce::TabbedButtonBar::TabsAtTop };
    SoundLibsFileTreeView factoryTree { 1 };
    SoundLibsFileTreeView synthesisTree { 6 };
    SoundLibsFileTreeView recordingsTree { 3 };
    GestureList gestureList { document };
    juce::TextButton playButton;
    juce::Slider volumeSlider;
    // Reads a previewed file ahead of the audio thread, which never waits for the disk.
    juce::TimeSliceThread readAheadThread { "preview read-ahead" };

    // A previewed file's samples. Its reader's length may change as it is read
    // on the read-ahead thread (a decoder that meets the end of its data
    // before the length its file states ends the sound there): the transport,
    // on the audio thread, is given the length as it stood after the last read.
    struct FileSource : juce::AudioFormatReaderSource
    {
        explicit FileSource (juce::AudioFormatReader* reader);
        void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
        juce::int64 getTotalLength() const override { return length.load(); }

        std::atomic<juce::int64> length;
    };

    std::unique_ptr<juce::PositionableAudioSource> previewSource;
    juce::AudioTransportSource transport;

    // The transport's output at the slider's volume, ramped over each block. The
    // framework's transport keeps its own gain in a plain float the audio thread
    // reads, so it stays at 1 and the volume is held here as an atomic.
    struct Volume : juce::AudioSource
    {
        explicit Volume (juce::AudioSource& inputToUse) : input (inputToUse) {}
        void prepareToPlay (int samplesPerBlockExpected, double rate) override;
        void releaseResources() override { input.releaseResources(); }
        void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

        juce::AudioSource& input;
        std::atomic<float> gain { 1.0f };
        float lastGain = 1.0f; // audio thread
    } volume { transport };

    juce::AudioSourcePlayer previewPlayer;
    juce::AudioDeviceManager* deviceManager = nullptr;

    // Runs its callback once, unless the side bar is gone first.
    struct OneShot : juce::Timer
    {
        std::function<void()> callback;
        void timerCallback() override
        {
            stopTimer();
            if (callback)
                callback();
        }
    } openFirstFolders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SideBar)
};
