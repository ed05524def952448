#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The channel checker's window: one button per channel of the processor's main
// output bus, labelled with the channel's short name and lit while the channel
// is active; a click plays the test tone on that channel. "Input disabled"
// shows while the bus has no channels, and the layout's name runs along the
// bottom.
//
// Message thread only. The buttons are rebuilt when the layout changes (the
// processor asks through its asynchronous update, and the timer notices a
// change of the suspended state); the timer polls the activity every 500 ms.
class SurroundEditor : public juce::AudioProcessorEditor,
                       private juce::Timer
{
public:
    explicit SurroundEditor (juce::AudioProcessor& processorToShow);
    ~SurroundEditor() override;

    // Rebuilds the buttons when the main output layout differs from the one
    // shown, then refreshes every button's activity.
    void refreshChannels();

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override;
    void showActivity (int index, bool active);

    juce::Label noChannelsLabel { "noChannelsLabel", "Input disabled" };
    juce::Label layoutTitleLabel { "LayoutTitleLabel" };
    juce::OwnedArray<juce::TextButton> channelButtons;
    juce::Array<bool> activeFlags;
    juce::AudioChannelSet shownSet;
    bool lastSuspended;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SurroundEditor)
};
