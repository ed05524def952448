#pragma once

#include "audio/analysis/MosaicFrame.h"

#include <functional>
#include <utility>
#include <vector>

// A run of frames of one class in an analysed sound, with the pitch tracked
// over it. Built and filled by the analysis job; once the sound is analysed its
// frames are released and only its bounds, class and pitch track remain.
class MosaicSegment
{
public:
    // One entry per frame: (position from the segment's start + 1024, hertz).
    using TrackEntry = std::pair<float, float>;

    // A segment that starts with this frame and takes its class.
    explicit MosaicSegment (MosaicFrame&& firstFrame);

    void addFrame (MosaicFrame&& frame);
    void setEnd (int lastSample) { end = lastSample; }

    int getStart() const { return start; }
    int getEnd() const { return end; }
    int getNumChannels() const { return numChannels; }
    // The class of the segment's first frame.
    int getClass() const { return segmentClass; }
    int getNumFrames() const { return numFrames; }
    const std::vector<MosaicFrame>& getFrames() const { return frames; }

    // Tracks the pitch over the segment's tonal frames at the given rate and
    // turns it into one track entry per frame. Returns false, leaving the
    // track unfinished, when shouldStop answers true between two blocks.
    bool trackPitch (double sampleRate, const std::function<bool()>& shouldStop);

    // Replaces octave jumps by the neighbour nearer the mean, in place and in
    // order, then the last pitch by the one before it when that is nearer.
    static void cleanPitches (std::vector<float>& pitches);

    const std::vector<float>& getPitches() const { return pitches; }
    const std::vector<TrackEntry>& getPitchTrack() const { return pitchTrack; }
    void addTrackEntry (float position, float hertz) { pitchTrack.emplace_back (position, hertz); }
    // The mean hertz of the pitch track (0 when it is empty).
    double getMeanTrackHertz() const;

    // Frees the frames' samples; bounds, class and pitch track stay.
    void releaseFrames();

private:
    bool trackBlocks (double sampleRate, const std::function<bool()>& shouldStop);
    void buildTrack();

    int start = 0;
    int end = 0;
    int numChannels = 0;
    int segmentClass = MosaicFrame::silence;
    int numFrames = 0;
    std::vector<MosaicFrame> frames;
    std::vector<float> pitches;
    std::vector<TrackEntry> pitchTrack;

    JUCE_DECLARE_NON_COPYABLE (MosaicSegment)
};
