/*
 * Holds a reader and its analysis results. A missing reader marks the mosaic failed at once.
 */
#include "audio/AudioMosaic.h"

AudioMosaic::AudioMosaic (const juce::String& path, std::unique_ptr<juce::AudioFormatReader> soundReader,
                          juce::ThreadPool&, double rate)
    : placeholderPath (path), reader (std::move (soundReader)), sampleRate (rate)
{
    if (reader == nullptr)
        state = stateFailed;
}

AudioMosaic::~AudioMosaic() = default;

void AudioMosaic::publishAnalysis (juce::int64 lengthInSamplesToUse)
{
    lengthInSamples = lengthInSamplesToUse;
    // The state is set after the length, so any reader that sees analysed also finds the length
    // stored.
    state = stateAnalysed;
    sendChangeMessage();
}
