#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "audio/plugins/EffectProcessor.h"

// Multiplies every channel by its "gain" parameter (0 to 1 without steps,
// default 0.5), read once per block. Its stereo buses start disabled; it accepts a layout whose
// main input and output sets are equal and enabled.
//
// State: the gain as one little-endian float.
class GainProcessor : public EffectProcessor
{
public:
    GainProcessor();
    ~GainProcessor() override;

    const juce::String getName() const override { return "Gain PlugIn"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&) override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    void getStateInformation (juce::MemoryBlock& destData) override;
    // Data shorter than a float, or a value that is not finite, changes nothing.
    void setStateInformation (const void* data, int sizeInBytes) override;

protected:
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

private:
    juce::AudioParameterFloat* gain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainProcessor)
};
