#include "audio/analysis/AudioMosaicJob.h"
#include "audio/analysis/AudioMosaic.h"
#include "base/CheckedSoundReader.h"

#include <cmath>
#include <limits>
#include <new>
#include <utility>

AudioMosaicJob::AudioMosaicJob (AudioMosaic& mosaicToFill, std::unique_ptr<juce::AudioFormatReader> soundReader,
                                AnalysisMemoryBudget& budgetToUse)
    : juce::ThreadPoolJob ("Analysis"),
      mosaic (mosaicToFill),
      reader (std::move (soundReader)),
      budget (budgetToUse),
      share (budgetToUse),
      stop ([this] { return shouldExit(); })
{
    addListener (this);
}

AudioMosaicJob::~AudioMosaicJob()
{
    removeListener (this);
}

void AudioMosaicJob::exitSignalSent()
{
    // A wait for memory hears it.
    budget.wakeWaiting();
}

juce::ThreadPoolJob::JobStatus AudioMosaicJob::runJob()
{
    auto& state = mosaic.state;

    int expected = AudioMosaic::stateNew;
    if (state.compare_exchange_strong (expected, AudioMosaic::stateReading))
    {
        auto read = Read::failed;
        try
        {
            read = readAndResample();
        }
        catch (const std::bad_alloc&)
        {
            mosaic.problem = AudioMosaic::problemTooLong;
        }

        reader.reset();
        state.exchange (read == Read::done ? AudioMosaic::stateRead : AudioMosaic::stateFailed);
        if (read != Read::done)
        {
            share.lowerTo (0);
            // The user is told of a file that holds no sound; a stopped read says nothing.
            if (read == Read::failed && mosaic.problem.load() != AudioMosaic::problemNone)
                mosaic.sendChangeMessage();
            return jobHasFinished;
        }
    }

    // Only a sound that has been read is analysed, and only once.
    if (state.load() > AudioMosaic::stateRead)
        return jobHasFinished;
    if (shouldExit() || state.load() != AudioMosaic::stateRead)
    {
        share.lowerTo (0);
        return jobNeedsRunningAgain;
    }

    bool analysed = false;
    try
    {
        analysed = analyse();
    }
    catch (const std::bad_alloc&)
    {
        share.lowerTo (0);
        state.exchange (AudioMosaic::stateFailed);
        return jobHasFinished;
    }

    share.lowerTo (0);
    if (! analysed)
        return jobNeedsRunningAgain; // asked to stop: the pool drops the job

    state.exchange (AudioMosaic::stateAnalysed);
    mosaic.sendChangeMessage();
    return jobHasFinished;
}

bool AudioMosaicJob::analyse()
{
    auto frames = cutFrames (mosaic.resampled, stop);
    return ! stop() && classifyFrames (frames, stop) && buildSegments (frames) && trackPitches()
           && fillNonTonalPitch() && buildPitchEnvelope();
}

bool AudioMosaicJob::classifyFrames (std::vector<MosaicFrame>& frames, const StopQuery& shouldStop)
{
    std::vector<int> classes (frames.size());
    std::vector<double> rms (frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
    {
        if (i % framesBetweenStopChecks == 0 && shouldStop != nullptr && shouldStop())
            return false;
        frames[i].measure();
        classes[i] = frames[i].frameClass;
        rms[i] = frames[i].rms;
    }

    smoothShortRuns (classes, minimumRun);
    markAttacks (classes, rms);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i].frameClass = classes[i];
    return true;
}

//==============================================================================
juce::int64 AudioMosaicJob::resampledLengthFor (juce::int64 sourceLength, int numChannels,
                                                double sourceRate, double projectRate)
{
    if (sourceLength < 0 || sourceLength > maximumLength || numChannels <= 0
        || ! (sourceRate > 0.0 && std::isfinite (sourceRate)) || ! (projectRate > 0.0 && std::isfinite (projectRate)))
        return -1;

    const double ratio = sourceRate / projectRate;
    const double length = std::floor ((double) sourceLength / ratio + 1.0);
    if (! (length <= (double) maximumLength))
        return -1;

    return (juce::int64) length;
}

