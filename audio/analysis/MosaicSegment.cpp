/*
 * Gathers a run of analysed frames and derives a pitch track for them. trackPitch clears both
 * pitch vectors, then, only when some frame is tonal, lays the tonal frames' first channel end to
 * end, runs the PYIN tracker over it one hop at a time keeping each block's most probable
 * candidate, and smooths octave jumps; buildTrack then pairs frames with pitches in order. Frames
 * must be added before tracking, and releaseFrames frees them afterwards while bounds, class and
 * track stay.
 */
#include "audio/analysis/MosaicSegment.h"

#include "audio/pitch/PYIN.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float unpitched = 50.0f;
constexpr float highestPitch = 2000.0f;

// The candidate of highest probability (the first of equals), or -1 without one.
float mostProbableCandidate (const Vamp::Plugin::FeatureSet& features)
{
    // The tracker here never numbers its outputs through getOutputDescriptors, so every output
    // number stays 0 and process pushes all its features into output 0 in order: candidate
    // frequencies at index 0, their probabilities at index 1.
    const auto output = features.find (0);
    if (output == features.end() || output->second.size() < 2 || output->second[0].values.empty())
        return -1.0f;

    const auto& frequencies = output->second[0].values;
    const auto& probabilities = output->second[1].values;
    const auto best = std::max_element (probabilities.begin(), probabilities.end());
    const auto index = (size_t) std::distance (probabilities.begin(), best);
    if (best == probabilities.end() || index >= frequencies.size())
        return -1.0f;
    return frequencies[index];
}
} // namespace

MosaicSegment::MosaicSegment (MosaicFrame&& firstFrame)
    : start (firstFrame.firstSample),
      end (firstFrame.lastSample),
      numChannels (firstFrame.samples.getNumChannels()),
      segmentClass (firstFrame.frameClass)
{
    // The initialisers read firstFrame before this move, so start, end, channel count and class
    // all come from it.
    addFrame (std::move (firstFrame));
}

void MosaicSegment::addFrame (MosaicFrame&& frame)
{
    frames.push_back (std::move (frame));
    ++numFrames;
}

bool MosaicSegment::trackPitch (double sampleRate, const std::function<bool()>& shouldStop)
{
    pitches.clear();
    pitchTrack.clear();

    // Only tonal frames read the tracked pitches: without one there is nothing to track.
    const bool hasTonalFrame = std::any_of (frames.begin(), frames.end(),
                                            [] (const MosaicFrame& f) { return f.frameClass == MosaicFrame::tonal; });
    if (hasTonalFrame)
    {
        if (! trackBlocks (sampleRate, shouldStop))
            return false;
        cleanPitches (pitches);
    }

    buildTrack();
    return true;
}

bool MosaicSegment::trackBlocks (double sampleRate, const std::function<bool()>& shouldStop)
{
    constexpr int hop = MosaicFrame::size;
    constexpr int trackerBlock = 2048;

    // The tonal frames' first channel, one after another from the start; zeros
    // after them (and a block of padding, which the tracker never reaches).
    const auto count = (juce::int64) end - (juce::int64) start + 1;
    // count samples plus 2048 zeros of padding, so a 2048-sample tracker block starting before
    // count - hop stays inside the buffer.
    std::vector<float> samples ((size_t) juce::jmax<juce::int64> (0, count) + trackerBlock, 0.0f);
    size_t written = 0;
    for (const auto& frame : frames)
    {
        if (frame.frameClass != MosaicFrame::tonal || frame.samples.getNumChannels() < 1)
            continue;
        const int n = juce::jmin (hop, frame.samples.getNumSamples());
        if (written + (size_t) n > samples.size())
            break;
        std::copy_n (frame.samples.getReadPointer (0), n, samples.begin() + (std::ptrdiff_t) written);
        // A whole hop is skipped even for a shorter frame, leaving its remainder zero so each
        // tonal frame keeps a hop-aligned slot.
        written += (size_t) hop;
    }

    // The tracker keeps its constructor's settings: blocks of 2048.
    PYIN tracker ((float) sampleRate);
    Vamp::RealTime timestamp (0, 0);
    // Timestamps only label the tracker's features, which mostProbableCandidate ignores; at 44100
    // Hz this gives 86 blocks per second and a step of 11628.
    const int blocksPerSecond = juce::jmax (1, (int) juce::jlimit (1.0, 1.0e9, sampleRate) / 512);
    const Vamp::RealTime step (0, (int) std::lround (1000000.0 / blocksPerSecond));
    juce::int64 readPosition = 0;

    // A segment of one hop or less runs no block and gets a single -1.
    if (count - readPosition <= hop)
        pitches.push_back (-1.0f);

    pitches.reserve ((size_t) juce::jmax<juce::int64> (1, count / hop));
    // For count = 5 hops the blocks start at 0, 1, 2 and 3 hops, giving four pitches.
    while (count - readPosition > hop)
    {
        if (shouldStop != nullptr && shouldStop())
            return false;

        const float* block = samples.data() + readPosition;
        const auto features = tracker.process (&block, timestamp);
        timestamp = timestamp + step;
        readPosition += hop;
        pitches.push_back (mostProbableCandidate (features));
    }

    return true;
}

