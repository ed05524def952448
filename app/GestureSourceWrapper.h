#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include "audio/GestureAudioSource.h"
#include "base/GestureTiming.h"

#include <atomic>

class Gesture;

// Plays one gesture on its own, from its start, for the side bar's preview:
// each block gets the gesture's pitch and amplitude at the read position, as
// the player would give them, without mute or gain divisor. It never loops.
//
// The timing record the gesture publishes (its curves, pitch box and length)
// and its sound are copied when the wrapper is made, so the audio thread never
// reads the gesture itself: the preview stays valid, and unchanged, whatever
// happens to the gesture meanwhile.
class GestureSourceWrapper : public juce::PositionableAudioSource
{
public:
    explicit GestureSourceWrapper (Gesture& gesture);
    ~GestureSourceWrapper() override;

    void prepareToPlay (int samplesPerBlockExpected, double rate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    void setNextReadPosition (juce::int64 position) override { readPosition = position; }
    juce::int64 getNextReadPosition() const override { return readPosition; }
    // The gesture's length in samples at the prepared rate (0 until prepared).
    juce::int64 getTotalLength() const override;
    bool isLooping() const override { return false; }
    void setLooping (bool) override {}

    // Message thread: the gesture played, or null once it is gone.
    Gesture* getGesture() const { return gesture.get(); }
    GestureAudioSource& getSource() { return source; }

private:
    juce::WeakReference<Gesture> gesture;
    const GestureTiming::Ptr timing;
    GestureAudioSource source;
    std::atomic<double> sampleRate { 0.0 };
    std::atomic<juce::int64> readPosition { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GestureSourceWrapper)
};
