/*
 * Implements the master mix as a list of unowned track processors, changed only under the
 * audio-thread lock, plus a two-channel scratch buffer sized by prepareToPlay. The first track
 * renders straight into the host buffer. Each later track renders into the scratch buffer in
 * pieces that are summed onto it. prepareToPlay records the rate and block size so that tracks
 * added afterwards are prepared to match.
 */
#include "audio/tracks/MixTableAudio.h"

MixTableAudio::MixTableAudio() = default;

MixTableAudio::~MixTableAudio()
{
    removeAllTracks();
    scratch.setSize (0, 0);
}

void MixTableAudio::addTrack (juce::AudioProcessor* track)
{
    if (track == nullptr || containsTrack (track))
        return;

    const auto rate = currentSampleRate.load();
    // A rate of 0 means the mix is unprepared, either at the start or after releaseResources; such
    // a track is prepared by the mix's next prepareToPlay instead.
    if (rate > 0.0)
        track->prepareToPlay (rate, currentBlockSize.load());

    const AudioThreadLock::Scoped sl (audioThreadLock);
    tracks.add (track);
}

void MixTableAudio::removeTrack (juce::AudioProcessor* track)
{
    const auto index = tracks.indexOf (track);
    if (index < 0)
        return;

    const AudioThreadLock::Scoped sl (audioThreadLock);
    tracks.remove (index);
}

void MixTableAudio::replaceTrack (juce::AudioProcessor* track, juce::AudioProcessor* replacement)
{
    if (replacement == nullptr)
        return;

    const auto index = tracks.indexOf (track);
    // A replacement already in the list is refused, so each track stays listed at most once, as
    // addTrack also ensures.
    if (index >= 0 && ! tracks.contains (replacement))
    {
        const AudioThreadLock::Scoped sl (audioThreadLock);
        tracks.set (index, replacement);
    }
}

void MixTableAudio::removeAllTracks()
{
    const AudioThreadLock::Scoped sl (audioThreadLock);
    tracks.clearQuick();
}

void MixTableAudio::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // Reallocates only when the shape changes, so repeated prepares with the same block size keep
    // the buffer.
    if (scratch.getNumChannels() != 2 || scratch.getNumSamples() != maximumBlockSize)
        scratch.setSize (2, maximumBlockSize);

    currentSampleRate = sampleRate;
    currentBlockSize = maximumBlockSize;

    for (int i = tracks.size(); --i >= 0;)
        tracks.getUnchecked (i)->prepareToPlay (sampleRate, maximumBlockSize);
}

void MixTableAudio::releaseResources()
{
    for (int i = tracks.size(); --i >= 0;)
        tracks.getUnchecked (i)->releaseResources();

    // With zero samples, processBlock mixes only the first track until the next prepareToPlay.
    scratch.setSize (2, 0);
    currentSampleRate = 0.0;
    currentBlockSize = 0;
}

void MixTableAudio::reset()
{
    for (int i = tracks.size(); --i >= 0;)
        tracks.getUnchecked (i)->reset();
}

void MixTableAudio::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (tracks.isEmpty())
        return;

    tracks.getUnchecked (0)->processBlock (buffer, midi);

    const int numSamples = buffer.getNumSamples();
    // Channels beyond the scratch buffer's two keep only the first track's output.
    const int channels = juce::jmin (buffer.getNumChannels(), scratch.getNumChannels());
    const int chunk = scratch.getNumSamples();

    if (channels == 0 || chunk == 0)
        return;

    for (int i = 1; i < tracks.size(); ++i)
    {
        // A view of exactly the block's samples: the track advances as far as
        // the first one did. A block longer than prepared goes in pieces.
        for (int start = 0; start < numSamples; start += chunk)
        {
            // Example: a block of 1100 samples with 512 prepared is processed in pieces of 512,
            // 512 and 76.
            const int length = juce::jmin (chunk, numSamples - start);
            juce::AudioBuffer<float> view (scratch.getArrayOfWritePointers(), scratch.getNumChannels(), 0, length);
            // Only the first track sees the incoming MIDI; every later piece gets an emptied
            // buffer.
            midi.clear();
            tracks.getUnchecked (i)->processBlock (view, midi);

            for (int channel = 0; channel < channels; ++channel)
                buffer.addFrom (channel, start, view, channel, 0, length);
        }
    }
}
