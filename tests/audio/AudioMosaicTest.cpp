#include "AudioTestSupport.h"
#include "common/LoadLimits.h"
#include "common/PipeWatchdog.h"
#include "common/SoundFileBytes.h"
#include "common/StallingSound.h"
#include "common/SystemCallFaults.h"

#include "audio/analysis/AnalysedSoundCache.h"

#include "audio/analysis/AudioMosaic.h"
#include "audio/analysis/AudioMosaicJob.h"
#include "audio/pitch/PyinCpp.h"
#include "base/CheckedSoundReader.h"
#include "base/Folders.h"
#include "base/SharedAudioFormatManager.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double cdRate = 44100.0;

std::function<float (int)> sine (double hertz, double amplitude, double sampleRate = cdRate)
{
    return [=] (int i) { return (float) (amplitude * std::sin (twoPi * hertz * i / sampleRate)); };
}

juce::String classString (const std::vector<int>& classes)
{
    juce::String s;
    for (auto c : classes)
        s << c;
    return s;
}

std::vector<int> classesOf (const juce::String& s)
{
    std::vector<int> classes;
    for (auto c : s)
        classes.push_back ((int) (c - '0'));
    return classes;
}

// A reader that claims what it is given and reads silence.
struct ClaimingReader : juce::AudioFormatReader
{
    ClaimingReader (juce::int64 length, int channels, double rate)
        : juce::AudioFormatReader (nullptr, "Claiming")
    {
        lengthInSamples = length;
        numChannels = (unsigned int) channels;
        sampleRate = rate;
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    bool readSamples (int* const* dest, int numDest, int offset, juce::int64, int numSamples) override
    {
        for (int c = 0; c < numDest; ++c)
            if (dest[c] != nullptr)
                std::fill_n (dest[c] + offset, numSamples, 0);
        return true;
    }
};

// Holds the pool's only thread until released, so that a listener can be
// added before an analysis queued behind it runs.
struct GateJob : juce::ThreadPoolJob
{
    GateJob() : juce::ThreadPoolJob ("Gate") {}
    JobStatus runJob() override
    {
        open.wait (-1);
        return jobHasFinished;
    }
    juce::WaitableEvent open;
};

// One analysis on a pool of its own, counting the change messages it sends.
struct Analysis : juce::ChangeListener
{
    Analysis (std::unique_ptr<juce::AudioFormatReader> reader, double projectRate)
    {
        pool.addJob (&gate, false);
        mosaic = new AudioMosaic ("%UserSounds%/fixture.wav", std::move (reader), pool, projectRate);
        mosaic->addChangeListener (this);
        gate.open.signal();
    }

    ~Analysis() override
    {
        gate.open.signal();
        mosaic->removeChangeListener (this);
        mosaic = nullptr;
        pool.removeJob (&gate, true, -1);
    }

    // Waits for the job to leave the pool, then delivers its messages.
    int finish()
    {
        const auto end = juce::Time::getMillisecondCounter() + 300000;
        while (pool.getNumJobs() > 0 && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (2);
        pumpMessages (100);
        return mosaic->getState();
    }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++messages; }

    juce::ThreadPool pool { 1 };
    GateJob gate;
    AudioMosaic::Ptr mosaic;
    int messages = 0;
};

struct AudioMosaicTest : ::testing::Test
{
    AudioMosaicTest() { getUserSoundsFolder().createDirectory(); }

    // A WAV file in the user-sounds folder; returns its reader, made as the
    // program makes every sound reader.
    std::unique_ptr<juce::AudioFormatReader> fixture (const juce::String& name, double fileRate, int numSamples,
                                                      std::function<float (int channel, int i)> sample, int channels = 1)
    {
        juce::AudioBuffer<float> buffer (channels, numSamples);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (c, i, sample (c, i));

        const auto file = getUserSoundsFolder().getChildFile (name);
        file.deleteFile();
        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (new juce::FileOutputStream (file), fileRate, (unsigned int) channels, 24, {}, 0));
            if (writer == nullptr)
                return nullptr;
            writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
        }
        return formats->createSoundReader (SoundLocation (name, SoundLocation::userSounds));
    }

    std::unique_ptr<juce::AudioFormatReader> oneSecondOfTone()
    {
        const auto tone = sine (440.5, 0.5);
        return fixture ("tone.wav", cdRate, 44100, [&] (int, int i) { return tone (i); });
    }

    TestContext ctx;
    juce::SharedResourcePointer<SharedAudioFormatManager> formats;
};

struct SegmentShape
{
    int start, end, segmentClass;
    bool operator== (const SegmentShape& o) const { return start == o.start && end == o.end && segmentClass == o.segmentClass; }
};

void PrintTo (const SegmentShape& s, std::ostream* os)
{
    *os << '[' << s.start << ".." << s.end << " class " << s.segmentClass << ']';
}

std::vector<SegmentShape> shapesOf (const AudioMosaic& mosaic)
{
    std::vector<SegmentShape> shapes;
    for (auto* s : mosaic.getSegments())
        shapes.push_back ({ s->getStart(), s->getEnd(), s->getClass() });
    return shapes;
}

// The whole-hertz pitch of the curve at every 256th sample of [from, to].
std::vector<int> wholeHertz (AudioMosaic& mosaic, int from, int to)
{
    std::vector<int> values;
    for (int x = from; x <= to; x += 256)
        values.push_back ((int) mosaic.getPitchEnvelope().getValueAt (x));
    return values;
}
} // namespace

