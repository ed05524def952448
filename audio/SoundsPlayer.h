#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundsPlayer)
};
