/*
 * Gates the main channels by the side-chain. Each block reads the two parameters once. For every
 * sample it averages the side-chain channels, smooths that mean into level, and re-arms a
 * one-second countdown whenever level reaches the threshold. The main samples are zeroed while the
 * countdown is at zero. Level and countdown carry across blocks and are reset in prepareToPlay, so
 * each run starts with the gate shut.
 */
#include "audio/plugins/NoiseGate.h"

#include <cmath>

NoiseGate::NoiseGate()
    : EffectProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                       .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true))
{
    const juce::NormalisableRange<float> unit (0.0f, 1.0f);
    addParameter (threshold = new juce::AudioParameterFloat ("threshold", "Threshold", unit, 0.5f));
    addParameter (alpha = new juce::AudioParameterFloat ("alpha", "Alpha", unit, 0.8f));
}

NoiseGate::~NoiseGate() = default;

void NoiseGate::prepareToPlay (double, int)
{
    sampleCountDown = 0;
    level = 0.0f;
}

void NoiseGate::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    // Bounded by the buffer, whatever the layout claims.
    const int available = buffer.getNumChannels();
    const int mainCount = juce::jmin (getChannelCountOfBus (true, 0), available);
    const int sideStart = getBusCount (true) > 1 ? getChannelIndexInProcessBlockBuffer (true, 1, 0) : available;
    // With only one input bus, sideStart equals the channel count and sideCount becomes 0. With a
    // three-channel buffer and the side-chain starting at index 2, sideCount is clamped to 1.
    const int sideCount = juce::jlimit (0, juce::jmax (0, available - sideStart), getChannelCountOfBus (true, 1));

    const float a = alpha->get();
    const float t = threshold->get();
    // One second of samples, for example 48000 at 48 kHz.
    const int hold = (int) getSampleRate();
    auto* const* channels = buffer.getArrayOfWritePointers();

    for (int j = 0; j < buffer.getNumSamples(); ++j)
    {
        float sum = 0.0f;
        for (int c = 0; c < sideCount; ++c)
            sum += channels[sideStart + c][j];
        const float mean = sideCount > 0 ? sum / (float) sideCount : 0.0f;

        // The mean is signed. With alpha 0.8 and a steady side-chain mean of 1, level goes 0.2,
        // 0.36, 0.488, 0.59, so it first reaches the default threshold of 0.5 on the fourth
        // sample.
        level = (1.0f - a) * mean + a * level;
        if (level >= t)
            sampleCountDown = hold;

        // The check comes before the decrement, so the triggering sample itself passes. At 48 kHz
        // exactly 48000 samples pass after the last trigger before the gate shuts.
        if (sampleCountDown <= 0)
            for (int c = 0; c < mainCount; ++c)
                channels[c][j] = 0.0f;

        if (sampleCountDown > 0)
            --sampleCountDown;
    }
}

juce::AudioProcessorEditor* NoiseGate::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void NoiseGate::getStateInformation (juce::MemoryBlock& destData)
{
    juce::MemoryOutputStream stream (destData, true);
    stream.writeFloat (threshold->get());
    stream.writeFloat (alpha->get());
}

void NoiseGate::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 2 * (int) sizeof (float))
        return;

    juce::MemoryInputStream stream (data, (size_t) sizeInBytes, false);
    for (auto* parameter : { threshold, alpha })
    {
        const auto value = stream.readFloat();
        if (std::isfinite (value))
            *parameter = value;
    }
}

bool NoiseGate::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    // Only the main buses are compared here; the side-chain's layout is not constrained.
    return input == layouts.getMainOutputChannelSet() && ! input.isDisabled();
}