//==============================================================================
TEST (MosaicFrameMeasures, Table)
{
    struct Case
    {
        const char* name;
        std::function<float (int)> left, right; // right null: one channel
        double rms, energy, crossing;
        int frameClass;
        double tolerance = 0.005; // relative
    };

    juce::Random random (7);
    std::vector<float> noise (MosaicFrame::size);
    for (auto& v : noise)
        v = random.nextFloat() - 0.5f;

    const auto zeros = [] (int) { return 0.0f; };
    const std::vector<Case> cases {
        { "sine 440.5 Hz at 0.5", sine (440.5, 0.5), nullptr, 0.3535, 48.0, 0.0100, 3 },
        { "same sine, left only", sine (440.5, 0.5), zeros, 0.1768, 24.0, 0.0050, 3 },
        { "low level", sine (440.5, 0.009), nullptr, 0.00636, 0.0156, 0.0100, 0 },
        { "7 kHz", sine (7000.0, 0.5), nullptr, 0.3535, 48.0, 0.1582, 2 },
        { "noise", [&] (int i) { return noise[(size_t) i]; }, nullptr, 0.2887, 32.0, 0.25, 2, 0.05 },
        { "zeros", zeros, nullptr, 0.0, 0.0, 0.0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MosaicFrame frame;
        frame.samples.setSize (c.right != nullptr ? 2 : 1, MosaicFrame::size);
        for (int i = 0; i < MosaicFrame::size; ++i)
        {
            frame.samples.setSample (0, i, c.left (i));
            if (c.right != nullptr)
                frame.samples.setSample (1, i, c.right (i));
        }

        frame.measure();
        EXPECT_NEAR (frame.rms, c.rms, c.rms * c.tolerance + 1.0e-9);
        EXPECT_NEAR (frame.energy, c.energy, c.energy * c.tolerance + 1.0e-9);
        EXPECT_NEAR (frame.crossing, c.crossing, 0.0005 + c.crossing * c.tolerance);
        EXPECT_EQ (frame.frameClass, c.frameClass);
    }
}

TEST (MosaicFrameClasses, ShortRunsTakeTheClassOfTheLatestLongRun)
{
    const std::vector<std::pair<const char*, const char*>> cases {
        { "000002200000", "000000000000" },       // no long run yet: frame 0's class
        { "033333332200000", "033333333300000" }, // the run before it had a fifth frame
        { "3220000000", "3330000000" },           // frame 0 is the anchor until then
        { "0000022300000", "0000000000000" },     // relabelled runs are not compared again
        { "2200000", "2200000" },                 // frames 0 and 1 are never a run
        { "033332222000", "033332222000" },       // runs of four stay
        { "000000033", "000000033" },             // nor is the last run relabelled
    };

    for (const auto& [in, out] : cases)
    {
        auto classes = classesOf (in);
        AudioMosaicJob::smoothShortRuns (classes, AudioMosaicJob::minimumRun);
        EXPECT_EQ (classString (classes), juce::String (out)) << in;
    }
}

TEST (MosaicFrameClasses, AttacksStartEveryRunOfOtherFrames)
{
    const std::vector<std::tuple<const char*, std::vector<double>, const char*>> cases {
        { "0222220", { 0, 0.5, 0.4, 0.3, 0.2, 0.1, 0 }, "0122220" },      // falling: one attack
        { "02220", { 0, 0.1, 0.2, 0.3, 0 }, "01110" },                    // rising throughout
        { "0222223", { 0, 0.1, 0.2, 0.15, 0.3, 0.4, 0.5 }, "0112223" },   // a rise after a fall stays
        { "22022", { 0.1, 0.2, 0, 0.3, 0.1 }, "11012" },
        { "0313", { 0, 0.1, 0.2, 0.3 }, "0313" },
        { "0222", { 0, 0.2, 0.2, 0.3 }, "0122" },                         // strictly rising only
    };

    for (const auto& [in, rms, out] : cases)
    {
        auto classes = classesOf (in);
        AudioMosaicJob::markAttacks (classes, rms);
        EXPECT_EQ (classString (classes), juce::String (out)) << in;
    }
}

TEST (MosaicSegmentPitches, OctaveJumpsAreCleanedInPlaceAndInOrder)
{
    const std::vector<std::pair<std::vector<float>, std::vector<float>>> cases {
        { { 440, 880, 440, 440 }, { 440, 880, 440, 440 } },                 // ratios of exactly 2 stay
        { { -1, 440, 441, 442 }, { 440, 440, 441, 441 } },                   // and the last nears the mean
        { { 220, 221, 450, 222, 223 }, { 220, 220, 222, 222, 223 } },        // the changed value is read next
        { { -1 }, { -1 } },
        { { -1, -1 }, { -1, -1 } },
    };

    for (auto [in, out] : cases)
    {
        auto pitches = in;
        MosaicSegment::cleanPitches (pitches);
        EXPECT_EQ (pitches, out);
    }
}

//==============================================================================
TEST_F (AudioMosaicTest, OneSecondOfToneAnalysesToTwoSegmentsAt440Hz)
{
    Analysis analysis (oneSecondOfTone(), cdRate);
    ASSERT_EQ (analysis.finish(), AudioMosaic::stateAnalysed);
    EXPECT_EQ (analysis.messages, 1);
    pumpMessages (100);
    EXPECT_EQ (analysis.messages, 1);

    auto& mosaic = *analysis.mosaic;
    EXPECT_EQ (mosaic.getSampleRate(), cdRate);
    EXPECT_EQ (mosaic.getLengthInSamples(), 44101);

    auto frames = AudioMosaicJob::cutFrames (mosaic.getResampledSound());
    AudioMosaicJob::classifyFrames (frames);
    std::vector<int> classes;
    for (const auto& f : frames)
        classes.push_back (f.frameClass);
    EXPECT_EQ (classString (classes), "0" + juce::String::repeatedString ("3", 43) + "1");
    EXPECT_EQ (frames.front().firstSample, -1024);
    EXPECT_EQ (frames.back().lastSample, 45055);

    EXPECT_EQ (shapesOf (mosaic), (std::vector<SegmentShape> { { -1024, -1, 0 }, { 0, 45055, 3 } }));
    for (auto* segment : mosaic.getSegments())
        EXPECT_TRUE (segment->getFrames().empty()); // released once analysed

    EXPECT_EQ (mosaic.getPitchEnvelope().points.front().first, 0);
    EXPECT_EQ (mosaic.getPitchEnvelope().getLastX(), 44032);
    const auto pitch = wholeHertz (mosaic, 0, 44032);
    EXPECT_EQ (pitch, std::vector<int> (pitch.size(), 440));

    // The leading frame ends before the sound: position 0 is already the tone.
    EXPECT_EQ (mosaic.getSegmentIndexAt (0.0f), 1);
    EXPECT_EQ (mosaic.getSegmentIndexAt (1.0f), 1);
    EXPECT_EQ (mosaic.getSegmentClass (1), AudioMosaic::classTonal);

    // The non-tonal grain is silence on both channels, at least two overlaps long.
    juce::AudioBuffer<float> grain (2, 7200);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (grain.getWritePointer (c), 7.0f, 7200);
    const int u = mosaic.renderGrain (grain, 0.5, 69.0, 2400);
    EXPECT_GE (u, 4800);
    EXPECT_LE (u, 7200);
    EXPECT_EQ (grain.getMagnitude (0, 0, u), 0.0f);
    EXPECT_EQ (grain.getMagnitude (1, 0, u), 0.0f);
}

TEST_F (AudioMosaicTest, PitchedGrainSoundsAtTheAskedPitch)
{
    Analysis analysis (oneSecondOfTone(), cdRate);
    ASSERT_EQ (analysis.finish(), AudioMosaic::stateAnalysed);

    // The curve says 440 Hz (whole hertz), so the grain is resampled by 1.5.
    juce::AudioBuffer<float> grain (2, 8192);
    const double midi = 69.0 + 12.0 * std::log2 (660.0 / 440.0);
    ASSERT_EQ (analysis.mosaic->renderPitchedGrain (grain, 0.5, midi, 4096), 8192);

    for (int c = 0; c < 2; ++c)
    {
        PyinCpp tracker ((int) cdRate, 2048, 256);
        const auto* x = grain.getReadPointer (c);
        auto pitches = tracker.feed (std::vector<float> (x, x + 8192));
        ASSERT_GE (pitches.size(), 20u);
        std::sort (pitches.begin(), pitches.end());
        const auto median = pitches[pitches.size() / 2];
        EXPECT_NEAR (1200.0 * std::log2 (median / 660.75), 0.0, 2.0) << median;
    }
}

TEST_F (AudioMosaicTest, SilenceToneSilenceGivesThreeSegments)
{
    // 10 frames of silence, 20 of tone, 10 of silence.
    const auto tone = sine (440.5, 0.5);
    Analysis analysis (fixture ("sts.wav", cdRate, 40960,
                                [&] (int, int i) { return i >= 10240 && i < 30720 ? tone (i) : 0.0f; }),
                       cdRate);
    ASSERT_EQ (analysis.finish(), AudioMosaic::stateAnalysed);
    auto& mosaic = *analysis.mosaic;

    // The resampler delays the sound by two samples, so the frame after the
    // tone holds its last two: a run of one frame, which joins the tone.
    EXPECT_EQ (shapesOf (mosaic),
               (std::vector<SegmentShape> { { -1024, 10239, 0 }, { 10240, 31743, 3 }, { 31744, 41983, 0 } }));

    EXPECT_EQ (mosaic.getSegmentIndexAt (0.0f), 0);
    EXPECT_EQ (mosaic.getSegmentIndexAt (0.5f), 1);
    EXPECT_EQ (mosaic.getSegmentIndexAt (0.9f), 2);
    EXPECT_EQ (mosaic.getSegmentIndexAt (1.0f), 2);

    // A frame's point stands after it. The silence before the tone takes its
    // pitch; the silence after has none.
    const auto before = wholeHertz (mosaic, 0, 10240);
    EXPECT_EQ (before, std::vector<int> (before.size(), 440));
    const auto after = wholeHertz (mosaic, 32768, 41984);
    EXPECT_EQ (after, std::vector<int> (after.size(), 50));
}

TEST_F (AudioMosaicTest, SoundsAreAnalysedAtTheProjectRate)
{
    // Half a second of tone, then half a second of silence, at the file's rate.
    struct Case { double fileRate, projectRate, analysedRate; };
    const std::vector<Case> cases {
        { 22050.0, 44100.0, 44100.0 },
        { 48000.0, 44100.0, 44100.0 },
        { 44100.0, 0.0, 48000.0 },   // no rate: the fallback
        { 44100.0, std::numeric_limits<double>::quiet_NaN(), 48000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fileRate) + " Hz in " + juce::String (c.projectRate));
        const int length = (int) c.fileRate;
        const auto tone = sine (440.5, 0.5, c.fileRate);
        Analysis analysis (fixture ("rate.wav", c.fileRate, length,
                                    [&] (int, int i) { return i < length / 2 ? tone (i) : 0.0f; }),
                           c.projectRate);
        ASSERT_EQ (analysis.finish(), AudioMosaic::stateAnalysed);
        auto& mosaic = *analysis.mosaic;

        const auto expectedLength = (juce::int64) (length / (c.fileRate / c.analysedRate) + 1.0);
        EXPECT_EQ (mosaic.getSampleRate(), c.analysedRate);
        EXPECT_EQ (mosaic.getLengthInSamples(), expectedLength);
        EXPECT_EQ (mosaic.getResampledSound().getNumSamples(), expectedLength);

        // Positions span the whole resampled sound, and the pitch survives resampling.
        EXPECT_EQ (mosaic.getSegmentClass (mosaic.getSegmentIndexAt (0.25f)), AudioMosaic::classTonal);
        EXPECT_EQ (mosaic.getSegmentClass (mosaic.getSegmentIndexAt (0.75f)), AudioMosaic::classSilence);
        EXPECT_EQ ((int) mosaic.getPitchEnvelope().getValueAt ((int) (expectedLength / 4)), 440);

        // Grains anywhere stay inside the sound.
        juce::AudioBuffer<float> grain (2, 7200);
        for (double p = 0.0; p <= 1.0; p += 0.125)
        {
            EXPECT_EQ (mosaic.renderPitchedGrain (grain, p, 81.0, 2400), 4800);
            const int u = mosaic.renderGrain (grain, p, 57.0, 2400);
            EXPECT_GE (u, 4800);
            EXPECT_LE (u, 7200);
        }
    }
}