AudioMosaicJob::Memory AudioMosaicJob::memoryFor (juce::int64 sourceLength, juce::int64 bufferLength, int numChannels,
                                                  double sourceRate, double projectRate, bool bufferGrows)
{
    const auto length = (double) resampledLengthFor (sourceLength, numChannels, sourceRate, projectRate);
    const double channels = numChannels;
    const double sample = sizeof (float);

    // Besides its samples, a frame costs its record (in the frames cut, and
    // again in its segment's growing list), its samples' block and what it
    // leaves behind: its class and RMS, a pitch, a track entry and a point of
    // the pitch curve (kept twice by the curve), with their lists' growth.
    const double perFrame = 3.0 * sizeof (MosaicFrame) + 64.0 + 16.0 * (channels + 1.0) + 128.0;
    const double frames = std::floor (length / hop) + 2.0;

    Memory memory;
    const double buffer = sample * channels * (double) juce::jmax<juce::int64> (1, bufferLength);
    memory.reading = bufferGrows ? 2.0 * buffer : buffer;
    const double resampled = sample * channels * juce::jmax (1.0, length);
    memory.resampling = buffer + resampled;
    const double cut = frames * (sample * channels * frameSize + perFrame);
    const double tracker = sample * (length + 3.0 * frameSize) + (1 << 20); // one channel, and the tracker's own
    memory.analysing = resampled + cut + tracker;
    return memory;
}

juce::int64 AudioMosaicJob::bytesToAnalyse (juce::int64 sourceLength, int numChannels, double sourceRate,
                                            double projectRate, bool bufferGrows)
{
    if (resampledLengthFor (sourceLength, numChannels, sourceRate, projectRate) < 0)
        return -1;

    const auto memory = memoryFor (sourceLength, sourceLength, numChannels, sourceRate, projectRate, bufferGrows);
    const double bytes = std::ceil (juce::jmax (memory.reading, memory.resampling, memory.analysing));
    return bytes < (double) std::numeric_limits<juce::int64>::max() ? (juce::int64) bytes
                                                                     : std::numeric_limits<juce::int64>::max();
}

juce::int64 AudioMosaicJob::longestReadableLength (int numChannels, double sourceRate, double projectRate,
                                                   juce::int64 bytes)
{
    const auto accepts = [&] (juce::int64 length)
    {
        const auto needed = bytesToAnalyse (length, numChannels, sourceRate, projectRate);
        return needed >= 0 && needed <= bytes && resampledLengthFor (length, numChannels, sourceRate, projectRate) >= 1;
    };

    if (! accepts (0))
        return -1;

    // The longer the sound, the longer and larger its analysis: the last length taken.
    juce::int64 taken = 0, refused = maximumLength + 1;
    while (refused - taken > 1)
    {
        const auto middle = taken + (refused - taken) / 2;
        (accepts (middle) ? taken : refused) = middle;
    }
    return taken;
}

bool AudioMosaicJob::takeShare (juce::int64 samples, bool bufferGrows)
{
    const auto bytes = bytesToAnalyse (samples, (int) reader->numChannels, reader->sampleRate, mosaic.sampleRate, bufferGrows);
    const auto outcome = share.take (bytes, stop);
    tooLargeForTheBudget = outcome == AnalysisMemoryBudget::Share::Outcome::tooLarge;
    if (outcome != AnalysisMemoryBudget::Share::Outcome::granted)
        return false;
    sharedSamples = samples;
    return true;
}

