#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "audio/plugins/EffectProcessor.h"

// A gate keyed by its side-chain: the main channels pass for one second after
// each moment the smoothed side-chain level reaches the threshold, and are
// silent otherwise. Without side-chain channels the level falls to 0 and the
// gate stays shut.
//
// Buses (stereo, enabled): input "Input", output "Output", input "Sidechain".
// Parameters, 0 to 1 without steps: "threshold" (default 0.5) and "alpha",
// the level's smoothing (default 0.8), both read once per block.
// State: threshold then alpha, as little-endian floats.
class NoiseGate : public EffectProcessor
{
public:
    NoiseGate();
    ~NoiseGate() override;

    const juce::String getName() const override { return "NoiseGate"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    void getStateInformation (juce::MemoryBlock& destData) override;
    // Data shorter than two floats changes nothing; a value that is not finite
    // leaves its parameter as it was.
    void setStateInformation (const void* data, int sizeInBytes) override;

protected:
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

private:
    juce::AudioParameterFloat* threshold;
    juce::AudioParameterFloat* alpha;
    int sampleCountDown = 0;
    float level = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoiseGate)
};
