#pragma once

#include <juce_core/juce_core.h>

// Editing a track graph's XML in tests and benchmarks.
namespace graphxml
{
// The first "FILTER" whose plug-in has that name; null when none has.
inline juce::XmlElement* filterNamed (juce::XmlElement& graph, const juce::String& name)
{
    for (auto* filter : graph.getChildWithTagNameIterator ("FILTER"))
        if (auto* plugin = filter->getChildByName ("PLUGIN"); plugin != nullptr && plugin->getStringAttribute ("name") == name)
            return filter;
    return nullptr;
}

// Turns a default graph into input, that many copies of its GainPlugin (uids from
// 10) and output, chained in series on channels 0 and 1.
inline void chainGains (juce::XmlElement& graph, int gains)
{
    const juce::XmlElement input (*filterNamed (graph, "Audio Input")), gain (*filterNamed (graph, "GainPlugin")),
        output (*filterNamed (graph, "Audio Output"));
    graph.deleteAllChildElements();
    graph.addChildElement (new juce::XmlElement (input));
    for (int i = 0; i < gains; ++i)
    {
        auto* copy = new juce::XmlElement (gain);
        copy->setAttribute ("uid", 10 + i);
        graph.addChildElement (copy);
    }
    graph.addChildElement (new juce::XmlElement (output));

    for (int i = 0; i <= gains; ++i)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            auto* connection = graph.createNewChildElement ("CONNECTION");
            connection->setAttribute ("srcFilter", i == 0 ? 1 : 9 + i);
            connection->setAttribute ("srcChannel", channel);
            connection->setAttribute ("dstFilter", i == gains ? 4 : 10 + i);
            connection->setAttribute ("dstChannel", channel);
        }
    }
}
} // namespace graphxml
