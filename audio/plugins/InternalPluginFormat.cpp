#include "audio/plugins/InternalPluginFormat.h"

using IOProcessor = juce::AudioProcessorGraph::AudioGraphIOProcessor;

InternalPluginFormat::InternalPluginFormat()
{
    creators.push_back ([] { return std::make_unique<IOProcessor> (IOProcessor::audioInputNode); });
    creators.push_back ([] { return std::make_unique<IOProcessor> (IOProcessor::audioOutputNode); });

    for (auto& create : creators)
    {
        juce::PluginDescription description;
        create()->fillInPluginDescription (description);
        descriptions.add (description);
    }
}

InternalPluginFormat::~InternalPluginFormat() = default;

const juce::PluginDescription* InternalPluginFormat::findDescription (const juce::String& name) const
{
    for (auto& description : descriptions)
        if (description.name == name)
            return &description;
    return nullptr;
}

void InternalPluginFormat::createPluginInstance (const juce::PluginDescription& description, double, int,
                                                 PluginCreationCallback callback)
{
    for (size_t i = 0; i < creators.size(); ++i)
    {
        if (descriptions.getReference ((int) i).name == description.name)
        {
            callback (creators[i](), {});
            return;
        }
    }

    callback (nullptr, "Invalid internal plugin name");
}
