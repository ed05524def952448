#include "audio/SoundsPlayer.h"

SoundsPlayer::SoundsPlayer (juce::AudioDeviceManager& devices, juce::AudioPluginFormatManager& formats)
    : deviceManager (devices), formatManager (formats)
{
    if (auto* device = deviceManager.getCurrentAudioDevice())
    {
        sampleRate = device->getCurrentSampleRate() > 0 ? device->getCurrentSampleRate() : fallbackSampleRate;
        blockSize = device->getCurrentBufferSizeSamples() > 0 ? device->getCurrentBufferSizeSamples() : fallbackBlockSize;
    }
}

SoundsPlayer::~SoundsPlayer() = default;
