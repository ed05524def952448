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

    // Segment classes; a tonal segment is replayed at the drawn pitch.
    enum SegmentClass { classSilence = 0, classAttack = 1, classOther = 2, classTonal = 3 };

    // The segment at a position 0..1 of the sound, or -1 when there is none.
    int getSegmentIndexAt (float position) const;
    // The class of a segment; classSilence for an index without a segment.
    int getSegmentClass (int segmentIndex) const;

    // Render one grain at a position 0..1 into both channels of the buffer and
    // return its length u, 2 * crossfade <= u <= the buffer's length. The pitched
    // form resamples a tonal grain to the given pitch (MIDI); the other writes silence.
    int renderPitchedGrain (juce::AudioBuffer<float>& grain, float position, double pitch, int crossfade);
    int renderGrain (juce::AudioBuffer<float>& grain, float position, double pitch, int crossfade);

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