// A sound without a reader fails without a word (whoever made it says why);
// one its reader cannot give whole fails and says why: too long to analyse
// here, or no sound (no channels, no rate).
TEST_F (AudioMosaicTest, SoundsThatCannotBeReadFailAndSayWhy)
{
    {
        Analysis analysis (nullptr, cdRate);
        EXPECT_EQ (analysis.mosaic->getState(), AudioMosaic::stateFailed);
        EXPECT_EQ (analysis.finish(), AudioMosaic::stateFailed);
        EXPECT_EQ (analysis.messages, 0);
        EXPECT_EQ (analysis.mosaic->getLengthInSamples(), 0);

        // A pitch curve published from outside has no sound to cut grains from.
        analysis.mosaic->getPitchEnvelope().addPoint (0, 440.0);
        analysis.mosaic->publishAnalysis (1000);
        EXPECT_EQ (analysis.mosaic->getSegmentIndexAt (0.5f), -1);
        juce::AudioBuffer<float> grain (2, 7200);
        grain.applyGain (0.0f);
        grain.setSample (1, 7199, 1.0f);
        EXPECT_EQ (analysis.mosaic->renderPitchedGrain (grain, 0.5, 69.0, 2400), 7200);
        EXPECT_EQ (grain.getMagnitude (0, 7200), 0.0f);
    }

    struct Case { const char* name; juce::int64 length; int channels; double rate; int problem; };
    const std::vector<Case> refused {
        { "2^31 samples", juce::int64 (1) << 31, 1, cdRate, AudioMosaic::problemTooLong },
        { "more than the memory", juce::int64 (1) << 30, 64, cdRate, AudioMosaic::problemTooLong },
        { "rate so low the length overflows", 1000000, 1, 1.0e-3, AudioMosaic::problemTooLong },
        { "no channels", 1000, 0, cdRate, AudioMosaic::problemNoAudio },
        { "rate 0", 1000, 1, 0.0, AudioMosaic::problemNoAudio },
        { "rate NaN", 1000, 1, std::numeric_limits<double>::quiet_NaN(), AudioMosaic::problemNoAudio },
    };

    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.name);
        Analysis analysis (std::make_unique<ClaimingReader> (c.length, c.channels, c.rate), cdRate);
        EXPECT_EQ (analysis.finish(), AudioMosaic::stateFailed);
        EXPECT_EQ (analysis.mosaic->getProblem(), c.problem);
        EXPECT_EQ (analysis.messages, 1);
    }
}

namespace
{
// A quarter of a second (or the frames asked) of a noisy tone that is never
// silent, in the format's own bytes, then as many zeros (digital silence) as
// asked. The noise keeps a lossy encoder from holding seconds in one page.
juce::MemoryBlock toneBytes (juce::AudioFormat& format, int silentFrames = 0, int frames = 11025)
{
    juce::AudioBuffer<float> buffer (1, frames + silentFrames);
    buffer.clear();
    juce::Random noise (3);
    for (int i = 0; i < frames; ++i)
        buffer.setSample (0, i, 0.5f + 0.25f * (float) std::sin (twoPi * 440.0 * i / cdRate) + 0.1f * (noise.nextFloat() - 0.5f));

    juce::MemoryBlock bytes;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (bytes, false), cdRate, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }
    return bytes;
}

juce::MemoryBlock randomBytes (size_t size)
{
    juce::MemoryBlock bytes (size);
    juce::Random (42).fillBitsRandomly (bytes.getData(), bytes.getSize());
    return bytes;
}
} // namespace

// A file shorter than its header says is analysed over the samples it holds,
// not padded with silence to the length its header claims, and is damaged. An
// Ogg Vorbis file cut short claims no more than it holds (its decoder takes the
// length from the last whole page): its stream tells that it was cut.
TEST_F (AudioMosaicTest, FilesCutShortAreAnalysedOverWhatTheyHold)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    struct Case
    {
        const char* name;
        juce::AudioFormat& format;
        double dataKept; // of the samples' bytes (uncompressed) or of the whole file (compressed)
        int silentFrames = 0;
        size_t lastBytesDropped = 0; // then, from what is kept
    };
    const Case cases[] = {
        { "whole.wav", wav, 1.0 },
        { "half.wav", wav, 0.5 },
        { "thousandth.wav", wav, 0.001 },
        { "half.aiff", aiff, 0.5 },
        { "whole.flac", flac, 1.0, 44100 }, // a second of digital silence at its end is its own
        { "half.flac", flac, 0.5 },
        { "whole.ogg", ogg, 1.0 },
        { "half.ogg", ogg, 0.5 },
        { "all-but-the-last-byte.ogg", ogg, 1.0, 0, 1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Ogg Vorbis holds a quarter of a second in one page: its sound lasts three seconds.
        const int toneFrames = &c.format == &ogg ? 3 * 44100 : 11025;
        const auto whole = toneBytes (c.format, c.silentFrames, toneFrames);
        const int claimed = toneFrames + c.silentFrames;
        const bool uncompressed = &c.format == &wav || &c.format == &aiff;
        const auto headerBytes = uncompressed ? whole.getSize() - (size_t) claimed * 2 : 0;
        const auto keptBytes = headerBytes + (size_t) ((double) (whole.getSize() - headerBytes) * c.dataKept)
                               - c.lastBytesDropped;
        getUserSoundsFolder().getChildFile (c.name).replaceWithData (whole.getData(), keptBytes);

        Analysis analysis (formats->createSoundReader ({ c.name, SoundLocation::userSounds }), cdRate);
        ASSERT_EQ (analysis.finish(), AudioMosaic::stateAnalysed);
        const auto length = analysis.mosaic->getLengthInSamples() - 1; // the analysis adds one sample
        if (keptBytes == whole.getSize())
        {
            EXPECT_EQ (length, claimed);
            EXPECT_EQ (analysis.mosaic->getProblem(), AudioMosaic::problemNone);
            continue;
        }

        EXPECT_EQ (analysis.mosaic->getProblem(), AudioMosaic::problemDamaged);
        if (uncompressed)
            EXPECT_EQ (length, (juce::int64) (keptBytes - headerBytes) / 2);
        else
            EXPECT_TRUE (length > claimed / 8 && length < claimed) << length;
    }
}

// Bytes that are no sound are read by no format, not even as MP3 (tried
// last, libmpg123 finds no frame in them). A sound without samples holds no
// audio either.
TEST_F (AudioMosaicTest, FilesThatHoldNoSoundAreNotAnalysedAsSound)
{
    const auto noise = randomBytes (100000);
    getUserSoundsFolder().getChildFile ("noise.mp3").replaceWithData (noise.getData(), noise.getSize());
    EXPECT_EQ (formats->createSoundReader ({ "noise.mp3", SoundLocation::userSounds }), nullptr);

    const auto empty = SoundFileBytes::wav (1, 44100, 0);
    getUserSoundsFolder().getChildFile ("empty.wav").replaceWithData (empty.getData(), empty.getSize());
    Analysis analysis (formats->createSoundReader ({ "empty.wav", SoundLocation::userSounds }), cdRate);
    EXPECT_EQ (analysis.finish(), AudioMosaic::stateAnalysed);
    EXPECT_EQ (analysis.mosaic->getProblem(), AudioMosaic::problemNoAudio);
}

// Bytes that made a reader read or write outside its buffers, divide by zero,
// hang, or ask for gigabytes (they are among the sound-file fuzz target's
// seeds). Whatever the file's name, every format is tried on them: they are
// refused, hold no audio, or samples of a size that cannot be read; the
// chained Ogg stream is read as sound as far as its format changes (its
// decoder, as oggdec's, delivers the second link's samples first).
TEST_F (AudioMosaicTest, BytesThatBrokeAReaderAreRefusedOrHoldNoAudio)
{
    const juce::File found (SONDREL_FUZZ_SOUNDS);
    struct Case
    {
        const char* file;
        const char* fault;
        bool isSound = false;
        int problem = AudioMosaic::problemNoAudio;
    };
    const Case cases[] = {
        { "ogg-link-set-up-twice", "libvorbis divided by zero decoding a link set up again after its setup failed" },
        { "tone-chained.ogg", "a link with fewer channels than the first was read past the decoder's channels", true,
          AudioMosaic::problemChangesFormat },
        { "wav-list-past-the-end", "an \"adtl\" list that runs past the end was read there for ever" },
        { "wav-bext-4GB", "a chunk was allocated at the 4 GB it claims" },
        { "aiff-frame-of-no-bytes", "a frame of no bytes divided by zero" },
        { "aiff-frame-past-the-buffer", "a frame larger than the reader's buffer read nothing, for ever" },
        { "wav-ixml-entity-loop", "an iXML entity defined by itself made the XML parser recurse until the stack overflowed" },
        { "wav-axml-entity-loop", "an axml entity defined by itself made the XML parser recurse until the stack overflowed" },
        { "wav-ixml-cut-in-utf8", "an iXML text cut inside a UTF-8 sequence was read past its end" },
        { "wav-axml-cut-in-utf8", "an axml attribute cut inside a UTF-8 sequence was read past its end" },
        { "aiff-comm-without-ssnd", "an AIFF without a sound chunk was read from an offset never set" },
    };

    for (const auto& c : cases)
        for (auto* name : { "x.ogg", "x.wav" })
        {
            SCOPED_TRACE (juce::String (c.file) + " as " + name + ": " + c.fault);
            ASSERT_TRUE (found.getChildFile (c.file).copyFileTo (getUserSoundsFolder().getChildFile (name)));

            auto reader = formats->createSoundReader ({ name, SoundLocation::userSounds });
            if (reader == nullptr)
            {
                EXPECT_FALSE (c.isSound);
                continue;
            }
            Analysis analysis (std::move (reader), cdRate);
            const auto state = analysis.finish();
            if (c.isSound)
                EXPECT_EQ (state, AudioMosaic::stateAnalysed);
            // A header may also give samples of a size no reader converts.
            const auto problem = analysis.mosaic->getProblem();
            if (c.isSound || problem != AudioMosaic::problemSampleSize)
                EXPECT_EQ (problem, c.problem);
        }
}

