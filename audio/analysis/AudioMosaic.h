#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include "base/Envelope.h"
#include "audio/analysis/AnalysisMemoryBudget.h"
#include "audio/analysis/MosaicFrame.h"
#include "audio/analysis/MosaicSegment.h"

#include <atomic>
#include <memory>

class AudioMosaicJob;

// An analysed sound file: shared by reference count between the document's
// cache, the gestures that use it and their audio sources.
//
// The constructor queues the analysis ("Analysis", an AudioMosaicJob) on the
// given pool, which must outlive the sound, as must the memory budget it
// shares with the other analyses. The job fills every member on a pool thread
// and publishes by making the state analysed, after which nothing changes any
// more; then it sends one change message (received on the message thread). A
// failed analysis sends none, unless its file turned out to hold no sound
// (getProblem says so then). Every reader tests isAnalysed before it touches
// the segments, the pitch curve or the resampled sound.
//
// A sound that goes stops its analysis: the job, asked to stop, ends within a
// block of its work (a wait for memory included), so that going never waits
// for a read to end.
//
// Lengths, positions and the pitch curve count in samples at the sound's
// sample rate (the project's when it was created), not the file's.
class AudioMosaic : public juce::ReferenceCountedObject,
                    public juce::ChangeBroadcaster
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<AudioMosaic>;

    // Analysis states: 0 new, 1 reading, 2 read, 3 analysed, 4 failed.
    enum State { stateNew = 0, stateReading = 1, stateRead = 2, stateAnalysed = 3, stateFailed = 4 };

    // Segment classes; a tonal segment is replayed at the drawn pitch.
    enum SegmentClass
    {
        classSilence = MosaicFrame::silence,
        classAttack = MosaicFrame::attack,
        classOther = MosaicFrame::other,
        classTonal = MosaicFrame::tonal
    };

    // The rate a sound is analysed at when the given one is not a positive number.
    static constexpr double fallbackSampleRate = 48000.0;

    // Queues the analysis of the reader's sound at the given rate. Without a
    // reader (the file can't be opened) the sound fails at once and nothing
    // is queued.
    AudioMosaic (const juce::String& placeholderPath, std::unique_ptr<juce::AudioFormatReader> reader,
                 juce::ThreadPool& pool, double sampleRate,
                 AnalysisMemoryBudget& budget = AnalysisMemoryBudget::forThisMachine());
    // Takes a queued analysis out of the pool; stops a running one and waits
    // the moment it takes to stop.
    ~AudioMosaic() override;

    // Asks a queued or running analysis to stop, and returns at once (the
    // sound is about to go: it stays unanalysed, and says nothing).
    void stopAnalysis();

    const juce::String& getPlaceholderPath() const { return placeholderPath; }
    double getSampleRate() const { return sampleRate; }
    int getState() const { return state.load(); }
    bool isAnalysed() const { return getState() == stateAnalysed; }

    // What the user is to hear of the file, set before the analysis ends:
    // damaged (shorter than its header says: only what it holds is analysed),
    // no audio (nothing to analyse, or no sound its decoder can read: the
    // analysis fails), too long (more than can be analysed here: it fails), a
    // sample size its reader cannot convert (getSourceBitsPerSample: it fails),
    // or unreadable (a read of the file failed with an error: it fails).
    enum Problem { problemNone = 0, problemDamaged = 1, problemNoAudio = 2, problemTooLong = 3, problemSampleSize = 4,
                   problemUnreadable = 5, problemChangesFormat = 6 };
    int getProblem() const { return problem.load(); }
    // The bits of the file's samples, as its reader reports them; 0 without a reader.
    unsigned int getSourceBitsPerSample() const { return sourceBitsPerSample; }

    // The sound's length in samples at its sample rate; 0 until it has been read.
    juce::int64 getLengthInSamples() const { return lengthInSamples.load(); }

    // Read only once the sound is analysed.
    // The sound's pitch in hertz by sample index (read the points under its lock).
    Envelope<int, double>& getPitchEnvelope() { return pitchEnvelope; }
    const juce::OwnedArray<MosaicSegment>& getSegments() const { return segments; }
    const juce::AudioBuffer<float>& getResampledSound() const { return resampled; }

    // The segment under a position 0..1 of the sound: the first that ends at
    // or after it, else the last; -1 when there are none.
    int getSegmentIndexAt (float position) const;
    // The class of a segment; classSilence for an index without a segment.
    int getSegmentClass (int segmentIndex) const;

    // Audio thread, once analysed. Write one grain for a position 0..1 from
    // sample 0 of both channels of out and return its length u, which is the
    // whole buffer when the sound has no pitch there, else at most its length
    // (and 2 * overlap whenever the buffer holds that). The pitched grain
    // resamples the sound to the given pitch (MIDI), starting startPhase
    // (0..1) of a period after a rising zero crossing, so that a caller
    // overlapping grains can start each in the phase the previous one has
    // reached; the other is silent. Neither allocates.
    int renderPitchedGrain (juce::AudioBuffer<float>& out, double position, double midiPitch, int overlap,
                            double startPhase = 0.0) const;
    int renderGrain (juce::AudioBuffer<float>& out, double position, double midiPitch, int overlap) const;

    // Publishes a pitch curve filled from outside, for a sound that has no
    // analysis of its own (no reader): stores the length, makes the state
    // analysed and broadcasts a change.
    void publishAnalysis (juce::int64 lengthInSamplesToUse);

private:
    friend class AudioMosaicJob;

    // The grain's first sample and resampling ratio; false when the pitch
    // curve has no usable pitch at the position.
    bool findGrainStart (int grainLength, double position, double midiPitch, int& start, double& ratio) const;

    const juce::String placeholderPath;
    juce::int64 sourceLength = 0;
    double sourceSampleRate = 0.0;
    unsigned int sourceBitsPerSample = 0;
    const double sampleRate;
    int numChannels = 0;
    juce::AudioBuffer<float> resampled;
    Envelope<int, double> pitchEnvelope;
    juce::OwnedArray<MosaicSegment> segments;
    std::atomic<int> state { stateNew };
    std::atomic<int> problem { problemNone };
    std::atomic<juce::int64> lengthInSamples { 0 };

    juce::ThreadPool& pool;
    std::unique_ptr<AudioMosaicJob> job;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioMosaic)
};