void MosaicSegment::cleanPitches (std::vector<float>& p)
{
    const auto m = p.size();
    if (m == 0)
        return;

    float mean = 0.0f;
    for (auto v : p)
        mean += v;
    mean /= (float) m;

    for (size_t i = 0; i + 1 < m; ++i)
    {
        const float ratio = p[i] / p[i + 1];
        if (ratio > 2.0f || ratio < 0.5f)
        {
            // For i = 0 the value before is p[0] itself; later indices see p[i - 1] already
            // cleaned. Example {100, 100, 400, 100}, mean 175: at i = 1 the ratio 0.25 keeps 100,
            // nearer the mean than 400, and at i = 2 the ratio 4 gives 100.
            const float before = p[i > 0 ? i - 1 : 0];
            p[i] = std::abs (before - mean) > std::abs (p[i + 1] - mean) ? p[i + 1] : before;
        }
    }

    if (m > 1 && std::abs (p[m - 1] - mean) > std::abs (p[m - 2] - mean))
        p[m - 1] = p[m - 2];
}

void MosaicSegment::buildTrack()
{
    const int m = (int) pitches.size();
    int t = 0;

    for (const auto& frame : frames)
    {
        const auto position = (float) ((juce::int64) frame.firstSample - start + MosaicFrame::size);

        if (frame.frameClass != MosaicFrame::tonal)
        {
            addTrackEntry (position, unpitched);
            continue;
        }

        // Once the pitches run out the track ends, leaving later frames, tonal or not, without
        // entries.
        if (t >= m)
            break;

        // With two or more pitches the last is never used: its frame repeats the one before. A
        // single pitch, possibly -1, is clamped to 50.
        float p = (t == m - 1 && t > 0) ? pitches[(size_t) t - 1] : pitches[(size_t) t];

        // The first entry takes the second pitch, unclamped.
        if (t == 1 && ! pitchTrack.empty())
            pitchTrack.front().second = pitches[1];

        // From the third tonal frame on, a jump of more than 250 Hz holds the previous pitch.
        if (t > 1 && (size_t) t - 1 < pitchTrack.size() && std::abs (pitchTrack[(size_t) t - 1].second - p) > 250.0f)
            p = pitchTrack[(size_t) t - 1].second;

        addTrackEntry (position, juce::jlimit (unpitched, highestPitch, p));

        if (++t == m)
            break;
    }
}

double MosaicSegment::getMeanTrackHertz() const
{
    if (pitchTrack.empty())
        return 0.0;

    double sum = 0.0;
    for (const auto& entry : pitchTrack)
        sum += entry.second;
    return sum / (double) pitchTrack.size();
}

void MosaicSegment::releaseFrames()
{
    // Swapping with an empty vector frees the capacity that clear would keep.
    std::vector<MosaicFrame>().swap (frames);
}