namespace
{
// A reader that writes the first half of every read, leaves the rest as it
// was, and says it read it all.
struct HalfWritingReader : juce::AudioFormatReader
{
    explicit HalfWritingReader (juce::int64 length) : juce::AudioFormatReader (nullptr, "Half writing")
    {
        lengthInSamples = length;
        numChannels = 2;
        sampleRate = cdRate;
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    bool readSamples (int* const* dest, int numDest, int offset, juce::int64, int numSamples) override
    {
        for (int c = 0; c < numDest; ++c)
            if (dest[c] != nullptr)
                std::fill_n (reinterpret_cast<float*> (dest[c]) + offset, numSamples / 2, 0.25f);
        return true;
    }
};

// A decoder that meets the end of its data for good: its file states
// 1,089,470,466 frames of 6 channels; it gives sound up to stopsAt and silence
// after it, and says its data ended at stopsAt once a read goes past tellsAt.
struct StoppingReader : juce::AudioFormatReader, DecoderAccount
{
    StoppingReader (juce::int64 stops, juce::int64 tells)
        : juce::AudioFormatReader (nullptr, "Stopping"), stopsAt (stops), tellsAt (tells)
    {
        lengthInSamples = 1089470466;
        numChannels = 6;
        sampleRate = cdRate;
        bitsPerSample = 16;
    }

    bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int numSamples) override
    {
        for (int c = 0; c < numDest; ++c)
            for (int i = 0; i < numSamples; ++i)
                dest[c][offset + i] = start + i < stopsAt ? 0x40000000 : 0;
        told = told || start + numSamples > tellsAt;
        return true;
    }

    long long getStatedLength() const noexcept override { return 1089470466; }
    long long getDataEnd() const noexcept override { return told ? stopsAt : -1; }
    bool hasDecoderFailed() const noexcept override { return false; }
    bool metAnotherFormat() const noexcept override { return false; }

    const juce::int64 stopsAt, tellsAt;
    bool told = false;
};

std::unique_ptr<juce::AudioFormatReader> stoppingReader (juce::int64 stopsAt, juce::int64 tellsAt)
{
    return std::make_unique<StoppingReader> (stopsAt, tellsAt);
}

// A WAV of integer samples whose fmt gives the bits and block align asked, with
// the given frames of bytes that are not silence.
juce::MemoryBlock wavOfSampleSize (int channels, int bits, int blockAlign, int frames)
{
    const auto dataSize = (juce::uint32) (blockAlign * frames);
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataSize));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) channels);
    out.writeInt ((int) cdRate);
    out.writeInt ((int) cdRate * blockAlign);
    out.writeShort ((short) blockAlign);
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt ((int) dataSize);
    out.writeRepeatedByte (0x5a, dataSize);
    return out.getMemoryBlock();
}
} // namespace

// Whatever a reader leaves unwritten of a read it says it made is silence,
// not what the buffer held before (an earlier sound, or memory never set).
TEST (CheckedSoundReading, WhatAReaderLeavesUnwrittenIsSilence)
{
    const int length = 3 * CheckedSoundReader::blockSize + 100;
    HalfWritingReader reader (length);
    juce::AudioBuffer<float> buffer (2, length);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, length);

    const auto contents = CheckedSoundReader::readWhole (reader, buffer);
    EXPECT_EQ (contents.length, length);
    EXPECT_EQ (contents.problem, CheckedSoundReader::Problem::none);
    ASSERT_EQ (buffer.getNumSamples(), length);
    int wrong = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
        {
            const int inBlock = i % CheckedSoundReader::blockSize;
            const int count = juce::jmin (CheckedSoundReader::blockSize, length - (i - inBlock));
            wrong += buffer.getSample (c, i) != (inBlock < count / 2 ? 0.25f : 0.0f);
        }
    EXPECT_EQ (wrong, 0);
}

