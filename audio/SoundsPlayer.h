#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class GestureAudioSource;
class AudioTrackGraph;

// The transport and mix owner. Without an open device it runs at the fallback
// rate and block size, so analysis and rendering work on a machine with no sound card.
class SoundsPlayer : public juce::ChangeBroadcaster,
                     public juce::ApplicationCommandTarget
{
public:
    static constexpr double fallbackSampleRate = 48000.0;
    static constexpr int fallbackBlockSize = 512;

    SoundsPlayer (juce::AudioDeviceManager& deviceManager, juce::AudioPluginFormatManager& formatManager);
    ~SoundsPlayer() override;

    double getSampleRate() const { return sampleRate; }
    int getBlockSize() const { return blockSize; }

    juce::Array<juce::PluginDescription>& getInternalPluginDescriptions() { return internalPluginDescriptions; }

    // Prepares the source at the player's block size and rate and takes ownership of it.
    void addGestureSource (GestureAudioSource* source);
    // Releases and deletes the source; null does nothing.
    void removeGestureSource (GestureAudioSource* source);
    const juce::OwnedArray<GestureAudioSource>& getGestureSources() const { return gestureSources; }

    // The track graphs in track order; an index outside the list gives null.
    const juce::Array<AudioTrackGraph*>& getTrackGraphs() const { return trackGraphs; }
    // Moves the source to the graph's track and records that index in its gesture;
    // a graph that is not in the list changes nothing.
    void moveSourceToTrack (GestureAudioSource* source, AudioTrackGraph* graph);

    // juce::ApplicationCommandTarget
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>&) override {}
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override {}
    bool perform (const InvocationInfo&) override { return false; }

private:
    juce::AudioDeviceManager& deviceManager;
    juce::AudioPluginFormatManager& formatManager;
    double sampleRate = fallbackSampleRate;
    int blockSize = fallbackBlockSize;
    juce::Array<juce::PluginDescription> internalPluginDescriptions;
    juce::OwnedArray<GestureAudioSource> gestureSources;
    juce::Array<AudioTrackGraph*> trackGraphs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundsPlayer)
};
