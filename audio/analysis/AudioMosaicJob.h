#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "audio/analysis/AnalysisMemoryBudget.h"
#include "audio/analysis/MosaicFrame.h"

#include <functional>
#include <memory>
#include <vector>

class AudioMosaic;

// The analysis of one sound, run once on the document's thread pool: reads and
// resamples the file, cuts and classifies frames, groups them into segments,
// tracks their pitch and builds the sound's pitch curve, then publishes the
// result through the sound's state (3 analysed, or 4 failed).
//
// Its memory comes from the budget the sound was given (AnalysisMemoryBudget):
// just before its buffer is first sized it takes the most it will hold at once
// for the samples it is to read (bytesToAnalyse), waiting for it when others
// hold too much; it lowers that once the file is read and again once the read
// buffer is freed, and gives the rest back when it ends. A sound read past its
// reader's length (whose file states none, and whose decoder finds where its
// data ends as it reads) grows its share for its new size when that fits at
// once; else it frees its buffer, takes a share of that size anew and reads
// the sound again. A sound longer than the whole budget allows is too long.
//
// Asked to stop (the pool's signalJobShouldExit: its sound is going), it stops
// within a block of its work wherever it is: waiting for memory, between two
// blocks of the read, of the resampling or of each step of the analysis.
class AudioMosaicJob : public juce::ThreadPoolJob,
                       private juce::Thread::Listener
{
public:
    static constexpr int frameSize = MosaicFrame::size;
    static constexpr int hop = MosaicFrame::size;
    static constexpr int minimumRun = 4;

    // Whatever is read in one go, at most: longer sounds are refused.
    static constexpr juce::int64 maximumLength = 0x7fffffff - 2 * MosaicFrame::size;

    // Takes over the reader (null when the file could not be opened).
    AudioMosaicJob (AudioMosaic& mosaicToFill, std::unique_ptr<juce::AudioFormatReader> soundReader,
                    AnalysisMemoryBudget& budget);
    ~AudioMosaicJob() override;

    JobStatus runJob() override;

    // Whether to stop: asked to (a job's shouldExit), tested every this many
    // frames or samples of the steps below.
    using StopQuery = std::function<bool()>;
    static constexpr int framesBetweenStopChecks = 1024;
    static constexpr int samplesBetweenStopChecks = 1 << 20;

    // Frames of 1024 samples of the sound, from sample -1024 in steps of 1024
    // while they start inside it, with zeros outside it; not yet measured.
    // Cut short when asked to stop.
    static std::vector<MosaicFrame> cutFrames (const juce::AudioBuffer<float>& sound, const StopQuery& shouldStop = nullptr);
    // Measures every frame, then smooths short runs and marks attacks; false,
    // the frames half measured, when asked to stop.
    static bool classifyFrames (std::vector<MosaicFrame>& frames, const StopQuery& shouldStop = nullptr);

    // Relabels runs shorter than minRun (from frame 1 on, never the last run)
    // with the class of the latest frame that stood fifth or later in a run.
    static void smoothShortRuns (std::vector<int>& classes, int minRun);
    // Turns the start of every run of class-2 frames into attacks (class 1):
    // its first frame and the frames after it while the RMS keeps rising.
    static void markAttacks (std::vector<int>& classes, const std::vector<double>& rms);

    // The length the sound has at the project rate, or -1 when it is not to
    // be read: no channels, a rate that is not a positive number, or a length
    // beyond maximumLength.
    static juce::int64 resampledLengthFor (juce::int64 sourceLength, int numChannels,
                                           double sourceRate, double projectRate);
    // The most the analysis of a sound of that many samples holds at once, in
    // bytes, or -1 when resampledLengthFor refuses it: while it reads, the read
    // buffer (and while that grows, when bufferGrows, its old and new blocks);
    // while it resamples, the read buffer and the resampled sound; while it
    // analyses, the resampled sound, the frames cut from it with what each
    // leaves behind, and one channel of a segment for the pitch tracker.
    static juce::int64 bytesToAnalyse (juce::int64 sourceLength, int numChannels, double sourceRate,
                                       double projectRate, bool bufferGrows = true);
    // The longest sound whose analysis takes at most that many bytes, or -1
    // when it takes none. A file is read up to that, whatever its header claims.
    static juce::int64 longestReadableLength (int numChannels, double sourceRate, double projectRate,
                                              juce::int64 bytes);

private:
    // What the steps from reading on hold at most, in bytes.
    struct Memory
    {
        double reading = 0.0, resampling = 0.0, analysing = 0.0;
    };
    static Memory memoryFor (juce::int64 sourceLength, juce::int64 bufferLength, int numChannels,
                             double sourceRate, double projectRate, bool bufferGrows);

    enum class Read { done, failed, stopped };
    Read readAndResample();
    // Asked by the read before each block with the read buffer's size; false to stop it.
    bool mayRead (juce::int64 capacity, juce::int64 samplesToRead);
    // Waits for a share for that many samples; false when stopped or too large.
    bool takeShare (juce::int64 samples, bool bufferGrows);
    bool resample (juce::AudioBuffer<float>& source, juce::int64 length, juce::int64 resampledLength);
    bool buildSegments (std::vector<MosaicFrame>& frames);
    bool trackPitches();
    bool fillNonTonalPitch();
    bool buildPitchEnvelope();
    bool analyse();

    void exitSignalSent() override;

    AudioMosaic& mosaic;
    std::unique_ptr<juce::AudioFormatReader> reader;
    AnalysisMemoryBudget& budget;
    AnalysisMemoryBudget::Share share;
    juce::int64 bufferCapacity = 0; // the read buffer's samples, once it has its share
    juce::int64 sharedSamples = 0;  // the samples its share was taken for
    juce::int64 samplesToShare = 0; // the samples of the larger share its read stopped for
    bool tooLargeForTheBudget = false;
    const StopQuery stop;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioMosaicJob)
};