// A decoder that meets the end of its data long before what its header claims:
// the sound ends there, read over what it gave, in a buffer of the first size,
// and is shorter than its header: damaged, not too long, even when it gave
// nothing.
TEST_F (AudioMosaicTest, ADecoderThatStopsEndsTheSoundWhereItStopped)
{
    struct Case
    {
        const char* name;
        juce::int64 stopsAt, tellsAt;
    };
    const Case cases[] = {
        { "gives up at once", 0, 0 },
        { "stops in its third block", 10000, 10000 },
        { "tells before it stops", 20000, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto reader = stoppingReader (c.stopsAt, c.tellsAt);
        juce::AudioBuffer<float> buffer;
        const auto contents = CheckedSoundReader::readWhole (*reader, buffer, 1 << 22);
        EXPECT_EQ (contents.length, c.stopsAt);
        EXPECT_EQ (contents.problem, CheckedSoundReader::Problem::shorterThanItsHeader);
        EXPECT_LE (buffer.getNumSamples(), CheckedSoundReader::firstCapacity);
        if (c.stopsAt > 0 && contents.length == c.stopsAt)
            EXPECT_EQ (buffer.getSample (5, (int) c.stopsAt - 1), 0.5f);
    }

    // An MP3 file whose tag claims 10,000 frames of a stream that holds far
    // fewer is read over what it holds.
    {
        juce::MemoryBlock seed, mp3;
        ASSERT_TRUE (juce::File (SONDREL_FUZZ_SOUNDS).getChildFile ("tone.mp3").loadFileAsData (seed));
        const size_t tagFrame = 288; // its first frame holds the tag, whose frame count is at 0x2c
        mp3.append (seed.getData(), tagFrame);
        for (int i = 0; i < 40; ++i)
            mp3.append (static_cast<const char*> (seed.getData()) + tagFrame, seed.getSize() - tagFrame);
        const juce::uint32 frames = juce::ByteOrder::swapIfLittleEndian ((juce::uint32) 10000);
        mp3.copyFrom (&frames, 0x2c, 4);
        getUserSoundsFolder().getChildFile ("claims-more.mp3").replaceWithData (mp3.getData(), mp3.getSize());

        auto reader = formats->createSoundReader ({ "claims-more.mp3", SoundLocation::userSounds });
        ASSERT_NE (reader, nullptr);
        juce::AudioBuffer<float> buffer;
        const auto contents = CheckedSoundReader::readWhole (*reader, buffer);
        const juce::int64 held = 40 * 7 * 1152; // its frames after the tag's
        EXPECT_EQ (contents.problem, CheckedSoundReader::Problem::shorterThanItsHeader);
        EXPECT_EQ (contents.length, held);
        EXPECT_EQ (reader->lengthInSamples, held); // what a player of it plays
    }

    AnalysisMemoryBudget budget (256 << 20);
    juce::ThreadPool pool (1);
    AudioMosaic::Ptr sound (new AudioMosaic ("%UserSounds%/stops.flac", stoppingReader (0, 0), pool, cdRate, budget));
    const auto end = juce::Time::getMillisecondCounter() + 60000;
    while (pool.getNumJobs() > 0 && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (1);
    EXPECT_EQ (sound->getState(), AudioMosaic::stateAnalysed);
    EXPECT_EQ (sound->getProblem(), AudioMosaic::problemDamaged);
}

// Samples of a size the WAV reader does not convert are never read: the
// checked reader gives silence and false, and the analysis fails, naming the
// size. Twelve bits in three bytes may come to be read as their container;
// four bits never are.
TEST_F (AudioMosaicTest, SamplesOfASizeNoReaderConvertsAreNeverRead)
{
    struct Case
    {
        const char* name;
        int channels, bits, blockAlign;
        bool neverRead;
    };
    const Case cases[] = {
        { "4-bit.wav", 2, 4, 1, true },
        { "12-bit-in-3-bytes.wav", 1, 12, 3, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bytes = wavOfSampleSize (c.channels, c.bits, c.blockAlign, 20000);
        getUserSoundsFolder().getChildFile (c.name).replaceWithData (bytes.getData(), bytes.getSize());
        const SoundLocation location (c.name, SoundLocation::userSounds);
        auto reader = formats->createSoundReader (location);
        ASSERT_NE (reader, nullptr);
        Analysis analysis (formats->createSoundReader (location), cdRate);
        const auto state = analysis.finish();
        if (CheckedSoundReader::readsSampleSize (*reader))
        {
            EXPECT_FALSE (c.neverRead) << reader->bitsPerSample;
            EXPECT_EQ (state, AudioMosaic::stateAnalysed);
            continue;
        }

        EXPECT_EQ (reader->bitsPerSample, (unsigned int) c.bits);
        juce::AudioBuffer<float> block (c.channels, 1000);
        for (int ch = 0; ch < c.channels; ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.5f, 1000);
        EXPECT_FALSE (reader->read (block.getArrayOfWritePointers(), c.channels, 0, 1000));
        EXPECT_EQ (block.getMagnitude (0, 1000), 0.0f);

        EXPECT_EQ (state, AudioMosaic::stateFailed);
        EXPECT_EQ (analysis.mosaic->getProblem(), AudioMosaic::problemSampleSize);
        EXPECT_EQ (analysis.mosaic->getSourceBitsPerSample(), (unsigned int) c.bits);
        EXPECT_EQ (analysis.messages, 1);
    }
}

// The project's cache tells the user, once per sound whatever the rate and by
// its name, of every sound it cannot analyse whole: damaged (read over what it
// holds, whatever its header claims), changing format part way (read to the
// change), holding no audio, with samples of a size that cannot be read,
// missing, or no regular file in its library, which is never opened (a pipe
// opened to read would wait for a writer). A whole sound goes without a word:
// so does an MP3 file of any MPEG version, read to the end of its frames
// whether or not a tag counts them, while one whose tag claims more frames
// than it holds is damaged.
TEST_F (AudioMosaicTest, TheUserIsToldOnceOfEachSoundThatCannotBeAnalysedWhole)
{
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    const auto tone = toneBytes (wav);
    const auto toneHeader = tone.getSize() - 2 * 11025;
    const auto folder = getUserSoundsFolder();
    const auto outside = folder.getSiblingFile ("outside.txt");
    outside.replaceWithText ("no sound");
    folder.getChildFile ("inside.txt").replaceWithText ("no sound");

    juce::MemoryBlock noFrames; // STREAMINFO claims a billion samples, and no frame follows
    ASSERT_TRUE (juce::File (SONDREL_FUZZ_SOUNDS).getChildFile ("flac-no-frames").loadFileAsData (noFrames));
    juce::MemoryBlock joined, second; // 16 kHz MPEG-2, then 32 kHz MPEG-1
    ASSERT_TRUE (juce::File (SONDREL_FUZZ_SOUNDS).getChildFile ("mp3-mpeg2-16k-mono.mp3").loadFileAsData (joined));
    ASSERT_TRUE (juce::File (SONDREL_FUZZ_SOUNDS).getChildFile ("tone.mp3").loadFileAsData (second));
    joined.append (second.getData(), second.getSize());
    juce::MemoryBlock mp3ClaimsMore; // its Info tag counts 100 frames of the 7 it holds
    ASSERT_TRUE (juce::File (SONDREL_FUZZ_SOUNDS).getChildFile ("tone.mp3").loadFileAsData (mp3ClaimsMore));
    const auto hundredFrames = juce::ByteOrder::swapIfLittleEndian ((juce::uint32) 100);
    mp3ClaimsMore.copyFrom (&hundredFrames, 0x2c, 4);

    const juce::String damaged = "Damaged sound file: The sound file is shorter than its header says: only the part it holds is used.";
    const juce::String changesFormat = "Sound file changes format: The sound file changes its sample rate or its channels "
                                       "part way: only its first part is used.";
    const juce::String noAudio = "No audio in the file: The file holds no audio that can be read: it stays silent.";
    const juce::String missing = "Missing sound file: The sound file is not in its library: it stays silent.";
    const juce::String sampleSize = "Unsupported sample size: The sound file's samples have 4 bits, a size that "
                                    "cannot be read: it stays silent.";
    const juce::String notAFile = "Not a sound file: The sound names no regular file inside its library, but a folder, "
                                  "a device, a pipe or a path that leads out of it: it stays silent.";
    const auto bytes = [&] (juce::MemoryBlock data)
    { return [data] (const juce::File& f) { return f.replaceWithData (data.getData(), data.getSize()); }; };
    const auto linkTo = [] (juce::File target)
    { return [target] (const juce::File& f) { return target.createSymbolicLink (f, true); }; };
    const auto copyOf = [] (const char* found)
    { return [found] (const juce::File& f) { return juce::File (SONDREL_FUZZ_SOUNDS).getChildFile (found).copyFileTo (f); }; };

    struct Case
    {
        const char* name;
        std::function<bool (const juce::File&)> make; // null: nothing is made
        juce::int64 samplesHeld;                      // analysed over these; -1: not analysed
        juce::String told;                            // empty: nothing is said
        int blockOfSilence = 0; // what may follow them: a decoder's data ends within a block read
        double rate = cdRate; // the file's
    };
    const Case cases[] = {
        { "whole.wav", bytes (tone), 11025, {} },
        { "cut.wav", bytes (juce::MemoryBlock (tone.getData(), tone.getSize() / 2)), (juce::int64) (tone.getSize() / 2 - toneHeader) / 2, damaged },
        { "claims-4GB.wav", bytes (SoundFileBytes::wavDeclaring (100, 0xffffffff)), 100, damaged },
        { "rf64-2^62-bytes.wav", bytes (SoundFileBytes::rf64 (8, 100, juce::uint64 (1) << 62)), 100, damaged },
        { "rf64-2^62-samples.wav", bytes (SoundFileBytes::rf64 (16, 100, juce::uint64 (1) << 63)), 100, damaged },
        { "claims-2^36-1.flac", bytes (SoundFileBytes::flacClaiming (toneBytes (flac), (juce::uint64 (1) << 36) - 1)), 11025, damaged,
          CheckedSoundReader::blockSize },
        { "claims-a-billion-holds-none.flac", bytes (noFrames), 0, damaged },
        { "mpeg25-8k-mono.mp3", copyOf ("mp3-mpeg25-8k-mono.mp3"), 17280, {}, 0, 8000 },
        { "mpeg25-12k-id3.mp3", copyOf ("mp3-mpeg25-12k-id3.mp3"), 25344, {}, 0, 12000 },
        { "mpeg2-16k-mono.mp3", copyOf ("mp3-mpeg2-16k-mono.mp3"), 81216, {}, 0, 16000 },
        { "mpeg2-22k-mono.mp3", copyOf ("mp3-mpeg2-22k-mono.mp3"), 67392, {}, 0, 22050 },
        { "mpeg2-24k-stereo.mp3", copyOf ("mp3-mpeg2-24k-stereo.mp3"), 29952, {}, 0, 24000 },
        { "mpeg1-no-tag.mp3", copyOf ("mp3-mpeg1-no-tag.mp3"), 531072, {} },
        { "vbr-no-tag.mp3", copyOf ("mp3-vbr-no-tag.mp3"), 72576, {} },
        { "tagged-claims-more.mp3", bytes (mp3ClaimsMore), 7 * 1152, damaged, 0, 32000 },
        { "joined-16k-32k.mp3", bytes (joined), 81216, changesFormat, 0, 16000 },
        { "noise.mp3", bytes (randomBytes (100000)), -1, noAudio },
        { "text.wav", bytes (randomBytes (1000)), -1, noAudio },
        { "4-bit.wav", bytes (wavOfSampleSize (2, 4, 1, 11025)), -1, sampleSize },
        { "link-to-text-inside.wav", linkTo (folder.getChildFile ("inside.txt")), -1, noAudio },
        { "missing.wav", nullptr, -1, missing },
        { "link-to-nothing.wav", linkTo (folder.getChildFile ("nothing.wav")), -1, missing },
        { "..\\outside.txt", nullptr, -1, notAFile },
        { "link-to-text-outside.wav", linkTo (outside), -1, notAFile },
        { "folder.wav", [] (const juce::File& f) { return f.createDirectory().wasOk(); }, -1, notAFile },
        { "pipe.wav", [] (const juce::File& f) { return ::mkfifo (f.getFullPathName().toRawUTF8(), 0600) == 0; }, -1, notAFile },
        { "link-to-zero.wav", linkTo (juce::File ("/dev/zero")), -1, notAFile },
        { "link-to-urandom.wav", linkTo (juce::File ("/dev/urandom")), -1, notAFile },
    };

    juce::StringArray expected;
    for (const auto& c : cases)
    {
        if (c.make != nullptr)
            ASSERT_TRUE (c.make (folder.getChildFile (c.name))) << c.name;
        if (c.told.isNotEmpty())
            expected.add (c.told + "\n" + c.name);
    }

    PipeWatchdog watchdog (folder.getChildFile ("pipe.wav"));
    {
        AnalysedSoundCache cache;
        std::map<juce::String, juce::ReferenceCountedArray<AudioMosaic>> sounds;
        for (double rate : { cdRate, 48000.0 })
            for (const auto& c : cases)
                sounds[c.name].add (cache.getOrCreate (SoundLocation (c.name, SoundLocation::userSounds).toPlaceholderPath(), rate));

        const auto end = juce::Time::getMillisecondCounter() + 300000;
        while (cache.getPool().getNumJobs() > 0 && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (2);
        for (int i = 0; i < 500 && ctx.dialogs.shown.size() < expected.size(); ++i)
            pumpMessages (10);
        pumpMessages (50);

        for (const auto& c : cases)
            for (auto* sound : sounds[c.name])
            {
                SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (sound->getSampleRate()));
                if (c.samplesHeld < 0)
                {
                    EXPECT_EQ (sound->getState(), AudioMosaic::stateFailed);
                    continue;
                }
                ASSERT_EQ (sound->getState(), AudioMosaic::stateAnalysed);
                const auto lengthFor = [&] (juce::int64 samples)
                { return AudioMosaicJob::resampledLengthFor (samples, 1, c.rate, sound->getSampleRate()); };
                EXPECT_GE (sound->getLengthInSamples(), lengthFor (c.samplesHeld));
                EXPECT_LE (sound->getLengthInSamples(), lengthFor (c.samplesHeld + c.blockOfSilence));
            }
    }
    EXPECT_FALSE (watchdog.hadReader()) << "a pipe was opened to be read";

    auto shown = ctx.dialogs.shown;
    shown.sort (false);
    expected.sort (false);
    EXPECT_EQ (shown, expected);
}

// A sound whose file fails to read (a bad block, a drive pulled out, a network
// file system gone) is no file that ends there: it fails, and the user is told
// it could not be read, not that it is shorter than its header, nor, when the
// read fails while its reader is made, that it holds no audio.
TEST_F (AudioMosaicTest, ASoundWhoseFileFailsToReadIsToldUnreadable)
{
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    const juce::String told = "Unreadable sound file: The sound file could not be read, for an error of the disk or "
                              "of the file system: it stays silent.";
    juce::OggVorbisAudioFormat ogg;
    juce::MemoryBlock mp3;
    ASSERT_TRUE (juce::File (SONDREL_FUZZ_SOUNDS).getChildFile ("mp3-lame-64k-mono-6s.mp3").loadFileAsData (mp3));
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        double failsFrom; // of the file's bytes
        bool readerMade = true; // else the cache tells it, and its sound has no reader to fail with
    };
    const Case cases[] = {
        { "fails.wav", toneBytes (wav, 0, 5 * 11025), 0.3 },
        { "fails.flac", toneBytes (flac, 0, 5 * 11025), 0.3 },
        { "fails-at-once.wav", toneBytes (wav, 0, 5 * 11025), 0.0, false },
        // Its header, read whole, gives samples of a size no reader converts.
        { "fails-4-bit.wav", wavOfSampleSize (2, 4, 1, 20000), 0.003 },
        // Its decoder reads the file's end as it opens.
        { "fails.ogg", toneBytes (ogg, 0, 5 * 11025), 0.3, false },
        { "fails.mp3", mp3, 0.3, false },
    };

    juce::StringArray expected;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = getUserSoundsFolder().getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        const systemcallfaults::FailingReads failing (file.getFullPathName().toRawUTF8(),
                                                      (long long) ((double) c.bytes.getSize() * c.failsFrom));

        AnalysedSoundCache cache;
        AudioMosaic::Ptr sound = cache.getOrCreate (SoundLocation (c.name, SoundLocation::userSounds).toPlaceholderPath(), cdRate);
        const auto end = juce::Time::getMillisecondCounter() + 300000;
        while (cache.getPool().getNumJobs() > 0 && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (2);
        expected.add (told + "\n" + c.name);
        for (int i = 0; i < 500 && ctx.dialogs.shown.size() < expected.size(); ++i)
            pumpMessages (10);

        EXPECT_EQ (sound->getState(), AudioMosaic::stateFailed);
        EXPECT_EQ (sound->getProblem(), c.readerMade ? AudioMosaic::problemUnreadable : AudioMosaic::problemNone);
    }
    EXPECT_EQ (ctx.dialogs.shown, expected);
}

// An analysis may end before the cache listens to it (a file that its header
// shows too long ends at once): the user is told of its sound all the same.
TEST_F (AudioMosaicTest, SoundsWhoseAnalysisEndsAtOnceAreToldToo)
{
    const auto header = SoundFileBytes::wavDeclaring (0, 0xffffffff);
    constexpr int count = 32;
    AnalysedSoundCache cache;
    juce::ReferenceCountedArray<AudioMosaic> sounds;
    for (int i = 0; i < count; ++i)
    {
        const auto file = getUserSoundsFolder().getChildFile ("holds-4GB-" + juce::String (i) + ".wav");
        ASSERT_TRUE (file.replaceWithData (header.getData(), header.getSize()));
        ASSERT_TRUE (loadlimits::resize (file, 44 + (juce::int64) 0xffffffff));
        sounds.add (cache.getOrCreate (SoundLocation (file.getFileName(), SoundLocation::userSounds).toPlaceholderPath(), cdRate));
    }

    const auto end = juce::Time::getMillisecondCounter() + 60000;
    while ((cache.getPool().getNumJobs() > 0 || ctx.dialogs.shown.size() < count) && juce::Time::getMillisecondCounter() < end)
        pumpMessages (5);
    for (auto* sound : sounds)
        EXPECT_EQ (sound->getProblem(), AudioMosaic::problemTooLong);
    EXPECT_EQ (ctx.dialogs.shown.size(), count);
}

TEST_F (AudioMosaicTest, AnEmptySoundIsOneSilentSegment)
{
    Analysis analysis (std::make_unique<ClaimingReader> (0, 1, cdRate), cdRate);
    ASSERT_EQ (analysis.finish(), AudioMosaic::stateAnalysed);
    EXPECT_EQ (analysis.messages, 1);
    EXPECT_EQ (analysis.mosaic->getLengthInSamples(), 1);
    EXPECT_EQ (shapesOf (*analysis.mosaic), (std::vector<SegmentShape> { { -1024, 1023, 0 } }));

    juce::AudioBuffer<float> grain (2, 7200);
    EXPECT_GE (analysis.mosaic->renderGrain (grain, 1.0, 69.0, 2400), 4800);
    EXPECT_EQ (analysis.mosaic->renderPitchedGrain (grain, 0.0, 69.0, 2400), 4800);
}

TEST_F (AudioMosaicTest, SoundsDestroyedWhileTheirAnalysisIsQueuedOrRunning)
{
    const auto tone = sine (440.5, 0.5);
    auto longTone = [&] { return fixture ("long.wav", cdRate, 10 * 44100, [&] (int, int i) { return tone (i); }); };

    juce::ThreadPool pool (1);
    GateJob gate;
    pool.addJob (&gate, false);

    // Queued behind a busy pool, destroyed at once.
    for (int i = 0; i < 3; ++i)
        AudioMosaic::Ptr queued (new AudioMosaic ("%UserSounds%/long.wav", longTone(), pool, cdRate));
    EXPECT_EQ (pool.getNumJobs(), 1);

    // Destroyed while its analysis runs (once the file has been read, so
    // that the analysis itself is cut short).
    AudioMosaic::Ptr running (new AudioMosaic ("%UserSounds%/long.wav", longTone(), pool, cdRate));
    gate.open.signal();
    const auto end = juce::Time::getMillisecondCounter() + 60000;
    while (running->getState() < AudioMosaic::stateRead && juce::Time::getMillisecondCounter() < end)
        juce::Thread::yield();
    running = nullptr;
    EXPECT_EQ (pool.getNumJobs(), 0);
}

namespace
{
// Waits (a minute at most) for the condition; whether it came.
bool waitFor (const std::function<bool()>& condition)
{
    const auto end = juce::Time::getMillisecondCounter() + 60000;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}

// Reads silence; its first read waits until the test opens its gate.
struct GatedReader : ClaimingReader
{
    struct Gate
    {
        std::atomic<bool> entered { false };
        juce::WaitableEvent open { true };
    };

    GatedReader (juce::int64 length, Gate& gateToUse) : ClaimingReader (length, 1, cdRate), gate (gateToUse) {}

    bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int numSamples) override
    {
        if (! gate.entered.exchange (true))
            gate.open.wait (-1);
        return ClaimingReader::readSamples (dest, numDest, offset, start, numSamples);
    }

    Gate& gate;
};

// A stream that counts the bytes read through it.
struct CountingStream : juce::InputStream
{
    CountingStream (std::unique_ptr<juce::InputStream> sourceToUse, std::atomic<juce::int64>& counter)
        : source (std::move (sourceToUse)), bytesRead (counter)
    {
    }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    int read (void* destination, int numBytes) override
    {
        const int got = source->read (destination, numBytes);
        bytesRead += juce::jmax (0, got);
        return got;
    }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 position) override { return source->setPosition (position); }

    std::unique_ptr<juce::InputStream> source;
    std::atomic<juce::int64>& bytesRead;
};
} // namespace

