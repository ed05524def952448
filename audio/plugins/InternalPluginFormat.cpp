/*
 * Offers the program's internal processors as a plug-in format. At construction it builds a list
 * of creator functions and, for each creator, one description read from a temporary instance.
 * Descriptions and creators share indices, so a description's name selects the creator in the same
 * position. The graph's audio input and output nodes are made directly; the others are wrapped in
 * InternalPlugin.
 */
#include "audio/plugins/InternalPluginFormat.h"

#include "audio/plugins/GainProcessor.h"
#include "audio/plugins/InternalPlugin.h"
#include "audio/plugins/NoiseGate.h"
#include "audio/plugins/ReverbPlugin.h"
#include "audio/plugins/SurroundProcessor.h"

using IOProcessor = juce::AudioProcessorGraph::AudioGraphIOProcessor;

namespace
{
template <typename Processor>
std::unique_ptr<juce::AudioPluginInstance> wrap()
{
    // Each call makes a new processor and its own wrapper.
    return std::make_unique<InternalPlugin> (std::make_unique<Processor>());
}
} // namespace

InternalPluginFormat::InternalPluginFormat()
{
    creators.push_back ([] { return std::make_unique<IOProcessor> (IOProcessor::audioInputNode); });
    creators.push_back (wrap<GainProcessor>);
    creators.push_back ([] { return std::make_unique<IOProcessor> (IOProcessor::audioOutputNode); });
    creators.push_back (wrap<ReverbPlugin>);
    creators.push_back (wrap<NoiseGate>);
    creators.push_back (wrap<SurroundProcessor>);

    for (auto& create : creators)
    {
        juce::PluginDescription description;
        // Each instance is built only to read its description and is destroyed at the end of the
        // statement.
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
        // Only names are compared, and the first match wins, so of two equal names the earlier
        // creator is always used.
        if (descriptions.getReference ((int) i).name == description.name)
        {
            // The instance is made synchronously with an empty error; the sample rate and block
            // size are ignored.
            callback (creators[i](), {});
            return;
        }
    }

    callback (nullptr, "Invalid internal plugin name");
}
