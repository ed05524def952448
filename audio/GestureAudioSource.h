#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include "audio/AudioMosaic.h"

class Gesture;

// The audio source that renders one gesture; owned by the player.
class GestureAudioSource : public juce::AudioSource
{
public:
    explicit GestureAudioSource (Gesture& owner);
    ~GestureAudioSource() override;

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override { info.clearActiveBufferRegion(); }

    // Keeps the analysed sound whose grains are played (null for none).
    void setMosaic (AudioMosaic::Ptr newMosaic);
    AudioMosaic::Ptr getMosaic() const;

    // The gesture this source renders; null once it is gone.
    Gesture* getGesture() const;

private:
    juce::CriticalSection lock;
    juce::WeakReference<Gesture> gesture;
    AudioMosaic::Ptr mosaic;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GestureAudioSource)
    JUCE_DECLARE_NON_COPYABLE (GestureAudioSource)
};
