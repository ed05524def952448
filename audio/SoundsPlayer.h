#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "audio/tracks/AudioTrackGraph.h"
#include "audio/tracks/MixTableAudio.h"
#include "base/ParameterCurve.h"

#include <atomic>
#include <functional>

class GestureAudioSource;

// The transport and mix owner: the gestures' audio sources, one track per
// track number, the master mix, the known plug-ins, a preview tone, the
// playhead in samples and the transport state.
//
// Until it is prepared the player counts at the fallback rate and block size
// (or the open device's), so analysis and rendering work without a sound card.
//
// Threads: getNextAudioBlock runs on the audio thread; everything else on the
// message thread (the device is started there). The rule, for the player and
// all it plays:
// - One callback lock. The audio thread holds it for a whole block, the render
//   for each block, and it is the only lock of ours a block takes: the master
//   mix, the tracks and the gesture sources have none of their own (the player
//   hands them this one). Curves are read without a lock (see Envelope).
// - Every message-thread change of what a block walks (the source list, the
//   tracks' source lists, the tracks in the mix, a source's sound and grain
//   buffers, the automation bindings) is made under it, kept short: nothing is
//   created, read from disk or allocated inside. What it swaps in is made
//   before; what it takes out is deleted after, never while reachable.
// - Preparing, releasing and resetting the mix, its tracks' plug-ins and the
//   sources happen outside the lock while blocks are held out (silent, the
//   playhead still) under it. A track read from a file is prepared aside at the
//   mix's rate and block size and swapped in under the lock (see
//   AudioTrackGraph::Host); a node joins a playing chain prepared, and the
//   chain's processor graph swaps in its own prepared render sequence.
// - Every other value a block reads from the message thread is atomic or
//   written under the lock: transport state, playhead, mute and gain divisor
//   are atomics; the rate and block size are set under the lock. Every change
//   of the transport state made on the message thread is broadcast.
class SoundsPlayer : public juce::AudioSource,
                     public juce::ApplicationCommandTarget,
                     public juce::ChangeBroadcaster,
                     private juce::ChangeListener,
                     private juce::AsyncUpdater,
                     private AudioTrackGraph::Host
{
public:
    static constexpr double fallbackSampleRate = 48000.0;
    static constexpr int fallbackBlockSize = 512;

    enum TransportState { stopped = 0, draggingStart = 1, playing = 2, previewTone = 3, rendering = 4 };
    enum CommandIDs { playCommand = 400, stopCommand = 401, returnCommand = 402, recordCommand = 403, muteCommand = 404 };

    SoundsPlayer (juce::AudioDeviceManager& deviceManager, juce::AudioPluginFormatManager& formatManager);
    ~SoundsPlayer() override;

    // juce::AudioSource
    // A new rate is told through onSampleRateChanged, after the lock is released
    // (on the message thread: at once there, else soon).
    void prepareToPlay (int samplesPerBlockExpected, double rate) override;
    void releaseResources() override;
    // One block. Silent while stopped and while a render runs (the render
    // drives its own blocks); the preview tone in state 3.
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    double getSampleRate() const { return sampleRate; }
    int getBlockSize() const { return blockSize; }

    // Transport and playhead.
    void setTransportState (int newState);   // 0 also resets the mix
    int getTransportState() const { return transportState.load(); }
    void setStopped();                       // 0 without a reset
    // Stops and resets the mix; the playhead goes to startSeconds when it was
    // playing, else to 0.
    void stop (int startSeconds);
    bool isPlaying() const { return getTransportState() == playing; }
    bool isRendering() const { return getTransportState() == rendering; }
    void setPlayheadSeconds (double seconds);
    void setPlayheadSamples (juce::int64 samples) { playhead.exchange (samples); }
    juce::int64 getPlayheadSamples() const { return playhead.load(); }
    double getPlayheadSeconds() const;
    void startTestTone (double frequency, double amplitude);

    void setMuted (bool shouldBeMuted) { muted = shouldBeMuted; }
    bool isMuted() const { return muted.load(); }
    // Every gesture's gain is divided by this; below 1 counts as 1.
    void setGainDivisor (int divisor) { gainDivisor = divisor; }
    int getGainDivisor() const { return gainDivisor.load(); }

    // Sources: the player owns them once added.
    // Prepares the source at the player's block size and rate and takes ownership of it.
    void addGestureSource (GestureAudioSource* source);
    // Takes the source out of every track and the list, then releases and deletes it; null does nothing.
    void removeGestureSource (GestureAudioSource* source);
    void removeAllGestureSources();
    const juce::OwnedArray<GestureAudioSource>& getGestureSources() const { return gestureSources; }

    // What the mixer hears of tracks coming and going (message thread).
    class TrackListener
    {
    public:
        virtual ~TrackListener() = default;
        virtual void trackAdded (AudioTrackGraph&) {}
        // Before the graph is deleted.
        virtual void trackRemoved (AudioTrackGraph&) {}
    };
    void addTrackListener (TrackListener* listener) { trackListeners.add (listener); }
    void removeTrackListener (TrackListener* listener) { trackListeners.remove (listener); }

    // Tracks, in track order; an index names a track for the gestures ("AssignedTrack"),
    // a track id names it for the project's entries.
    // A new track's graph has its default chain (see AudioTrackGraph).
    AudioTrackGraph* createTrack (int trackId);
    // Takes the track out of the mix, then deletes its graph; a graph not in the list is left alone.
    void removeTrackGraph (AudioTrackGraph* graph);
    void removeAllTrackGraphs();
    AudioTrackGraph* getTrackGraph (int trackId) const;
    const juce::OwnedArray<AudioTrackGraph>& getTrackGraphs() const { return trackGraphs; }
    void removeAllTracksFromMix() { mix.removeAllTracks(); }
    MixTableAudio& getMix() { return mix; }
    // Puts the source on exactly that track and records the track's index in its
    // gesture's timing; a graph that is not in the list changes nothing.
    void moveSourceToTrack (GestureAudioSource* source, AudioTrackGraph* graph);

    // Automation: at the start of every block each active curve sets its
    // parameter (the curve's track, node and parameter index) to its value at
    // the playhead, clamped to 0..1; a non-finite value is ignored. The curves
    // are the document's; a curve leaves the player before it is deleted.
    void addParameterCurve (ParameterCurve* curve);
    void removeParameterCurve (ParameterCurve* curve);
    // Binds every curve to its parameter again (after tracks or their nodes changed).
    void updateAutomation();
    int getNumAutomatedParameters() const;
    // One automation pass at that time, as each block makes it first (with the
    // callback lock held).
    void applyAutomation (double seconds);

    // Plug-ins.
    void restoreKnownPluginList();
    juce::KnownPluginList& getKnownPluginList() { return knownPlugins; }
    juce::Array<juce::PluginDescription>& getInternalPluginDescriptions() { return internalPluginDescriptions; }

    // Renders the mix from startSeconds to endSeconds (the project's last
    // gesture end) into the file; see OfflineRender.
    bool renderToFile (const juce::File& file, double startSeconds, double endSeconds);
    static constexpr double maxRenderSeconds = 24.0 * 3600.0;

    // What a render drives: the transport goes to rendering (false when a render
    // already runs) and the player is prepared; then each block of the mix at the
    // playhead, under the callback lock; then the transport stops and the change
    // is broadcast.
    bool beginRendering();
    void renderNextBlock (juce::AudioBuffer<float>& buffer);
    void endRendering();
    // Sets the curves' parameters at the playhead, then resets every track and
    // its sources, so the next block starts from silence.
    void resetMix();

    // juce::ApplicationCommandTarget
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;
    // What the record command does (the main window's content starts a recording).
    std::function<void()> onRecord;
    // What follows a change of the rate (the document's sounds are analysed per rate).
    std::function<void()> onSampleRateChanged;

private:
    void changeTransportState (int newState);
    // While one lives, blocks leave the mix alone (see the class comment).
    struct BlocksHeldOut
    {
        explicit BlocksHeldOut (SoundsPlayer&);
        ~BlocksHeldOut();
        SoundsPlayer& player;
    };
    void changeListenerCallback (juce::ChangeBroadcaster*) override { updateAutomation(); }
    void handleAsyncUpdate() override;
    // AudioTrackGraph::Host
    void replaceTrack (AudioTrack& current, AudioTrack& replacement, const std::function<void()>& swap) override;
    // One block of the mix at the playhead; called with the callback lock held.
    void renderBlock (const juce::AudioSourceChannelInfo& info, int state);
    void followGestures (double seconds, float gainFactor);

    juce::AudioDeviceManager& deviceManager;
    juce::AudioPluginFormatManager& formatManager;
    juce::Array<juce::PluginDescription> internalPluginDescriptions;
    juce::KnownPluginList knownPlugins;

    juce::CriticalSection callbackLock;
    juce::OwnedArray<GestureAudioSource> gestureSources;
    juce::OwnedArray<AudioTrackGraph> trackGraphs;
    juce::ListenerList<TrackListener> trackListeners;

    // A curve bound to its parameter; the node is held so its processor outlives the binding.
    struct AutomationTarget
    {
        ParameterCurve* curve;
        juce::AudioProcessorGraph::Node::Ptr node;
        juce::AudioProcessorParameter* parameter;
    };
    juce::Array<ParameterCurve*> parameterCurves;    // changed under callbackLock
    std::vector<AutomationTarget> automationTargets; // swapped under callbackLock
    MixTableAudio mix;
    juce::MidiBuffer emptyMidi;

    std::atomic<juce::int64> playhead { 0 };
    juce::ToneGeneratorAudioSource toneGenerator;
    double sampleRate = fallbackSampleRate;
    int blockSize = fallbackBlockSize;
    bool isPrepared = false;
    int blocksHeldOut = 0; // under callbackLock
    std::atomic<int> transportState { stopped };
    std::atomic<int> gainDivisor { 1 };
    std::atomic<bool> muted { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundsPlayer)
};