bool AudioMosaicJob::mayRead (juce::int64 capacity, juce::int64 samplesToRead)
{
    if (shouldExit())
        return false;

    const auto channels = (int) reader->numChannels;

    // The most it holds from here on, for the samples it may read: taken
    // before its buffer is first sized, and again for a sound read past its
    // reader's length (whose file states none). The share grows at once when
    // that fits; else the read
    // stops, its buffer freed, to start again once the larger share is taken,
    // for which it waits holding nothing, as every share does.
    if (capacity > sharedSamples)
    {
        const auto samples = juce::jmax (samplesToRead, capacity);
        if (sharedSamples == 0)
        {
            if (! takeShare (samples, capacity < samplesToRead))
                return false;
        }
        else if (share.growTo (bytesToAnalyse (samples, channels, reader->sampleRate, mosaic.sampleRate, true)))
        {
            sharedSamples = samples;
        }
        else
        {
            samplesToShare = samples;
            return false;
        }
    }

    // Its share has room for the buffer as it grows: the old and new blocks at once.
    jassert ((double) share.getBytes()
             >= sizeof (float) * (double) channels * (double) (bufferCapacity < capacity ? bufferCapacity + capacity : capacity));
    bufferCapacity = capacity;
    return true;
}

AudioMosaicJob::Read AudioMosaicJob::readAndResample()
{
    if (reader == nullptr)
        return Read::failed;

    const auto channels = (int) reader->numChannels;
    const auto limit = longestReadableLength (channels, reader->sampleRate, mosaic.sampleRate, budget.getTotal());
    if (limit < 0)
    {
        mosaic.problem = AudioMosaic::problemNoAudio;
        return Read::failed;
    }

    // Only what the file holds is analysed: not the silence a reader puts
    // where a file cut short has no data, nor what a decoder makes of bytes
    // that are no sound. A header that claims more than can be read is read
    // over what its file holds.
    const auto samplesToRead = juce::jlimit<juce::int64> (0, limit, reader->lengthInSamples);
    juce::AudioBuffer<float> source;
    const auto readWhole = [&]
    {
        bufferCapacity = 0;
        return CheckedSoundReader::readWhole (*reader, source, limit, [&] (juce::int64 capacity)
                                              { return mayRead (capacity, samplesToRead); });
    };
    auto contents = readWhole();

    // A read stopped for a larger share has freed its buffer: it is read
    // again once that share is taken.
    while (contents.problem == CheckedSoundReader::Problem::stopped && samplesToShare > 0)
    {
        share.lowerTo (0);
        if (! takeShare (std::exchange (samplesToShare, 0), true))
            break;
        contents = readWhole();
    }
    switch (contents.problem)
    {
        case CheckedSoundReader::Problem::stopped:
            // The limit keeps a sound within the budget; one refused all the same is too long.
            if (! tooLargeForTheBudget)
                return Read::stopped;
            [[fallthrough]];
        case CheckedSoundReader::Problem::tooLong:
            mosaic.problem = AudioMosaic::problemTooLong;
            return Read::failed;
        case CheckedSoundReader::Problem::undecodable:
            mosaic.problem = AudioMosaic::problemNoAudio;
            return Read::failed;
        case CheckedSoundReader::Problem::unreadableSampleSize:
            mosaic.problem = AudioMosaic::problemSampleSize;
            return Read::failed;
        case CheckedSoundReader::Problem::readError:
            mosaic.problem = AudioMosaic::problemUnreadable;
            return Read::failed;
        case CheckedSoundReader::Problem::shorterThanItsHeader:
        case CheckedSoundReader::Problem::changesFormat:
        case CheckedSoundReader::Problem::none:
            break;
    }

    // A file that holds less than its header claims is damaged, even when it
    // holds none of it; one that changes format is its first part; one that
    // claims no sound holds no audio.
    const auto length = contents.length;
    if (contents.problem == CheckedSoundReader::Problem::shorterThanItsHeader)
        mosaic.problem = AudioMosaic::problemDamaged;
    else if (contents.problem == CheckedSoundReader::Problem::changesFormat)
        mosaic.problem = AudioMosaic::problemChangesFormat;
    else if (length == 0)
        mosaic.problem = AudioMosaic::problemNoAudio;
    const auto resampledLength = resampledLengthFor (length, channels, reader->sampleRate, mosaic.sampleRate);

    // Read: what is left to hold is known.
    const auto memory = memoryFor (length, source.getNumSamples(), channels, reader->sampleRate, mosaic.sampleRate, false);
    share.lowerTo ((juce::int64) std::ceil (juce::jmax (memory.resampling, memory.analysing)));

    if (! resample (source, length, resampledLength))
        return Read::stopped;

    source.setSize (0, 0);
    share.lowerTo ((juce::int64) std::ceil (memory.analysing));
    mosaic.lengthInSamples = resampledLength;
    return Read::done;
}

