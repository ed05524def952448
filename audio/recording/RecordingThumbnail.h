#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

// The waveform of the recording that runs: it grows from the left over a
// 30-second width until the recording is longer than that. Its thumbnail is
// the recorder's data receiver, fed from the recorder's writer thread.
class RecordingThumbnail : public juce::Component,
                           private juce::ChangeListener
{
public:
    static constexpr double minimumShownSeconds = 30.0;

    RecordingThumbnail();
    ~RecordingThumbnail() override;

    juce::AudioThumbnail& getAudioThumbnail() { return thumbnail; }
    // True: the width shows the recording's length; false: at least 30 s.
    void setDisplayFullThumbnail (bool shouldShowFullLength);
    // The time range drawn across the width.
    double getShownSeconds() const;

    void paint (juce::Graphics& g) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    juce::AudioFormatManager formatManager;
    juce::AudioThumbnailCache thumbnailCache { 10 };
    juce::AudioThumbnail thumbnail { 512, formatManager, thumbnailCache };
    bool displayFullThumbnail = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingThumbnail)
};