// The analyses running at once share one budget. A sound that fits it alone
// but not beside another's analysis waits for that to end, then is analysed;
// one larger than the whole budget is too long at once, waiting for nobody.
TEST_F (AudioMosaicTest, AnalysesShareOneMemoryBudget)
{
    constexpr juce::int64 length = 100000;
    const auto share = AudioMosaicJob::bytesToAnalyse (length, 1, cdRate, cdRate, false);
    AnalysisMemoryBudget budget (share + share / 2);
    juce::ThreadPool pool (3);

    GatedReader::Gate gate;
    const juce::ScopeGuard release { [&gate] { gate.open.signal(); } }; // before the sounds go, whatever fails
    AudioMosaic::Ptr first (new AudioMosaic ("%UserSounds%/first", std::make_unique<GatedReader> (length, gate),
                                             pool, cdRate, budget));
    ASSERT_TRUE (waitFor ([&] { return gate.entered.load(); }));

    AudioMosaic::Ptr second (new AudioMosaic ("%UserSounds%/second", std::make_unique<ClaimingReader> (length, 1, cdRate),
                                              pool, cdRate, budget));
    EXPECT_TRUE (waitFor ([&] { return budget.getNumWaiting() == 1; }));

    AudioMosaic::Ptr tooLong (new AudioMosaic ("%UserSounds%/too-long", std::make_unique<ClaimingReader> (2 * length, 1, cdRate),
                                               pool, cdRate, budget));
    EXPECT_TRUE (waitFor ([&] { return tooLong->getState() == AudioMosaic::stateFailed; }));
    EXPECT_EQ (tooLong->getProblem(), AudioMosaic::problemTooLong);
    EXPECT_EQ (second->getState(), AudioMosaic::stateReading); // still waiting

    gate.open.signal();
    EXPECT_TRUE (waitFor ([&] { return pool.getNumJobs() == 0; }));
    EXPECT_EQ (first->getState(), AudioMosaic::stateAnalysed);
    EXPECT_EQ (second->getState(), AudioMosaic::stateAnalysed);
    EXPECT_EQ (first->getProblem(), AudioMosaic::problemNone);
    EXPECT_EQ (second->getProblem(), AudioMosaic::problemNone);
    EXPECT_GE (budget.getMostHeld(), share);
    EXPECT_LE (budget.getMostHeld(), budget.getTotal());
    EXPECT_EQ (budget.getHeld(), 0);
}