bool AudioMosaicJob::resample (juce::AudioBuffer<float>& source, juce::int64 length, juce::int64 resampledLength)
{
    const int channels = source.getNumChannels();
    const auto available = (int) length;
    const double ratio = reader->sampleRate / mosaic.sampleRate;
    mosaic.resampled.setSize (channels, (int) resampledLength);

    for (int c = 0; c < channels; ++c)
    {
        // Samples that are no number are read as silence.
        auto* x = source.getWritePointer (c);
        for (int i = 0; i < available; ++i)
        {
            if (i % samplesBetweenStopChecks == 0 && shouldExit())
                return false;
            if (! std::isfinite (x[i]))
                x[i] = 0.0f;
        }

        // In pieces, each going on from where the one before it stopped, with
        // zeros past the end of the sound.
        juce::LagrangeInterpolator interpolator;
        const float* in = source.getReadPointer (c);
        auto* out = mosaic.resampled.getWritePointer (c);
        int used = 0;
        for (int done = 0; done < (int) resampledLength;)
        {
            if (shouldExit())
                return false;

            static const float silence = 0.0f;
            const int count = juce::jmin (samplesBetweenStopChecks, (int) resampledLength - done);
            const bool more = used < available;
            used += interpolator.process (ratio, more ? in + used : &silence, out + done, count,
                                          more ? available - used : 1, 0);
            done += count;
        }
    }
    return true;
}

std::vector<MosaicFrame> AudioMosaicJob::cutFrames (const juce::AudioBuffer<float>& sound, const StopQuery& shouldStop)
{
    const int length = sound.getNumSamples();
    const int channels = sound.getNumChannels();

    std::vector<MosaicFrame> frames;
    frames.reserve ((size_t) (length / hop + 2));

    for (int b = -frameSize; b < length; b += hop)
    {
        if (frames.size() % framesBetweenStopChecks == 0 && shouldStop != nullptr && shouldStop())
            break;

        MosaicFrame frame;
        frame.samples.setSize (channels, frameSize);
        frame.samples.clear();

        const int from = juce::jmax (0, b);
        const int to = juce::jmin (length, b + frameSize);
        for (int c = 0; c < channels && from < to; ++c)
            frame.samples.copyFrom (c, from - b, sound, c, from, to - from);

        frame.frameClass = MosaicFrame::unmeasured;
        frame.firstSample = b;
        frame.lastSample = b + frameSize - 1;
        frames.push_back (std::move (frame));
    }

    return frames;
}

//==============================================================================
void AudioMosaicJob::smoothShortRuns (std::vector<int>& classes, int minRun)
{
    const int count = (int) classes.size();
    int run = 1;
    int anchor = 0;

    for (int j = 2; j < count; ++j)
    {
        if (classes[(size_t) j] == classes[(size_t) j - 1])
        {
            if (++run > minRun)
                anchor = j;
        }
        else
        {
            if (j >= minRun - 1 && run < minRun)
                for (int k = j - run; k < j; ++k)
                    classes[(size_t) k] = classes[(size_t) anchor];
            run = 1;
        }
    }
}

void AudioMosaicJob::markAttacks (std::vector<int>& classes, const std::vector<double>& rms)
{
    const size_t count = juce::jmin (classes.size(), rms.size());
    size_t i = 0;

    while (i < count)
    {
        if (classes[i] != MosaicFrame::other)
        {
            ++i;
            continue;
        }

        classes[i] = MosaicFrame::attack;
        size_t j = i + 1;
        while (j < count && classes[j] == MosaicFrame::other && rms[j] > rms[j - 1])
            classes[j++] = MosaicFrame::attack;
        while (j < count && classes[j] == MosaicFrame::other)
            ++j;
        i = j;
    }
}

