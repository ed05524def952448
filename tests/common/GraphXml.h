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

// A VST3 node's "STATE" holds, in base64, the framework's XML "VST3PluginState"
// framed in binary (a magic number, the text's length, the text and a zero),
// which holds the component's state in base64 in "IComponent".
inline juce::MemoryBlock componentState (const juce::XmlElement& filter)
{
    juce::MemoryBlock framed, component;
    auto* state = filter.getChildByName ("STATE");
    if (state == nullptr || ! framed.fromBase64Encoding (state->getAllSubText()) || framed.getSize() <= 8)
        return {};
    auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (framed.getData()) + 8,
                                                       (int) framed.getSize() - 9));
    if (auto* child = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr)
        component.fromBase64Encoding (child->getAllSubText());
    return component;
}

inline void setComponentState (juce::XmlElement& filter, const juce::MemoryBlock& component)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    const auto text = xml.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    juce::MemoryOutputStream framed;
    framed.writeInt (0x21324356);
    framed.writeInt ((int) text.getNumBytesAsUTF8());
    framed << text;
    framed.writeByte (0);
    auto* state = filter.getChildByName ("STATE");
    state->deleteAllTextElements();
    state->addTextElement (framed.getMemoryBlock().toBase64Encoding());
}

// The length of the private section at the end of a state written by a plug-in
// built with the framework (before the 15 bytes of "JUCEPrivateData").
inline void setPrivateSectionLength (juce::MemoryBlock& component, juce::uint64 length)
{
    const auto at = component.getSize() - 15 - 8;
    for (int i = 0; i < 8; ++i)
        component[at + (size_t) i] = (char) ((length >> (8 * i)) & 0xff);
}
} // namespace graphxml
