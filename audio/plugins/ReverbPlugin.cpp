#include "audio/plugins/ReverbPlugin.h"

ReverbPlugin::ReverbPlugin()
    : AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

ReverbPlugin::~ReverbPlugin() = default;

void ReverbPlugin::prepareToPlay (double sampleRate, int)
{
    reverb.setSampleRate (sampleRate);
}

void ReverbPlugin::reset()
{
    reverb.reset();
}

void ReverbPlugin::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    const int channels = buffer.getNumChannels();
    const int samples = buffer.getNumSamples();

    if (channels == 1)
        reverb.processMono (buffer.getWritePointer (0), samples);
    else if (channels >= 2)
        reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), samples);

    for (int c = 2; c < channels; ++c)
        buffer.clear (c, 0, samples);
}
