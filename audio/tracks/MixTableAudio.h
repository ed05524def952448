#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "audio/AudioThreadLock.h"

#include <atomic>

// The master mix: runs every track processor once per block and adds their
// outputs. It holds no nodes; only its processor side is used. The tracks are
// not owned: each belongs to its track graph.
//
// Threads: processBlock runs on the audio thread under the player's callback
// lock, which the player hands the mix (setCallbackLock); the mix takes no lock
// of its own. The track list is changed on the message thread under that lock,
// so a track taken out with removeTrack is never processed again, and read
// there freely. prepareToPlay, releaseResources and reset run on the message
// thread while the player keeps blocks out of the mix (see SoundsPlayer).
class MixTableAudio : public juce::AudioProcessorGraph
{
public:
    MixTableAudio();
    ~MixTableAudio() override;

    void setCallbackLock (const juce::CriticalSection* lock) { audioThreadLock.set (lock); }

    // Appends a track (not owned); null or an already listed track does nothing.
    // When the mix is prepared the track is prepared first, outside the lock.
    void addTrack (juce::AudioProcessor* track);
    // Takes the track out of the list under the lock; nothing when absent.
    void removeTrack (juce::AudioProcessor* track);
    void removeAllTracks();
    // Puts the replacement (not owned) in the track's place under the lock; nothing
    // when the track is absent. The replacement is not prepared here.
    void replaceTrack (juce::AudioProcessor* track, juce::AudioProcessor* replacement);
    int getNumTracks() const { return tracks.size(); }
    bool containsTrack (juce::AudioProcessor* track) const { return tracks.contains (track); }

    double getCurrentSampleRate() const { return currentSampleRate.load(); }
    int getCurrentBlockSize() const { return currentBlockSize.load(); }

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void reset() override;
    // The first track processes the buffer in place; every further track
    // processes exactly the buffer's samples in the scratch buffer, added on.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessorGraph::processBlock;

private:
    AudioThreadLock audioThreadLock;
    juce::Array<juce::AudioProcessor*> tracks;
    juce::AudioBuffer<float> scratch { 2, 0 };
    std::atomic<double> currentSampleRate { 0.0 };
    std::atomic<int> currentBlockSize { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixTableAudio)
};
