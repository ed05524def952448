#include "audio/analysis/AudioMosaicJob.h"
#include "audio/analysis/AudioMosaic.h"
#include "base/CheckedSoundReader.h"

#include <cmath>
#include <new>

AudioMosaicJob::AudioMosaicJob (AudioMosaic& mosaicToFill, std::unique_ptr<juce::AudioFormatReader> soundReader)
    : juce::ThreadPoolJob ("Analysis"), mosaic (mosaicToFill), reader (std::move (soundReader))
{
}

AudioMosaicJob::~AudioMosaicJob() = default;

juce::ThreadPoolJob::JobStatus AudioMosaicJob::runJob()
{
    auto& state = mosaic.state;

    int expected = AudioMosaic::stateNew;
    if (state.compare_exchange_strong (expected, AudioMosaic::stateReading))
    {
        bool read = false;
        try
        {
            read = readAndResample();
        }
        catch (const std::bad_alloc&)
        {
            mosaic.problem = AudioMosaic::problemTooLong;
            read = false;
        }

        reader.reset();
        state.exchange (read ? AudioMosaic::stateRead : AudioMosaic::stateFailed);
        if (! read)
        {
            // The user is told of a file that holds no sound.
            if (mosaic.problem.load() != AudioMosaic::problemNone)
                mosaic.sendChangeMessage();
            return jobHasFinished;
        }
    }

    // Only a sound that has been read is analysed, and only once.
    if (state.load() > AudioMosaic::stateRead)
        return jobHasFinished;
    if (shouldExit() || state.load() != AudioMosaic::stateRead)
        return jobNeedsRunningAgain;

    try
    {
        if (! analyse())
            return jobNeedsRunningAgain; // asked to stop: the pool drops the job
    }
    catch (const std::bad_alloc&)
    {
        state.exchange (AudioMosaic::stateFailed);
        return jobHasFinished;
    }

    state.exchange (AudioMosaic::stateAnalysed);
    mosaic.sendChangeMessage();
    return jobHasFinished;
}

bool AudioMosaicJob::analyse()
{
    auto frames = cutFrames (mosaic.resampled);
    classifyFrames (frames);
    buildSegments (frames);

    if (! trackPitches())
        return false;

    fillNonTonalPitch();
    buildPitchEnvelope();
    return true;
}

void AudioMosaicJob::classifyFrames (std::vector<MosaicFrame>& frames)
{
    std::vector<int> classes (frames.size());
    std::vector<double> rms (frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
    {
        frames[i].measure();
        classes[i] = frames[i].frameClass;
        rms[i] = frames[i].rms;
    }

    smoothShortRuns (classes, minimumRun);
    markAttacks (classes, rms);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i].frameClass = classes[i];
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

    // The file as read, the resampled sound and the frames cut from it, and
    // one channel of it for the pitch tracker.
    const double bytes = (double) sizeof (float)
                         * ((double) numChannels * ((double) sourceLength + 2.0 * length) + length);
    const double spare = (double) juce::SystemStats::getMemorySizeInMegabytes() * 1024.0 * 1024.0 / 2.0;
    if (spare > 0.0 && bytes > spare)
        return -1;

    return (juce::int64) length;
}

juce::int64 AudioMosaicJob::longestReadableLength (int numChannels, double sourceRate, double projectRate)
{
    const auto accepts = [&] (juce::int64 length)
    { return resampledLengthFor (length, numChannels, sourceRate, projectRate) >= 1; };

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

bool AudioMosaicJob::readAndResample()
{
    if (reader == nullptr)
        return false;

    const auto channels = (int) reader->numChannels;
    const auto limit = longestReadableLength (channels, reader->sampleRate, mosaic.sampleRate);
    if (limit < 0)
    {
        mosaic.problem = AudioMosaic::problemNoAudio;
        return false;
    }

    // Only what the file holds is analysed: not the silence a reader puts
    // where a file cut short has no data, nor what a decoder makes of bytes
    // that are no sound. A header that claims more than can be read is read
    // over what its file holds.
    juce::AudioBuffer<float> source;
    const auto contents = CheckedSoundReader::readWhole (*reader, source, limit);
    if (contents.problem == CheckedSoundReader::Problem::tooLong)
    {
        mosaic.problem = AudioMosaic::problemTooLong;
        return false;
    }
    if (contents.problem == CheckedSoundReader::Problem::undecodable)
    {
        mosaic.problem = AudioMosaic::problemNoAudio;
        return false;
    }
    const auto length = contents.length;
    if (length == 0)
        mosaic.problem = AudioMosaic::problemNoAudio;
    else if (contents.problem == CheckedSoundReader::Problem::shorterThanItsHeader)
        mosaic.problem = AudioMosaic::problemDamaged;
    const auto resampledLength = resampledLengthFor (length, channels, reader->sampleRate, mosaic.sampleRate);

    for (int c = 0; c < channels; ++c)
    {
        auto* x = source.getWritePointer (c);
        for (int i = 0; i < source.getNumSamples(); ++i)
            if (! std::isfinite (x[i]))
                x[i] = 0.0f;
    }

    const double ratio = reader->sampleRate / mosaic.sampleRate;
    mosaic.resampled.setSize (channels, (int) resampledLength);
    for (int c = 0; c < channels; ++c)
    {
        juce::LagrangeInterpolator interpolator;
        interpolator.process (ratio, source.getReadPointer (c), mosaic.resampled.getWritePointer (c),
                              (int) resampledLength, (int) length, 0);
    }

    mosaic.lengthInSamples = resampledLength;
    return true;
}

std::vector<MosaicFrame> AudioMosaicJob::cutFrames (const juce::AudioBuffer<float>& sound)
{
    const int length = sound.getNumSamples();
    const int channels = sound.getNumChannels();

    std::vector<MosaicFrame> frames;
    frames.reserve ((size_t) (length / hop + 2));

    for (int b = -frameSize; b < length; b += hop)
    {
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
void AudioMosaicJob::buildSegments (std::vector<MosaicFrame>& frames)
{
    auto& segments = mosaic.segments;
    segments.clear();
    if (frames.empty())
        return;

    const size_t count = frames.size();
    auto current = std::make_unique<MosaicSegment> (std::move (frames[0]));

    for (size_t i = 1; i < count; ++i)
    {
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
}

bool AudioMosaicJob::trackPitches()
{
    const std::function<bool()> stop = [this] { return shouldExit(); };

    for (auto* segment : mosaic.segments)
    {
        if (! segment->trackPitch (mosaic.sampleRate, stop))
            return false;
        segment->releaseFrames();
    }
    return true;
}

void AudioMosaicJob::fillNonTonalPitch()
{
    auto& segments = mosaic.segments;
    if (segments.isEmpty())
        return;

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
        // The reference's track as it stands, entries added here included.
        const double hertz = juce::jlimit (50.0, 2000.0, reference->getMeanTrackHertz());
        if (segment->getClass() == MosaicFrame::tonal)
            continue;

        for (int i = 0; i < segment->getNumFrames(); ++i)
            segment->addTrackEntry ((float) ((i + 1) * frameSize), (float) (int) hertz);
    }
}

void AudioMosaicJob::buildPitchEnvelope()
{
    // Built here and set whole, so the curve is edited once.
    using PitchCurve = Envelope<int, double>;
    std::vector<PitchCurve::Point> points;

    const auto& segments = mosaic.segments;
    double fill = -1.0;

    for (int s = 0; s < segments.size(); ++s)
    {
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
}
