/*
 * Balances the two channels by "pan", ramping each channel's gain from where the last block ended
 * to the gains the current value gives.
 */
#include "PanPlugin/PanProcessor.h"

PanProcessor::PanProcessor()
    : StereoEffect ("PanPlugin"),
      pan (addFloatParameter ("pan", -1.0f, 1.0f, 0.0f))
{
}

void PanProcessor::prepareToPlay (double, int)
{
    reset();
}

void PanProcessor::reset()
{
    // Playback restarts at the current balance, with no ramp from earlier gains.
    currentLeft = leftGain (pan->get());
    currentRight = rightGain (pan->get());
}

void PanProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numSamples = buffer.getNumSamples();
    // A buffer with fewer than two channels passes unchanged, and the stored gains stay as they
    // were.
    if (numSamples == 0 || buffer.getNumChannels() < 2)
        return;

    const float value = pan->get();
    // With pan 0.5, left is min(1, 0.5) = 0.5 and right is min(1, 1.5) = 1.
    const float left = leftGain (value), right = rightGain (value);
    buffer.applyGainRamp (0, 0, numSamples, currentLeft, left);
    buffer.applyGainRamp (1, 0, numSamples, currentRight, right);

    currentLeft = left;
    currentRight = right;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PanProcessor();
}
