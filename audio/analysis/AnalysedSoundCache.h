#pragma once

#include "audio/analysis/AudioMosaic.h"

// The analysed sounds of a project, one per sound path and sample rate, and
// the pool their analyses run on (one thread per logical processor).
// Message thread only; the analyses publish through their own state.
class AnalysedSoundCache
{
public:
    AnalysedSoundCache();
    // Waits for the analyses that run, drops the queued ones.
    ~AnalysedSoundCache();

    // The analysed sound of a placeholder path at that rate, created (and
    // queued for analysis) on first use. Lengths and grain positions count in
    // samples at the analysis rate, so each rate has its own analysis.
    AudioMosaic::Ptr getOrCreate (const juce::String& placeholderPath, double sampleRate);

    int size() const { return sounds.size(); }
    juce::ThreadPool& getPool() { return pool; }

private:
    juce::HashMap<juce::String, AudioMosaic::Ptr> sounds { 101 };
    juce::ThreadPool pool;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnalysedSoundCache)
};
