/*
 * Applies one gain parameter to whole blocks in single and double precision, and saves and
 * restores that gain as the processor's state.
 */
#include "audio/plugins/GainProcessor.h"

#include <cmath>

GainProcessor::GainProcessor()
    : EffectProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), false)
                                       .withOutput ("Output", juce::AudioChannelSet::stereo(), false))
{
    // The processor takes ownership of the parameter; the raw pointer is kept only to read and set
    // its value.
    addParameter (gain = new juce::AudioParameterFloat ("gain", "Gain", juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
}

GainProcessor::~GainProcessor() = default;

void GainProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Every channel and sample of the block is scaled by one value, so a change made during a
    // block takes effect from the next block.
    buffer.applyGain (gain->get());
}

void GainProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    buffer.applyGain ((double) gain->get());
}

juce::AudioProcessorEditor* GainProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void GainProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::MemoryOutputStream (destData, true).writeFloat (gain->get());
}

void GainProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < (int) sizeof (float))
        return;

    // A NaN or infinite value is ignored. Assigning through the parameter also informs its
    // listeners.
    const auto value = juce::MemoryInputStream (data, (size_t) sizeInBytes, false).readFloat();
    if (std::isfinite (value))
        *gain = value;
}

bool GainProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    // Two disabled main sets would also be equal, so the second test rules out a layout with no
    // channels.
    return input == layouts.getMainOutputChannelSet() && ! input.isDisabled();
}
