#pragma once

#include "common/StereoEffect.h"

// "GainPlugin": scales both channels by its parameter "gain" (0..1, default 1).
// A change of gain is ramped linearly over the next block.
class GainProcessor : public StereoEffect
{
public:
    GainProcessor();

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using StereoEffect::processBlock;

private:
    juce::AudioParameterFloat* gain;
    float currentGain = 1.0f; // the gain the last block ended with

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainProcessor)
};
