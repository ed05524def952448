/*
 * Holds an analysed sound and turns it into grains for the audio thread. The constructor copies
 * the reader's properties, hands the reader to an AudioMosaicJob and queues the job without giving
 * the pool ownership of it. Once the state is analysed, findGrainStart picks a grain's start from
 * the pitch curve and a rising zero crossing. From there renderPitchedGrain resamples the sound,
 * while renderGrain writes silence of a matching length.
 */
#include "audio/analysis/AudioMosaic.h"
#include "audio/analysis/AudioMosaicJob.h"

#include <cmath>
#include <limits>

namespace
{
double usableRate (double rate)
{
    // NaN, infinity, zero and negative rates fall back to 48000.
    return rate > 0.0 && std::isfinite (rate) ? rate : AudioMosaic::fallbackSampleRate;
}
} // namespace

AudioMosaic::AudioMosaic (const juce::String& path, std::unique_ptr<juce::AudioFormatReader> reader,
                          juce::ThreadPool& threadPool, double rate, AnalysisMemoryBudget& budget)
    : placeholderPath (path), sampleRate (usableRate (rate)), pool (threadPool)
{
    if (reader == nullptr)
    {
        state.exchange (stateFailed);
        return;
    }

    sourceLength = reader->lengthInSamples;
    sourceSampleRate = reader->sampleRate;
    numChannels = (int) reader->numChannels;
    sourceBitsPerSample = reader->bitsPerSample;

    // addJob's false leaves the job owned by job, not by the pool.
    job = std::make_unique<AudioMosaicJob> (*this, std::move (reader), budget);
    pool.addJob (job.get(), false);
}

AudioMosaic::~AudioMosaic()
{
    // The job reads this sound's members: it must be out of the pool first.
    if (job != nullptr)
        pool.removeJob (job.get(), true, -1);
}

void AudioMosaic::stopAnalysis()
{
    // With a timeout of 0 the job is asked to stop but is not waited for; the destructor does the
    // waiting.
    if (job != nullptr)
        pool.removeJob (job.get(), true, 0);
}

void AudioMosaic::publishAnalysis (juce::int64 lengthInSamplesToUse)
{
    jassert (job == nullptr); // a sound with an analysis of its own publishes it itself
    if (job != nullptr)
        return;

    // The length is stored before the state, so anyone who sees analysed also sees the length.
    lengthInSamples = lengthInSamplesToUse;
    state.exchange (stateAnalysed);
    sendChangeMessage();
}

