/*
 * Scales every channel by "gain", ramping linearly from the gain the last block ended with to the
 * current value, so a change never jumps within a block.
 */
#include "GainPlugin/GainProcessor.h"

GainProcessor::GainProcessor()
    : StereoEffect ("GainPlugin"),
      gain (addFloatParameter ("gain", 0.0f, 1.0f, 1.0f))
{
}

void GainProcessor::prepareToPlay (double, int)
{
    // A new playback starts at the current gain instead of ramping from an old one.
    reset();
}

void GainProcessor::reset()
{
    currentGain = gain->get();
}

void GainProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numSamples = buffer.getNumSamples();
    // An empty block leaves currentGain as it was, so the ramp waits for the next block.
    if (numSamples == 0)
        return;

    const float target = gain->get();
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        buffer.applyGainRamp (channel, 0, numSamples, currentGain, target);

    currentGain = target;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GainProcessor();
}