// A share grows only at once: when the bytes fit beside the others and nobody
// waits, so that it never goes before a waiting analysis nor waits holding.
TEST (AnalysisMemoryBudgetTest, AShareGrowsOnlyAtOnceWhenNobodyWaits)
{
    AnalysisMemoryBudget budget (100);
    AnalysisMemoryBudget::Share growing (budget), waiting (budget);
    ASSERT_EQ (growing.take (60, nullptr), AnalysisMemoryBudget::Share::Outcome::granted);
    EXPECT_TRUE (growing.growTo (80));
    EXPECT_FALSE (growing.growTo (120));
    EXPECT_EQ (budget.getHeld(), 80);

    std::thread other ([&] { waiting.take (30, nullptr); });
    ASSERT_TRUE (waitFor ([&] { return budget.getNumWaiting() == 1; }));
    EXPECT_FALSE (growing.growTo (90));
    EXPECT_EQ (growing.getBytes(), 80);
    growing.lowerTo (0);
    other.join();
    EXPECT_EQ (budget.getHeld(), 30);
}

namespace
{
// Silence that goes on past its length, for which its file states none,
// until a read reaches the end of what it holds. Its first read waits until
// the test opens its gate; it notes where each read starts and ends.
struct UnstatedLengthReader : juce::AudioFormatReader, DecoderAccount
{
    struct Log
    {
        std::mutex lock;
        std::vector<std::pair<juce::int64, juce::int64>> reads;
    };

    UnstatedLengthReader (juce::InputStream* stream, juce::int64 length, juce::int64 holdsToUse, GatedReader::Gate& gateToUse,
                      Log& logToUse)
        : juce::AudioFormatReader (stream, "Unstated length"), holds (holdsToUse), gate (gateToUse), log (logToUse)
    {
        lengthInSamples = length;
        numChannels = 1;
        sampleRate = cdRate;
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int numSamples) override
    {
        if (! gate.entered.exchange (true))
            gate.open.wait (-1);
        {
            const std::lock_guard<std::mutex> guard (log.lock);
            log.reads.emplace_back (start, start + numSamples);
        }
        for (int c = 0; c < numDest; ++c)
            if (dest[c] != nullptr)
                std::fill_n (dest[c] + offset, numSamples, 0);
        if (start + numSamples >= holds)
            lengthInSamples = dataEnd = holds;
        return true;
    }

    // Its file states no length; its data ends at holds, known once read past.
    long long getStatedLength() const noexcept override { return -1; }
    long long getDataEnd() const noexcept override { return dataEnd; }
    bool hasDecoderFailed() const noexcept override { return false; }
    bool metAnotherFormat() const noexcept override { return false; }

    juce::int64 dataEnd = -1;

    const juce::int64 holds;
    GatedReader::Gate& gate;
    Log& log;
};
} // namespace

// A sound whose file states no length holds more than its reader's length:
// it is read to its end, and its share of the budget grows with it, to what
// its analysis takes.
TEST_F (AudioMosaicTest, ASoundReadPastItsReadersLengthTakesAShareOfWhatItHolds)
{
    constexpr juce::int64 length = 14976, held = 72576;
    GatedReader::Gate gate;
    gate.open.signal();
    UnstatedLengthReader::Log log;
    auto* stream = new CheckedSoundReader::WatchedStream (std::make_unique<juce::MemoryInputStream> (nullptr, 0, false));
    auto reader = std::make_unique<CheckedSoundReader> (
        std::make_unique<UnstatedLengthReader> (stream, length, held, gate, log), *stream);

    AnalysisMemoryBudget budget (256 << 20);
    juce::ThreadPool pool (1);
    AudioMosaic::Ptr sound (new AudioMosaic ("%UserSounds%/growing", std::move (reader), pool, cdRate, budget));
    ASSERT_TRUE (waitFor ([&] { return pool.getNumJobs() == 0; }));
    EXPECT_EQ (sound->getState(), AudioMosaic::stateAnalysed);
    EXPECT_EQ (sound->getLengthInSamples(), AudioMosaicJob::resampledLengthFor (held, 1, cdRate, cdRate));
    EXPECT_GE (budget.getMostHeld(), AudioMosaicJob::bytesToAnalyse (held, 1, cdRate, cdRate, true));
    EXPECT_EQ (budget.getHeld(), 0);
}

// A read whose buffer outgrows its share while another analysis waits gives
// its share back and waits for a larger one. What it has read stays in its
// buffer only while that is counted: the bytes granted and the bytes held in
// read buffers never pass the budget. Its sound may go while it waits.
TEST_F (AudioMosaicTest, AReadThatWaitsForALargerShareHoldsNoBufferTheBudgetDoesNotCount)
{
    constexpr juce::int64 length = 100000, holds = 250000, otherLength = 1000000;
    AnalysisMemoryBudget budget (AudioMosaicJob::bytesToAnalyse (otherLength, 1, cdRate, cdRate, false));
    ASSERT_GT (AudioMosaicJob::longestReadableLength (1, cdRate, cdRate, budget.getTotal()), holds);
    juce::ThreadPool pool (2);

    for (const bool goesWhileItWaits : { false, true })
    {
        SCOPED_TRACE (goesWhileItWaits ? "the growing sound goes while it waits" : "both are analysed");
        GatedReader::Gate gate, otherGate;
        UnstatedLengthReader::Log log;
        AudioMosaic::Ptr growing, other;
        const juce::ScopeGuard release { [&] { gate.open.signal(); otherGate.open.signal(); } }; // before the sounds go
        auto* stream = new CheckedSoundReader::WatchedStream (std::make_unique<juce::MemoryInputStream> (nullptr, 0, false));
        growing = new AudioMosaic (
            "%UserSounds%/growing",
            std::make_unique<CheckedSoundReader> (std::make_unique<UnstatedLengthReader> (stream, length, holds, gate, log), *stream),
            pool, cdRate, budget);
        ASSERT_TRUE (waitFor ([&] { return gate.entered.load(); }));

        // The other takes the whole budget once the growing read holds no
        // share, and the growing read waits for it all through the other's
        // first read.
        other = new AudioMosaic ("%UserSounds%/other", std::make_unique<GatedReader> (otherLength, otherGate), pool, cdRate, budget);
        ASSERT_TRUE (waitFor ([&] { return budget.getNumWaiting() == 1; }));
        gate.open.signal();
        ASSERT_TRUE (waitFor ([&] { return otherGate.entered.load(); }));
        EXPECT_EQ (budget.getNumWaiting(), 1);
        const auto granted = budget.getHeld();
        size_t readsBefore;
        juce::int64 readBefore;
        {
            const std::lock_guard<std::mutex> guard (log.lock);
            readsBefore = log.reads.size();
            readBefore = log.reads.back().second;
        }
        ASSERT_GT (readBefore, length / 2);
        ASSERT_LT (readBefore, holds);

        if (goesWhileItWaits)
        {
            growing = nullptr; // stops it
            EXPECT_EQ (budget.getNumWaiting(), 0);
            EXPECT_EQ (budget.getHeld(), granted);
        }
        otherGate.open.signal();
        ASSERT_TRUE (waitFor ([&] { return pool.getNumJobs() == 0; }));
        EXPECT_EQ (other->getState(), AudioMosaic::stateAnalysed);
        EXPECT_EQ (budget.getHeld(), 0);

        const std::lock_guard<std::mutex> guard (log.lock);
        if (goesWhileItWaits)
        {
            EXPECT_EQ (log.reads.size(), readsBefore);
            continue;
        }
        EXPECT_EQ (growing->getState(), AudioMosaic::stateAnalysed);
        EXPECT_EQ (growing->getLengthInSamples(), AudioMosaicJob::resampledLengthFor (holds, 1, cdRate, cdRate));

        // A read that goes on from where it stopped held what it had read all
        // through its wait; one that starts again from the start did not.
        ASSERT_GT (log.reads.size(), readsBefore);
        const auto goesOnFrom = log.reads[readsBefore].first;
        const juce::int64 heldInBuffers = goesOnFrom > 0 ? (juce::int64) sizeof (float) * readBefore : 0;
        EXPECT_LE (granted + heldInBuffers, budget.getTotal())
            << "over the budget by " << granted + heldInBuffers - budget.getTotal() << " bytes: the read went on from "
            << goesOnFrom << " after its wait";
    }
}