int AudioMosaic::getSegmentIndexAt (float position) const
{
    const int count = segments.size();
    if (count == 0)
        return -1;

    const float p = position >= 0.0f ? juce::jmin (position, 1.0f) : 0.0f; // NaN reads as 0
    const float product = (float) resampled.getNumSamples() * p;
    const int t = product < (float) std::numeric_limits<int>::max() ? (int) product : std::numeric_limits<int>::max();

    // Segment ends rise: the first end at or after t.
    int lo = 0, hi = count - 1;
    // Ends of 100, 250 and 400 over 500 samples: position 0.5 gives t = 250 and index 1, while
    // position 1 gives t = 500, past every end, so the search stops at the last index, 2.
    while (lo < hi)
    {
        const int mid = (lo + hi) / 2;
        if (segments.getUnchecked (mid)->getEnd() >= t)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

int AudioMosaic::getSegmentClass (int segmentIndex) const
{
    if (auto* segment = segments[segmentIndex])
        return segment->getClass();
    return classSilence;
}

bool AudioMosaic::findGrainStart (int grainLength, double position, double midiPitch, int& start, double& ratio) const
{
    const int length = resampled.getNumSamples();
    if (length <= 0 || grainLength <= 0 || numChannels <= 0 || std::isnan (position))
        return false;

    const auto d = (int) ((double) length * juce::jlimit (0.0, 1.0, position));
    const double hertz = pitchEnvelope.getValueAt (d);
    // Written in the negated form, so that a NaN pitch fails too.
    if (! (hertz >= 20.0 && hertz <= 20000.0))
        return false;

    // The target frequency over the sound's: MIDI 69 is 440 Hz, so over a 220 Hz sound the ratio
    // is 2.
    ratio = 440.0 * std::pow (2.0, (midiPitch - 69.0) / 12.0) / hertz;
    if (! (ratio > 0.0 && std::isfinite (ratio)))
        return false;

    // Centred on the position, early enough for the resampled grain to fit.
    const double latest = (double) length - std::ceil ((double) grainLength * ratio);
    const double centred = (double) juce::jmax (0, d - grainLength / 2);
    // With 48000 samples, a grain of 1024, ratio 2 and position 0.5: d = 24000, latest = 45952 and
    // centred = 23488, so start = 23488. A grain too long for the sound makes latest negative, and
    // start becomes 0.
    start = (int) juce::jlimit (0.0, (double) (length - 1), juce::jmin (latest, centred));

    // Forward to the first sample after a negative-to-non-negative crossing.
    const float* x = resampled.getReadPointer (0);
    // Only channel 0 is searched. Without a crossing, start stops at the last sample.
    while (start < length - 1 && x[start] > 0.0f)
        ++start;
    while (start < length - 1 && x[start] < 0.0f)
        ++start;
    return true;
}

int AudioMosaic::renderGrain (juce::AudioBuffer<float>& out, double position, double midiPitch, int overlap) const
{
    const int n = out.getNumSamples();
    int s = 0;
    double ratio = 1.0;

    if (! findGrainStart (n, position, midiPitch, s, ratio))
    {
        out.clear();
        return n;
    }

    const int c = juce::jmax (0, overlap);
    const int steps = (int) juce::jmin (std::ceil (ratio), (double) std::numeric_limits<int>::max());
    juce::int64 e0 = (juce::int64) s + juce::jmax (n / juce::jmax (1, steps), 2 * c) - c;
    if (n <= e0)
        e0 = n - 1;

    // Back to the end of a positive half wave.
    const int last = resampled.getNumSamples() - 1;
    auto e = (int) juce::jlimit<juce::int64> (0, last, e0);
    const float* x = resampled.getReadPointer (0);
    while (e > 0 && x[e] < 0.0f)
        --e;
    while (e > 0 && x[e] > 0.0f)
        --e;

    // At least 2 * overlap where the buffer allows; only this part of out is cleared.
    const int length = juce::jmax (0, juce::jmin (n, juce::jmax (e - s + c, 2 * c)));
    for (int channel = 0; channel < out.getNumChannels(); ++channel)
        out.clear (channel, 0, length);
    return length;
}

int AudioMosaic::renderPitchedGrain (juce::AudioBuffer<float>& out, double position, double midiPitch, int overlap,
                                     double startPhase) const
{
    const int n = out.getNumSamples();
    int s = 0;
    double ratio = 1.0;

    if (! findGrainStart (n, position, midiPitch, s, ratio))
    {
        out.clear();
        return n;
    }

    // On from the crossing by that part of the sound's period there.
    if (startPhase > 0.0 && startPhase < 1.0)
    {
        const double hertz = pitchEnvelope.getValueAt ((int) ((double) resampled.getNumSamples() * juce::jlimit (0.0, 1.0, position)));
        // Samples per period times the phase: 48000 / 240 Hz is 200 samples, so a startPhase of
        // 0.25 moves 50 on. findGrainStart has already found this pitch within 20..20000 Hz.
        const auto offset = (int) std::lround (startPhase * sampleRate / hertz);
        s = juce::jmin (s + offset, resampled.getNumSamples() - 1);
    }

    const int c = juce::jmax (0, overlap);
    // Only 2 * overlap samples are written, read from half an overlap before the start.
    const int length = juce::jmin (n, 2 * c);
    const int readStart = juce::jmax (0, s - c / 2);
    const int available = resampled.getNumSamples() - readStart;

    for (int channel = 0; channel < juce::jmin (2, out.getNumChannels()); ++channel)
    {
        if (channel == 1 && numChannels < 2)
        {
            out.copyFrom (1, 0, out, 0, 0, length);
            continue;
        }

        // Zeros past the end of the sound.
        juce::LagrangeInterpolator interpolator;
        // A fresh interpolator for each channel, so no history carries over from another channel
        // or an earlier grain.
        interpolator.process (ratio, resampled.getReadPointer (channel, readStart), out.getWritePointer (channel),
                              length, available, 0);
    }

    return length;
}