//==============================================================================
bool AudioMosaicJob::buildSegments (std::vector<MosaicFrame>& frames)
{
    auto& segments = mosaic.segments;
    segments.clear();
    if (frames.empty())
        return true;

    const size_t count = frames.size();
    auto current = std::make_unique<MosaicSegment> (std::move (frames[0]));

    for (size_t i = 1; i < count; ++i)
    {
        if (i % framesBetweenStopChecks == 0 && stop())
            return false;

        auto& frame = frames[i];

        // The last frame joins the segment before it, whatever its class.
        if (i == count - 1)
        {
            current->setEnd (frame.lastSample);
            current->addFrame (std::move (frame));
        }
        else if (frame.frameClass != current->getClass())
        {
            current->setEnd (frames[i - 1].lastSample);
            segments.add (current.release());
            current = std::make_unique<MosaicSegment> (std::move (frame));
        }
        else
        {
            current->addFrame (std::move (frame));
        }
    }

    segments.add (current.release());
    return true;
}

bool AudioMosaicJob::trackPitches()
{
    for (auto* segment : mosaic.segments)
    {
        if (! segment->trackPitch (mosaic.sampleRate, stop))
            return false;
        segment->releaseFrames();
    }
    return true;
}

bool AudioMosaicJob::fillNonTonalPitch()
{
    auto& segments = mosaic.segments;
    if (segments.isEmpty())
        return true;

    // The first segment of class 2 (segment 0 never is), else the last.
    auto* reference = segments.getLast();
    for (int i = 1; i < segments.size(); ++i)
        if (segments.getUnchecked (i)->getClass() == MosaicFrame::other)
        {
            reference = segments.getUnchecked (i);
            break;
        }

    for (auto* segment : segments)
    {
        if (stop())
            return false;

        // The reference's track as it stands, entries added here included.
        const double hertz = juce::jlimit (50.0, 2000.0, reference->getMeanTrackHertz());
        if (segment->getClass() == MosaicFrame::tonal)
            continue;

        for (int i = 0; i < segment->getNumFrames(); ++i)
            segment->addTrackEntry ((float) ((i + 1) * frameSize), (float) (int) hertz);
    }
    return true;
}

bool AudioMosaicJob::buildPitchEnvelope()
{
    // Built here and set whole, so the curve is edited once.
    using PitchCurve = Envelope<int, double>;
    std::vector<PitchCurve::Point> points;

    const auto& segments = mosaic.segments;
    double fill = -1.0;

    for (int s = 0; s < segments.size(); ++s)
    {
        if (stop())
            return false;

        const auto* segment = segments.getUnchecked (s);

        if (segment->getClass() != MosaicFrame::tonal)
        {
            // The mean pitch of the first tonal segment from here on, else of the last.
            const auto* source = segments.getLast();
            for (int k = s; k < segments.size(); ++k)
                if (segments.getUnchecked (k)->getClass() == MosaicFrame::tonal)
                {
                    source = segments.getUnchecked (k);
                    break;
                }
            fill = juce::jlimit (50.0, 2000.0, source->getMeanTrackHertz());
        }

        int last = -1;
        for (const auto& [position, hertz] : segment->getPitchTrack())
        {
            const int x = (int) position + segment->getStart();
            const int h = (int) hertz;

            // 50 and 2000 Hz stand for no pitch: the pitch before, or the fill.
            if (h == 50 || h == 2000)
            {
                PitchCurve::insertSorted (points, x, last == -1 ? fill : (double) last);
            }
            else
            {
                PitchCurve::insertSorted (points, x, (double) h);
                last = h;
            }
        }
    }

    mosaic.pitchEnvelope.setPoints (std::move (points));
    return true;
}
