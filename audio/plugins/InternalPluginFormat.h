#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

// The program's own plug-ins, offered to the plug-in hosting as a format named
// "Internal" next to VST3. Each kind is made by a creator, found by name; in
// creator order: "Audio Input", "Gain PlugIn", "Audio Output", "Reverb",
// "NoiseGate", "Surround PlugIn". The graph's input and output nodes stand as
// they are; the others are the program's processors wrapped in InternalPlugin.
class InternalPluginFormat : public juce::AudioPluginFormat
{
public:
    InternalPluginFormat();
    ~InternalPluginFormat() override;

    // One description per creator, in creator order.
    const juce::Array<juce::PluginDescription>& getDescriptions() const { return descriptions; }
    // The description with that name, or null.
    const juce::PluginDescription* findDescription (const juce::String& name) const;

    juce::String getName() const override { return "Internal"; }
    void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>&, const juce::String&) override {}
    bool fileMightContainThisPluginType (const juce::String&) override { return true; }
    juce::String getNameOfPluginFromIdentifier (const juce::String& fileOrIdentifier) override { return fileOrIdentifier; }
    bool pluginNeedsRescanning (const juce::PluginDescription&) override { return false; }
    bool doesPluginStillExist (const juce::PluginDescription&) override { return true; }
    bool canScanForPlugins() const override { return false; }
    bool isTrivialToScan() const override { return true; }
    juce::StringArray searchPathsForPlugins (const juce::FileSearchPath&, bool, bool) override { return {}; }
    juce::FileSearchPath getDefaultLocationsToSearch() override { return {}; }
    bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const override { return false; }

protected:
    // Calls back at once: a new instance for the first description of that name,
    // or no instance and "Invalid internal plugin name".
    void createPluginInstance (const juce::PluginDescription& description, double initialSampleRate,
                               int initialBufferSize, PluginCreationCallback callback) override;

private:
    using Creator = std::function<std::unique_ptr<juce::AudioPluginInstance>()>;

    std::vector<Creator> creators;
    juce::Array<juce::PluginDescription> descriptions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InternalPluginFormat)
};
