#include "audio/SoundsPlayer.h"
#include "audio/GestureAudioSource.h"
#include "model/Gesture.h"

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

void SoundsPlayer::addGestureSource (GestureAudioSource* source)
{
    if (source == nullptr)
        return;

    source->prepareToPlay (blockSize, sampleRate);
    gestureSources.add (source);
}

void SoundsPlayer::removeGestureSource (GestureAudioSource* source)
{
    if (source == nullptr)
        return;

    source->releaseResources();
    gestureSources.removeObject (source, true);
}

void SoundsPlayer::moveSourceToTrack (GestureAudioSource* source, AudioTrackGraph* graph)
{
    const auto target = trackGraphs.indexOf (graph);
    if (source == nullptr || graph == nullptr || target < 0)
        return;

    if (auto* gesture = source->getGesture())
        gesture->setAssignedTrackIndex (target);
}
