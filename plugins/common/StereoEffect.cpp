/*
 * Base for plugins with one stereo input and one stereo output. It gives float parameters text
 * with two decimals and stores their values as attributes of one XML element named after the
 * plugin. Restoring reads only the root element's attributes with expat and refuses any document
 * type. Each attribute is applied only when it holds a finite number, clipped to its parameter's
 * range.
 */
#include "common/StereoEffect.h"

#include <expat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

StereoEffect::StereoEffect (const juce::String& pluginName)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      name (pluginName)
{
}

StereoEffect::~StereoEffect() = default;

// Only a single stereo input bus and a single stereo output bus are accepted.
bool StereoEffect::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.inputBuses.size() == 1 && layouts.outputBuses.size() == 1
        && layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

// The id also serves as the parameter's name, at version 1. The processor takes ownership, and the
// returned pointer stays valid for as long as the processor lives.
juce::AudioParameterFloat* StereoEffect::addFloatParameter (const juce::String& id, float minimum, float maximum,
                                                            float defaultValue)
{
    auto attributes = juce::AudioParameterFloatAttributes()
                          .withStringFromValueFunction ([] (float value, int) { return juce::String (value, 2); })
                          .withValueFromStringFunction ([] (const juce::String& text) { return text.getFloatValue(); });

    auto parameter = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id,
                                                                  juce::NormalisableRange<float> (minimum, maximum),
                                                                  defaultValue, attributes);
    auto* result = parameter.get();
    addParameter (parameter.release());
    return result;
}

void StereoEffect::getStateInformation (juce::MemoryBlock& destData)
{
    // The root's name is what setStateInformation checks before it applies anything.
    juce::XmlElement xml (name);
    // Only float parameters are written; any other kind is left out of the state.
    for (auto* parameter : getParameters())
        if (auto* floatParameter = dynamic_cast<juce::AudioParameterFloat*> (parameter))
            xml.setAttribute (floatParameter->getParameterID(), (double) floatParameter->get());

    copyXmlToBinary (xml, destData);
}

// Nothing changes unless the data parses and its root matches this plugin's name. A parameter
// whose attribute is missing, blank or not a finite number keeps its value.
void StereoEffect::setStateInformation (const void* data, int sizeInBytes)
{
    std::string root;
    std::vector<std::pair<std::string, std::string>> attributes;
    if (! readStateElement (data, sizeInBytes, root, attributes) || root != name.toStdString())
        return;

    for (auto* parameter : getParameters())
    {
        auto* floatParameter = dynamic_cast<juce::AudioParameterFloat*> (parameter);
        if (floatParameter == nullptr)
            continue;

        const auto id = floatParameter->getParameterID().toStdString();
        const auto found = std::find_if (attributes.begin(), attributes.end(), [&id] (auto& a) { return a.first == id; });
        if (found == attributes.end())
            continue;

        const auto& text = found->second;
        // Leading and trailing whitespace is cut, so " 0.75 " reads as 0.75.
        const auto first = text.find_first_not_of (" \t\r\n");
        if (first == std::string::npos)
            continue;
        const auto trimmed = text.substr (first, text.find_last_not_of (" \t\r\n") + 1 - first);
        const char* start = trimmed.c_str();
        char* end = nullptr;
        const double value = std::strtod (start, &end);
        // Text left after the number, as in "0.5x", refuses the value. An accepted value outside
        // the range is clipped, so a gain of 1.5 becomes 1.
        if (end == start || *end != 0 || ! std::isfinite (value))
            continue;

        *floatParameter = floatParameter->getNormalisableRange().getRange().clipValue ((float) value);
    }
}

namespace
{
// State shared by the expat handlers through the parser's user data. seen marks that the root was
// read, and refused marks a document type.
struct ElementReader
{
    XML_Parser parser = nullptr;
    bool seen = false, refused = false;
    std::string& name;
    std::vector<std::pair<std::string, std::string>>& attributes;
};

// Only the first start element, the root, is recorded; children are ignored. expat passes
// attributes as name and value pairs ending with a null.
void XMLCALL onStartElement (void* data, const XML_Char* element, const XML_Char** attributes)
{
    auto& reader = *static_cast<ElementReader*> (data);
    if (reader.seen)
        return;
    reader.seen = true;
    reader.name = element;
    for (int i = 0; attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2)
        reader.attributes.emplace_back (attributes[i], attributes[i + 1]);
}

// No document type, so no entity is declared or expanded.
void XMLCALL onDoctype (void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    // Stopping the parser makes XML_Parse return an error, so readStateElement fails as well.
    auto& reader = *static_cast<ElementReader*> (data);
    reader.refused = true;
    XML_StopParser (reader.parser, XML_FALSE);
}
} // namespace

// Reads the root element's name and attributes from data framed as copyXmlToBinary writes it, and
// returns false on any fault in the framing or the XML.
bool StereoEffect::readStateElement (const void* data, int sizeInBytes, std::string& root,
                                     std::vector<std::pair<std::string, std::string>>& attributes)
{
    // The framing of juce::AudioProcessor::copyXmlToBinary: a magic number, the
    // text's length in bytes, the text.
    constexpr int headerSize = 8;
    constexpr juce::uint32 magic = 0x21324356;
    // At least one byte of text must follow the eight-byte header.
    if (data == nullptr || sizeInBytes <= headerSize)
        return false;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return false;
    const auto declared = juce::ByteOrder::littleEndianInt (bytes + 4);
    // The declared length is capped at the bytes actually present. If it declares 1000 but only 50
    // follow the header, 50 are parsed; a declared 0 refuses.
    const auto length = (int) std::min<juce::uint64> (declared, (juce::uint64) (sizeInBytes - headerSize));
    if (length <= 0)
        return false;

    root.clear();
    attributes.clear();
    ElementReader reader { XML_ParserCreate ("UTF-8"), false, false, root, attributes };
    if (reader.parser == nullptr)
        return false;
    XML_SetUserData (reader.parser, &reader);
    XML_SetStartElementHandler (reader.parser, onStartElement);
    XML_SetStartDoctypeDeclHandler (reader.parser, onDoctype);
    // The whole text goes to the parser as one final piece.
    const bool parsed = XML_Parse (reader.parser, bytes + headerSize, length, XML_TRUE) == XML_STATUS_OK;
    // The parser is freed before the result is returned, whatever the outcome.
    XML_ParserFree (reader.parser);
    // True only when the parse finished, a root was seen and no document type came.
    return parsed && reader.seen && ! reader.refused;
}