// An analysis asked to stop (its sound goes) stops where it is: between two
// blocks of its read, with thousands still to come, or while it waits for
// memory, without reading anything.
TEST_F (AudioMosaicTest, AnAnalysisAskedToStopStopsAtOnce)
{
    juce::ThreadPool pool (2);
    {
        AnalysisMemoryBudget budget (AudioMosaicJob::bytesToAnalyse (StallingSound::length, 1, 44100.0, cdRate));
        StallingSound::counts().reset();
        AudioMosaic::Ptr reading (new AudioMosaic ("%UserSounds%/stalling", std::make_unique<StallingSound::Reader>(),
                                                   pool, cdRate, budget));
        ASSERT_TRUE (waitFor ([] { return StallingSound::counts().waited == 1; }));
        reading = nullptr;
        EXPECT_EQ (StallingSound::counts().afterStop, 0);
        EXPECT_FALSE (StallingSound::counts().gaveUp);
        EXPECT_EQ (pool.getNumJobs(), 0);
        EXPECT_EQ (budget.getHeld(), 0);
    }

    constexpr juce::int64 length = 100000;
    const auto share = AudioMosaicJob::bytesToAnalyse (length, 1, cdRate, cdRate, false);
    AnalysisMemoryBudget budget (share + share / 2);
    GatedReader::Gate gate;
    const juce::ScopeGuard release { [&gate] { gate.open.signal(); } }; // before the sounds go, whatever fails
    AudioMosaic::Ptr first (new AudioMosaic ("%UserSounds%/first", std::make_unique<GatedReader> (length, gate),
                                             pool, cdRate, budget));
    ASSERT_TRUE (waitFor ([&] { return gate.entered.load(); }));

    GatedReader::Gate neverOpened;
    AudioMosaic::Ptr second (new AudioMosaic ("%UserSounds%/second", std::make_unique<GatedReader> (length, neverOpened),
                                              pool, cdRate, budget));
    ASSERT_TRUE (waitFor ([&] { return budget.getNumWaiting() == 1; }));
    second = nullptr;
    EXPECT_FALSE (neverOpened.entered);
    EXPECT_EQ (budget.getNumWaiting(), 0);
    EXPECT_EQ (pool.getNumJobs(), 1);

    gate.open.signal();
    EXPECT_TRUE (waitFor ([&] { return pool.getNumJobs() == 0; }));
    EXPECT_EQ (first->getState(), AudioMosaic::stateAnalysed);
}

// A file without compression whose bytes hold the frames its header claims,
// and that claims more than can be analysed, is too long at once: one frame
// past the limit is read, no more, and no memory is taken for it. A claim a
// few frames past the limit that its bytes do not reach is read over what it
// holds, as any file cut short.
TEST_F (AudioMosaicTest, AConsistentHeaderThatIsTooLongIsToldUnread)
{
    AnalysisMemoryBudget budget (16 << 20);
    const auto limit = AudioMosaicJob::longestReadableLength (1, cdRate, cdRate, budget.getTotal());
    ASSERT_GT (limit, 100000);

    // A mono 16-bit header, then samples up to the given size of the whole file
    // (sparse: nothing is written past the header).
    const auto aiffClaiming = [] (juce::uint32 frames)
    {
        auto bytes = SoundFileBytes::aiff (1, 0, cdRate);
        const auto count = juce::ByteOrder::swapIfLittleEndian (frames);
        const auto chunk = juce::ByteOrder::swapIfLittleEndian ((juce::uint32) (8 + 2 * (juce::uint64) frames));
        bytes.copyFrom (&count, 22, 4);
        bytes.copyFrom (&chunk, 42, 4);
        return bytes;
    };
    struct Case
    {
        const char* name;
        juce::MemoryBlock header;
        juce::int64 fileSize;
        int problem;
        juce::int64 samplesHeld; // -1: nothing is read
    };
    const juce::int64 wavHeader = 44, aiffHeader = 54;
    const Case cases[] = {
        { "4GB.wav", SoundFileBytes::wavDeclaring (0, 0xffffffff), wavHeader + 0xffffffff, AudioMosaic::problemTooLong, -1 },
        { "twice-the-limit.aiff", aiffClaiming ((juce::uint32) (2 * limit)), aiffHeader + 4 * limit,
          AudioMosaic::problemTooLong, -1 },
        { "cut-before-the-limit.wav", SoundFileBytes::wavDeclaring (0, (juce::uint32) (2 * (limit + 10))),
          wavHeader + 2 * (limit - 5), AudioMosaic::problemDamaged, limit - 5 },
    };

    juce::ThreadPool pool (1);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = getUserSoundsFolder().getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (c.header.getData(), c.header.getSize()));
        ASSERT_TRUE (loadlimits::resize (file, c.fileSize));

        std::atomic<juce::int64> bytesRead { 0 };
        std::unique_ptr<juce::AudioFormatReader> reader (
            formats->createReaderFor (std::make_unique<CountingStream> (std::make_unique<juce::FileInputStream> (file), bytesRead)));
        ASSERT_NE (reader, nullptr);
        bytesRead = 0; // what the header took

        AudioMosaic::Ptr sound (new AudioMosaic ("%UserSounds%/" + juce::String (c.name), std::move (reader), pool, cdRate, budget));
        ASSERT_TRUE (waitFor ([&] { return pool.getNumJobs() == 0; }));
        EXPECT_EQ (sound->getProblem(), c.problem);
        if (c.samplesHeld < 0)
        {
            EXPECT_EQ (sound->getState(), AudioMosaic::stateFailed);
            EXPECT_LE (bytesRead.load(), 2);
            EXPECT_EQ (budget.getMostHeld(), 0);
        }
        else
        {
            EXPECT_EQ (sound->getState(), AudioMosaic::stateAnalysed);
            EXPECT_EQ (sound->getLengthInSamples(), c.samplesHeld + 1); // the analysis adds one sample
        }
        file.deleteFile();
    }
}

TEST_F (AudioMosaicTest, EveryFactorySoundIsAnalysed)
{
    const auto folder = getDefaultSoundsFolder();
    const auto files = folder.findChildFiles (juce::File::findFiles, true, "*.wav;*.aif;*.aiff;*.flac;*.ogg");
    ASSERT_FALSE (files.isEmpty());

    juce::ThreadPool pool (3);
    juce::ReferenceCountedArray<AudioMosaic> sounds;
    for (const auto& file : files)
    {
        const SoundLocation location (nativePathToStored (file.getRelativePathFrom (folder)), SoundLocation::factorySounds);
        sounds.add (new AudioMosaic (location.toPlaceholderPath(), formats->createSoundReader (location), pool,
                                     AudioMosaic::fallbackSampleRate));
    }

    const auto end = juce::Time::getMillisecondCounter() + 600000;
    while (pool.getNumJobs() > 0 && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (5);

    for (auto* sound : sounds)
    {
        EXPECT_EQ (sound->getState(), AudioMosaic::stateAnalysed) << sound->getPlaceholderPath();
        EXPECT_EQ (sound->getProblem(), AudioMosaic::problemNone) << sound->getPlaceholderPath();
        EXPECT_GE (sound->getPitchEnvelope().getNumPoints(), 2) << sound->getPlaceholderPath();
    }
}
