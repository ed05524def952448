#include "common/StereoEffect.h"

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

bool StereoEffect::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.inputBuses.size() == 1 && layouts.outputBuses.size() == 1
        && layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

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
    juce::XmlElement xml (name);
    for (auto* parameter : getParameters())
        if (auto* floatParameter = dynamic_cast<juce::AudioParameterFloat*> (parameter))
            xml.setAttribute (floatParameter->getParameterID(), (double) floatParameter->get());

    copyXmlToBinary (xml, destData);
}

void StereoEffect::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (name))
        return;

    for (auto* parameter : getParameters())
    {
        auto* floatParameter = dynamic_cast<juce::AudioParameterFloat*> (parameter);
        if (floatParameter == nullptr || ! xml->hasAttribute (floatParameter->getParameterID()))
            continue;

        const auto text = xml->getStringAttribute (floatParameter->getParameterID()).trim();
        const char* start = text.toRawUTF8();
        char* end = nullptr;
        const double value = std::strtod (start, &end);
        if (end == start || *end != 0 || ! std::isfinite (value))
            continue;

        *floatParameter = floatParameter->getNormalisableRange().getRange().clipValue ((float) value);
    }
}
