/*
 * Implements a processor graph that first fills each block with the sum of its gesture sources and
 * then runs that sum through the graph's nodes. Sources are held as raw pointers, added to and
 * taken from the list under the audio thread lock, and prepared or released outside it.
 * prepareToPlay records the rate and block size, sizes a two-channel scratch buffer and prepares
 * every source before the graph itself. mixSources has each source render into that scratch buffer
 * and adds the result into the block.
 */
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

bool AudioTrack::needsToPrepare (const GestureAudioSource& source) const
{
    // False before the first prepareToPlay, while the rate is still 0; such a source is prepared
    // later, when prepareToPlay walks the list.
    return currentSampleRate > 0.0 && ! source.isPreparedAs (currentBlockSize, currentSampleRate);
}

void AudioTrack::addGestureSource (GestureAudioSource* source)
{
    if (source == nullptr || containsGestureSource (source))
        return;

    // Preparing happens before the lock is taken, so the audio thread is not held up by it; the
    // source becomes reachable only once it is in the list.
    if (needsToPrepare (*source))
        source->prepareToPlay (currentBlockSize, currentSampleRate);

    const AudioThreadLock::Scoped sl (audioThreadLock);
    gestureSources.add (source);
}

void AudioTrack::removeGestureSource (GestureAudioSource* source)
{
    const auto index = gestureSources.indexOf (source);
    if (index < 0)
        return;
    {
        const AudioThreadLock::Scoped sl (audioThreadLock);
        gestureSources.remove (index);
    }
    // Released only after it has left the list, so no block can be reading it while it frees its
    // resources.
    source->releaseResources();
}

void AudioTrack::removeAllGestureSources()
{
    juce::Array<GestureAudioSource*> removed;
    {
        const AudioThreadLock::Scoped sl (audioThreadLock);
        // The swap under the lock takes constant time; releasing every source happens afterwards,
        // with the audio thread no longer able to reach any of them.
        removed.swapWith (gestureSources);
    }
    for (auto* source : removed)
        source->releaseResources();
}

bool AudioTrack::containsGestureSource (GestureAudioSource* source) const
{
    return gestureSources.contains (source);
}

int AudioTrack::getNumGestureSources() const
{
    return gestureSources.size();
}

void AudioTrack::takeGestureSourcesFrom (AudioTrack& other)
{
    if (&other == this)
        return;

    // Called by the host with the callback lock held, or on tracks no block reaches.
    jassert (gestureSources.isEmpty());
    // After the swap the other track holds this track's old list; clearQuick empties it while
    // keeping its storage, so no allocation happens while the host's lock may be held.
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
    // Reallocates only when the shape differs, so repeated preparation at the same block size
    // keeps the buffer.
    if (sourceBuffer.getNumChannels() != 2 || sourceBuffer.getNumSamples() != maximumBlockSize)
        sourceBuffer.setSize (2, maximumBlockSize);

    currentSampleRate = sampleRate;
    currentBlockSize = maximumBlockSize;
    for (auto* source : gestureSources)
        source->prepareToPlay (maximumBlockSize, sampleRate);

    juce::AudioProcessorGraph::prepareToPlay (sampleRate, maximumBlockSize);
}

void AudioTrack::releaseResources()
{
    // Keeps two channels but no samples; mixSources then sees a chunk of 0 and adds nothing until
    // the track is prepared again.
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

    // Normally one pass; a block longer than prepared is mixed in pieces.
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int length = juce::jmin (chunk, numSamples - start);
        // A view over the first channels of the scratch buffer, without copying. Example: with 512
        // prepared and a 1000-sample block, there are two passes, at 0 for 512 and at 512 for 488.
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

    for (auto* source : gestureSources)
        source->reset();
}

void AudioTrack::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Cleared first because the mix is added into the buffer and the graph's buffer may still hold
    // earlier data.
    buffer.clear();
    mixSources (buffer);
    juce::AudioProcessorGraph::processBlock (buffer, midi);
}
