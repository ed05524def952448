#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The program's own VST3 effects, "GainPlugin" and "PanPlugin". The build places
// their bundles ("GainPlugin.vst3", "PanPlugin.vst3") in CompiledPlugins/LINUX in
// the application folder. A plug-in is one of them only when its name and its VST3
// class id both match, whatever file a description names; instances are always
// made from the bundles in that folder.
class CompiledPlugins
{
public:
    static const juce::StringArray& getNames();
    static bool isCompiledPluginName (const juce::String& name);

    // CompiledPlugins/LINUX in the application folder.
    static juce::File getFolder();
    // The bundle for a plug-in name: "<name>.vst3" in the folder.
    static juce::File getBundle (const juce::String& name);
    // The id JUCE's VST3 hosting gives the plug-in (juce::PluginDescription::uniqueId),
    // fixed by its manufacturer and plug-in codes; 0 for any other name.
    static int getUniqueId (const juce::String& name);
    // True for a VST3 description naming one of the plug-ins by name and id.
    static bool isCompiledPlugin (const juce::PluginDescription& description);

    // Reads the plug-in's description from its bundle through the manager's VST3
    // format (this loads the bundle). False, with an error text naming the bundle,
    // when the name is not one of the plug-ins, the manager has no VST3 format, the
    // bundle is missing or does not hold the plug-in.
    static bool findDescription (juce::AudioPluginFormatManager& formatManager, const juce::String& name,
                                 juce::PluginDescription& result, juce::String& error);

    // Message thread: creates an instance from the bundle, or returns null with an
    // error text naming the bundle.
    static std::unique_ptr<juce::AudioPluginInstance> createInstance (juce::AudioPluginFormatManager& formatManager,
                                                                      const juce::String& name, double sampleRate,
                                                                      int blockSize, juce::String& error);

private:
    CompiledPlugins() = delete;
};
