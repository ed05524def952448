#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "audio/AudioThreadLock.h"

class GestureAudioSource;

// One track: mixes its gesture sources and sends the mix through its plug-in
// graph, from the "Audio Input" node to the "Audio Output" node.
//
// The sources are not owned (the player owns them). Threads: processBlock runs
// on the audio thread under the player's callback lock, which the player hands
// the track (setCallbackLock); the track takes no lock of its own. The source
// list is changed on the message thread under that lock and read there freely.
// The chain is the processor graph's, which swaps in a prepared render
// sequence; prepareToPlay, releaseResources and reset run on the message thread
// while no block reaches the track (before it joins the mix, or while the player
// keeps blocks out of it).
class AudioTrack : public juce::AudioProcessorGraph
{
public:
    AudioTrack();
    ~AudioTrack() override;

    void setCallbackLock (const juce::CriticalSection* lock) { audioThreadLock.set (lock); }
    const juce::CriticalSection* getCallbackLock() const { return audioThreadLock.get(); }
    const AudioThreadLock& getAudioThreadLock() const { return audioThreadLock; }

    // Message thread. A source already present, or null, is ignored; a new one
    // is prepared at the track's rate and block size once the track is prepared
    // (outside the lock, so it must not be playing on another track then).
    void addGestureSource (GestureAudioSource* source);
    // Whether adding the source would prepare it.
    bool needsToPrepare (const GestureAudioSource& source) const;
    // Message thread; a source the track does not hold changes nothing.
    void removeGestureSource (GestureAudioSource* source);
    // Takes every source out of the mix; the sources stay alive.
    void removeAllGestureSources();
    bool containsGestureSource (GestureAudioSource* source) const;
    int getNumGestureSources() const;
    // Takes over every source of the other track, which had none of them before;
    // the other track is left without sources. Allocates nothing.
    void takeGestureSourcesFrom (AudioTrack& other);

    void setInputNode (Node::Ptr node) { inputNode = std::move (node); }
    void setOutputNode (Node::Ptr node) { outputNode = std::move (node); }
    Node::Ptr getInputNode() const { return inputNode; }
    Node::Ptr getOutputNode() const { return outputNode; }

    // Connects the input node's channels 0 and 1 to the output node's.
    void connectStereo();
    // A bypassed input node outputs silence: the track falls silent while the
    // rest of its chain keeps running.
    void setInputBypassed (bool shouldBeBypassed);

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    // Also resets its gesture sources, so playing or rendering after a stop
    // never starts from the sound the last block left off with.
    void reset() override;
    // Mixes exactly the buffer's samples from every source, then runs the chain.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessorGraph::processBlock;

private:
    void mixSources (juce::AudioBuffer<float>& buffer);

    Node::Ptr inputNode, outputNode;
    AudioThreadLock audioThreadLock;
    juce::Array<GestureAudioSource*> gestureSources;
    juce::AudioBuffer<float> sourceBuffer { 2, 0 }; // one source's block
    double currentSampleRate = 0.0;
    int currentBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioTrack)
};
