#include "audio/analysis/AudioMosaic.h"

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
    state = stateAnalysed;
    sendChangeMessage();
}

int AudioMosaic::getSegmentIndexAt (float) const
{
    return -1;
}

int AudioMosaic::getSegmentClass (int) const
{
    return classSilence;
}

int AudioMosaic::renderPitchedGrain (juce::AudioBuffer<float>& grain, float position, double pitch, int crossfade)
{
    return renderGrain (grain, position, pitch, crossfade);
}

int AudioMosaic::renderGrain (juce::AudioBuffer<float>& grain, float, double, int)
{
    grain.clear();
    return grain.getNumSamples();
}
