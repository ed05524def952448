#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "audio/analysis/MosaicFrame.h"

#include <memory>
#include <vector>

class AudioMosaic;

// The analysis of one sound, run once on the document's thread pool: reads and
// resamples the file, cuts and classifies frames, groups them into segments,
// tracks their pitch and builds the sound's pitch curve, then publishes the
// result through the sound's state (3 analysed, or 4 failed).
class AudioMosaicJob : public juce::ThreadPoolJob
{
public:
    static constexpr int frameSize = MosaicFrame::size;
    static constexpr int hop = MosaicFrame::size;
    static constexpr int minimumRun = 4;

    // Whatever is read in one go, at most: longer sounds are refused.
    static constexpr juce::int64 maximumLength = 0x7fffffff - 2 * MosaicFrame::size;

    // Takes over the reader (null when the file could not be opened).
    AudioMosaicJob (AudioMosaic& mosaicToFill, std::unique_ptr<juce::AudioFormatReader> soundReader);
    ~AudioMosaicJob() override;

    JobStatus runJob() override;

    // Frames of 1024 samples of the sound, from sample -1024 in steps of 1024
    // while they start inside it, with zeros outside it; not yet measured.
    static std::vector<MosaicFrame> cutFrames (const juce::AudioBuffer<float>& sound);
    // Measures every frame, then smooths short runs and marks attacks.
    static void classifyFrames (std::vector<MosaicFrame>& frames);

    // Relabels runs shorter than minRun (from frame 1 on, never the last run)
    // with the class of the latest frame that stood fifth or later in a run.
    static void smoothShortRuns (std::vector<int>& classes, int minRun);
    // Turns the start of every run of class-2 frames into attacks (class 1):
    // its first frame and the frames after it while the RMS keeps rising.
    static void markAttacks (std::vector<int>& classes, const std::vector<double>& rms);

    // The length the sound has at the project rate, or -1 when it is not to
    // be read: no channels, a rate that is not a positive number, a length
    // beyond maximumLength, or more memory than the machine has to spare.
    static juce::int64 resampledLengthFor (juce::int64 sourceLength, int numChannels,
                                           double sourceRate, double projectRate);
    // The longest sound resampledLengthFor takes, or -1 when it takes none.
    // A file is read up to that, whatever its header claims.
    static juce::int64 longestReadableLength (int numChannels, double sourceRate, double projectRate);

private:
    bool readAndResample();
    void buildSegments (std::vector<MosaicFrame>& frames);
    bool trackPitches();
    void fillNonTonalPitch();
    void buildPitchEnvelope();
    bool analyse();

    AudioMosaic& mosaic;
    std::unique_ptr<juce::AudioFormatReader> reader;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioMosaicJob)
};
