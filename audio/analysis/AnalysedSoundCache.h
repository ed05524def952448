#pragma once

#include "audio/analysis/AudioMosaic.h"
#include "base/SoundLocation.h"

// The analysed sounds of a project, one per sound path and sample rate, and
// the pool their analyses run on (one thread per logical processor); the
// analyses share the program's memory budget (AnalysisMemoryBudget).
// Message thread only; the analyses publish through their own state.
//
// A sound that cannot be analysed whole is told to the user through the
// Dialogs, once per sound: a file that is damaged (shorter than its header
// says), holds no audio, or has samples of a size that cannot be read (named)
// when its analysis has found it out (no audio at once for a file no format
// can read), and a sound whose file is missing or is no
// regular file inside its library (a folder, a device, a pipe, a link out of
// it) at once; those are never opened.
class AnalysedSoundCache : private juce::ChangeListener
{
public:
    AnalysedSoundCache();
    // Drops the queued analyses and stops the running ones, waiting only the
    // moment they take to stop.
    ~AnalysedSoundCache() override;

    // The analysed sound of a placeholder path at that rate, created (and
    // queued for analysis) on first use. Lengths and grain positions count in
    // samples at the analysis rate, so each rate has its own analysis.
    AudioMosaic::Ptr getOrCreate (const juce::String& placeholderPath, double sampleRate);

    // Forgets the sounds that nothing else holds and whose analysis is queued
    // or running, and stops those analyses (a new project, or one opened, has
    // no use for them: their memory goes to its own sounds). Sounds analysed,
    // or that failed, stay.
    void dropUnusedAnalyses();

    int size() const { return sounds.size(); }
    juce::ThreadPool& getPool() { return pool; }

    // Tells that the sound's file failed to read, in the words the analysis
    // uses (the side bar's preview tells it so too).
    static void tellUnreadable (const SoundLocation& sound);

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    enum class Trouble { damaged, changesFormat, noAudio, tooLong, sampleSize, unreadable, missing, notAFile };
    void tellOnce (const juce::String& placeholderPath, Trouble trouble, unsigned int bitsPerSample = 0);
    static void tell (const SoundLocation& sound, Trouble trouble, unsigned int bitsPerSample);

    juce::HashMap<juce::String, AudioMosaic::Ptr> sounds { 101 };
    juce::ReferenceCountedArray<AudioMosaic> listenedTo;
    juce::StringArray told;
    juce::ThreadPool pool;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnalysedSoundCache)
};
