#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include "model/Envelope.h"
#include <atomic>

// An analysed sound file: shared by reference count between the document's
// cache, the gestures that use it and their audio sources.
class AudioMosaic : public juce::ReferenceCountedObject,
                    public juce::ChangeBroadcaster
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<AudioMosaic>;

    // Analysis states: 0 new, 1 reading, 2 analysing, 3 analysed, 4 failed.
    enum State { stateNew = 0, stateReading = 1, stateAnalysing = 2, stateAnalysed = 3, stateFailed = 4 };

    AudioMosaic (const juce::String& placeholderPath, std::unique_ptr<juce::AudioFormatReader> reader,
                 juce::ThreadPool& pool, double sampleRate);
    ~AudioMosaic() override;

    const juce::String& getPlaceholderPath() const { return placeholderPath; }
    double getSampleRate() const { return sampleRate; }
    int getState() const { return state.load(); }
    bool isAnalysed() const { return getState() == stateAnalysed; }

    // The sound's pitch in hertz by sample index; read it once the sound is analysed.
    Envelope<int, double>& getPitchEnvelope() { return pitchEnvelope; }
    // The source length in samples at the project rate.
    juce::int64 getLengthInSamples() const { return lengthInSamples.load(); }

    // Ends a successful analysis whose pitch curve is filled: stores the
    // length, makes the state analysed and broadcasts a change.
    void publishAnalysis (juce::int64 lengthInSamplesToUse);

private:
    juce::String placeholderPath;
    std::unique_ptr<juce::AudioFormatReader> reader;
    double sampleRate;
    std::atomic<int> state { stateNew };
    Envelope<int, double> pitchEnvelope;
    std::atomic<juce::int64> lengthInSamples { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioMosaic)
};
