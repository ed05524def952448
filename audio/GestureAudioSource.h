#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The audio source that renders one gesture; owned by the player.
class GestureAudioSource : public juce::AudioSource
{
public:
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override { info.clearActiveBufferRegion(); }
};
