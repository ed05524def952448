#pragma once

#include "common/StereoEffect.h"

// "PanPlugin": balance by its parameter "pan" (-1..+1, default 0): the left
// channel is scaled by min(1, 1 - pan), the right one by min(1, 1 + pan), so the
// centre passes both channels unchanged. A change is ramped over the next block.
class PanProcessor : public StereoEffect
{
public:
    PanProcessor();

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using StereoEffect::processBlock;

private:
    static float leftGain (float pan)  { return juce::jmin (1.0f, 1.0f - pan); }
    static float rightGain (float pan) { return juce::jmin (1.0f, 1.0f + pan); }

    juce::AudioParameterFloat* pan;
    float currentLeft = 1.0f, currentRight = 1.0f; // the gains the last block ended with

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanProcessor)
};
