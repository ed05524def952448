#include "audio/tracks/AudioTrack.h"
#include "audio/GestureAudioSource.h"

AudioTrack::AudioTrack()
{
    // Stereo in and out, so the input and output nodes have two channels to connect.
    enableAllBuses();
}

AudioTrack::~AudioTrack()
{
    removeAllGestureSources();
    sourceBuffer.setSize (0, 0);
    inputNode = nullptr;
    outputNode = nullptr;
}

void AudioTrack::addGestureSource (GestureAudioSource* source)
{
    if (source == nullptr || containsGestureSource (source))
        return;

    double rate;
    int block;
    {
        const juce::ScopedLock sl (sourcesLock);
        rate = currentSampleRate;
        block = currentBlockSize;
    }

    if (rate > 0.0)
        source->prepareToPlay (block, rate);

    const juce::ScopedLock sl (sourcesLock);
    gestureSources.add (source);
}

void AudioTrack::removeGestureSource (GestureAudioSource* source)
{
    {
        const juce::ScopedLock sl (sourcesLock);
        const auto index = gestureSources.indexOf (source);
        if (index < 0)
            return;
        gestureSources.remove (index);
    }
    source->releaseResources();
}

void AudioTrack::removeAllGestureSources()
{
    juce::Array<GestureAudioSource*> removed;
    {
        const juce::ScopedLock sl (sourcesLock);
        removed.swapWith (gestureSources);
    }
    for (auto* source : removed)
        source->releaseResources();
}

bool AudioTrack::containsGestureSource (GestureAudioSource* source) const
{
    const juce::ScopedLock sl (sourcesLock);
    return gestureSources.contains (source);
}

int AudioTrack::getNumGestureSources() const
{
    const juce::ScopedLock sl (sourcesLock);
    return gestureSources.size();
}

void AudioTrack::takeGestureSourcesFrom (AudioTrack& other)
{
    if (&other == this)
        return;

    const juce::ScopedLock fromLock (other.sourcesLock);
    const juce::ScopedLock toLock (sourcesLock);
    jassert (gestureSources.isEmpty());
    gestureSources.swapWith (other.gestureSources);
    other.gestureSources.clearQuick();
}

void AudioTrack::connectStereo()
{
    if (inputNode == nullptr || outputNode == nullptr)
        return;

    for (int channel = 0; channel < 2; ++channel)
    {
        const Connection connection { { inputNode->nodeID, channel }, { outputNode->nodeID, channel } };
        if (canConnect (connection))
            addConnection (connection);
    }
}

void AudioTrack::setInputBypassed (bool shouldBeBypassed)
{
    if (inputNode != nullptr)
        inputNode->setBypassed (shouldBeBypassed);
}

void AudioTrack::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    if (sourceBuffer.getNumChannels() != 2 || sourceBuffer.getNumSamples() != maximumBlockSize)
        sourceBuffer.setSize (2, maximumBlockSize);

    juce::Array<GestureAudioSource*> sources;
    {
        const juce::ScopedLock sl (sourcesLock);
        currentSampleRate = sampleRate;
        currentBlockSize = maximumBlockSize;
        sources = gestureSources;
    }
    for (auto* source : sources)
        source->prepareToPlay (maximumBlockSize, sampleRate);

    juce::AudioProcessorGraph::prepareToPlay (sampleRate, maximumBlockSize);
}

void AudioTrack::releaseResources()
{
    if (sourceBuffer.getNumSamples() != 0)
        sourceBuffer.setSize (2, 0);
}

void AudioTrack::mixSources (juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    const int channels = juce::jmin (2, buffer.getNumChannels());
    const int chunk = sourceBuffer.getNumSamples();

    if (channels == 0 || numSamples == 0 || chunk == 0)
        return;

    const juce::ScopedLock sl (sourcesLock);

    // Normally one pass; a block longer than prepared is mixed in pieces.
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int length = juce::jmin (chunk, numSamples - start);
        juce::AudioBuffer<float> view (sourceBuffer.getArrayOfWritePointers(), channels, 0, length);
        const juce::AudioSourceChannelInfo info (&view, 0, length);

        for (auto* source : gestureSources)
        {
            source->getNextAudioBlock (info);
            for (int channel = 0; channel < channels; ++channel)
                buffer.addFrom (channel, start, view, channel, 0, length);
        }
    }
}

void AudioTrack::reset()
{
    juce::AudioProcessorGraph::reset();

    const juce::ScopedLock sl (sourcesLock);
    for (auto* source : gestureSources)
        source->reset();
}

void AudioTrack::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    buffer.clear();
    mixSources (buffer);
    juce::AudioProcessorGraph::processBlock (buffer, midi);
}
