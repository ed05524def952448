#include "common/PipeWatchdog.h"
#include "common/SystemCallFaults.h"
#include "common/TestContext.h"
#include "audio/recording/AudioRecorder.h"
#include "audio/recording/RecordingThumbnail.h"
#include "audio/recording/SilenceTrimmer.h"

#include <atomic>
#include <cmath>
#include <sys/stat.h>
#include <thread>

namespace
{
// Silence with sine bursts of the given amplitude at [from, to) seconds.
struct Burst
{
    double from, to;
    float amplitude = 0.5f;
};

juce::AudioBuffer<float> makeRecording (int rate, double seconds, std::initializer_list<Burst> bursts)
{
    juce::AudioBuffer<float> buffer (1, (int) (rate * seconds));
    buffer.clear();
    for (auto& b : bursts)
        for (int i = (int) (b.from * rate); i < (int) (b.to * rate); ++i)
            buffer.setSample (0, i, b.amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / rate));
    return buffer;
}

juce::File writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples, int rate)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.release(), rate,
                                                                         (unsigned int) samples.getNumChannels(), 16, {}, 0));
    writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
    return file;
}

juce::AudioBuffer<float> readWav (const juce::File& file, double* rate = nullptr)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    if (rate != nullptr)
        *rate = reader->sampleRate;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::AudioBuffer<float>& samples, int rate,
                                                    juce::MemoryBlock& block)
{
    block.reset();
    juce::WavAudioFormat wav;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (block, false), rate,
                                 (unsigned int) samples.getNumChannels(), 32, {}, 0));
        writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
    }
    return std::unique_ptr<juce::AudioFormatReader> (
        wav.createReaderFor (new juce::MemoryInputStream (block, false), true));
}

struct Folder
{
    Folder() { dir.getFile().createDirectory(); }
    ~Folder() { dir.getFile().deleteRecursively(); }
    juce::File file (const char* name) const { return dir.getFile().getChildFile (name); }
    juce::TemporaryFile dir;
};
} // namespace

//==============================================================================
// The kept part: windows of trunc(0.1 rate) samples every 2000; the start at
// the first loud window, the end at the start of the last loud one searched
// from N - 1 - W downwards; values worked out by hand for these recordings.
TEST (SilenceTrimming, KeptPartOfSyntheticRecordings)
{
    struct Case
    {
        const char* name;
        int rate;
        double seconds;
        std::initializer_list<Burst> bursts;
        juce::int64 start, end;
        bool loud = true;
    };
    const Case cases[] = {
        // Tone 1..3 s: the first window reaching 97 tone samples starts at 44000;
        // the end windows start at 187199 - 2000k, the first loud one at 143199.
        { "silence-tone-silence", 48000, 4.0, { { 1.0, 3.0 } }, 44000, 143199 },
        // Tone 1..25 s of 27 s at 44100 (W 4410): found past 18 s, at 1102289.
        { "tone past 18 s", 44100, 27.0, { { 1.0, 25.0 } }, 40000, 1102289 },
        // Nothing reaches the threshold: the whole recording, which is silent.
        { "all silence", 48000, 2.0, { { 0.0, 2.0, 0.02f } }, 0, 96000, false },
        // A tone of 0.1 s: 7199 samples, shorter than both fades.
        { "short part", 48000, 2.0, { { 1.0, 1.1 } }, 44000, 51199 },
        // A tone barely over the threshold is loud only in windows that nearly
        // cover it: the start grid finds 48000, the end grid 47199.
        { "inverted", 48000, 2.0, { { 1.0, 1.1, 0.08f } }, 48000, 47199 },
        // Shorter than one window: measured whole.
        { "tone shorter than a window", 48000, 0.05, { { 0.0, 0.05 } }, 0, 2400 },
        { "silence shorter than a window", 48000, 0.05, {}, 0, 2400, false },
    };

    for (auto& c : cases)
    {
        const auto recording = makeRecording (c.rate, c.seconds, c.bursts);
        const auto range = SilenceTrimmer::findKeptRange (recording, c.rate);
        EXPECT_EQ (range.start, c.start) << c.name;
        EXPECT_EQ (range.end, c.end) << c.name;
        EXPECT_EQ (range.loud, c.loud) << c.name;
    }
}

TEST (SilenceTrimming, FadesTheKeptPartAndRefusesOneShorterThanTheFades)
{
    const int rate = 48000;
    juce::MemoryBlock block;

    {
        // A constant level shows the fades' gains.
        juce::AudioBuffer<float> recording (1, 4 * rate);
        recording.clear();
        juce::FloatVectorOperations::fill (recording.getWritePointer (0, rate), 0.5f, 2 * rate);
        auto reader = readerFor (recording, rate, block);
        juce::AudioBuffer<float> out;
        ASSERT_TRUE (SilenceTrimmer::trimSilence (0.05f, rate, 0.1, *reader, out));

        const auto range = SilenceTrimmer::findKeptRange (recording, rate);
        ASSERT_EQ (out.getNumSamples(), range.getLength());
        ASSERT_EQ (out.getNumChannels(), 1);
        const int len = out.getNumSamples();
        const auto expected = [&] (int i)
        {
            float gain = 1.0f;
            if (i < 2000)
                gain = (float) i / 2000.0f;
            else if (i >= len - 8000)
                gain = 1.0f - (float) (i - (len - 8000)) / 8000.0f;
            return recording.getSample (0, (int) range.start + i) * gain;
        };
        for (int i : { 0, 1, 1000, 1999, 2000, 4000, 5000, len / 2, len - 8001, len - 8000, len - 4000, len - 1 })
            EXPECT_FLOAT_EQ (out.getSample (0, i), expected (i)) << "sample " << i;
    }

    for (float amplitude : { 0.5f, 0.08f }) // short, inverted
    {
        auto reader = readerFor (makeRecording (rate, 2.0, { { 1.0, 1.1, amplitude } }), rate, block);
        juce::AudioBuffer<float> out (1, 100);
        EXPECT_FALSE (SilenceTrimmer::trimSilence (0.05f, rate, 0.1, *reader, out)) << amplitude;
        EXPECT_EQ (out.getNumSamples(), 0);
    }
}

TEST (SilenceTrimming, RecordingIsReplacedByItsTrimmedSoundUnderItsName)
{
    Folder folder;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const int rate = 48000;
    const auto recording = writeWav (folder.file ("Snd(2).wav"), makeRecording (rate, 4.0, { { 1.0, 3.0 } }), rate);
    // A copy left by an earlier stop, longer than the new one: it must not be appended to.
    writeWav (folder.file ("Snd(2)STR.wav"), makeRecording (rate, 6.0, { { 0.0, 6.0 } }), rate);

    EXPECT_EQ (SilenceTrimmer::trimRecording (recording, formats), SilenceTrimmer::Outcome::trimmed);

    double readRate = 0.0;
    const auto trimmed = readWav (recording, &readRate);
    EXPECT_EQ (trimmed.getNumSamples(), 143199 - 44000);
    EXPECT_EQ (readRate, rate);
    EXPECT_NEAR (trimmed.getSample (0, 30000), makeRecording (rate, 4.0, { { 1.0, 3.0 } }).getSample (0, 74000), 1.0e-4);
    EXPECT_EQ (folder.dir.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (SilenceTrimming, RecordingStaysWhenTheCopyFailsOrThePartIsTooShort)
{
    Folder folder;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const int rate = 48000;

    struct Case
    {
        const char* name;
        std::initializer_list<Burst> bursts;
        bool blockCopy;
        SilenceTrimmer::Outcome outcome;
    };
    const Case cases[] = {
        // The copy's name is taken by a folder that can't be removed: the copy can't be written.
        { "copy fails", { { 1.0, 3.0 } }, true, SilenceTrimmer::Outcome::writeFailed },
        // A copy left by an earlier stop goes all the same.
        { "too short", { { 1.0, 1.1 } }, false, SilenceTrimmer::Outcome::tooShort },
    };
    for (auto& c : cases)
    {
        const auto recording = writeWav (folder.file ("Snd.wav"), makeRecording (rate, 4.0, c.bursts), rate);
        juce::MemoryBlock before;
        recording.loadFileAsData (before);
        const auto copy = SilenceTrimmer::getTrimmedCopyFile (recording);
        if (c.blockCopy)
        {
            copy.createDirectory();
            copy.getChildFile ("keep").replaceWithText ("x");
        }
        else
        {
            copy.replaceWithText ("left by an earlier stop");
        }

        EXPECT_EQ (SilenceTrimmer::trimRecording (recording, formats), c.outcome) << c.name;

        juce::MemoryBlock after;
        recording.loadFileAsData (after);
        EXPECT_TRUE (after == before) << c.name;
        EXPECT_EQ (copy.existsAsFile(), false) << c.name;
        copy.deleteRecursively();
    }

    // Not a sound file at all.
    const auto text = folder.file ("Snd(3).wav");
    text.replaceWithText ("not a sound");
    SilenceTrimmer::getTrimmedCopyFile (text).replaceWithText ("left by an earlier stop");
    EXPECT_EQ (SilenceTrimmer::trimRecording (text, formats), SilenceTrimmer::Outcome::unreadable);
    EXPECT_EQ (text.loadFileAsString(), "not a sound");
    EXPECT_FALSE (SilenceTrimmer::getTrimmedCopyFile (text).exists());

    // Nor a file: a pipe in its place is never opened to be read.
    const auto pipe = folder.file ("Snd(4).wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    PipeWatchdog watchdog (pipe);
    EXPECT_EQ (SilenceTrimmer::trimRecording (pipe, formats), SilenceTrimmer::Outcome::unreadable);
    EXPECT_FALSE (watchdog.hadReader());
}

TEST (SilenceTrimming, SilentRecordingIsKeptWholeAndSaysSo)
{
    Folder folder;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const int rate = 48000;

    // Long enough: kept whole with its fades, as any other.
    const auto recording = writeWav (folder.file ("Snd.wav"), makeRecording (rate, 2.0, { { 0.0, 2.0, 0.02f } }), rate);
    EXPECT_EQ (SilenceTrimmer::trimRecording (recording, formats), SilenceTrimmer::Outcome::silent);
    const auto kept = readWav (recording);
    EXPECT_EQ (kept.getNumSamples(), 2 * rate);
    EXPECT_EQ (kept.getSample (0, 0), 0.0f);
    EXPECT_EQ (folder.dir.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // Shorter than the fades: kept as it is.
    const auto shortOne = writeWav (folder.file ("Snd(2).wav"), makeRecording (rate, 0.1, {}), rate);
    EXPECT_EQ (SilenceTrimmer::trimRecording (shortOne, formats), SilenceTrimmer::Outcome::silent);
    EXPECT_EQ (readWav (shortOne).getNumSamples(), rate / 10);
}

namespace
{
// A WAV header of the given format, channels and sample size whose data chunk
// declares the given size, then the data bytes given.
juce::MemoryBlock wavHeaderAnd (int formatTag, int channels, int bits, juce::uint32 declaredDataSize,
                                const juce::MemoryBlock& data, int rate = 48000)
{
    const int blockAlign = channels * bits / 8;
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + declaredDataSize));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort ((short) formatTag);
    out.writeShort ((short) channels);
    out.writeInt (rate);
    out.writeInt ((int) ((juce::uint32) rate * (juce::uint32) blockAlign));
    out.writeShort ((short) blockAlign);
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt ((int) declaredDataSize);
    out << data;
    return out.getMemoryBlock();
}
} // namespace

// The trimmer reads a recording as the analysis reads a sound: a header that
// claims more than the file holds is read over what it holds, one out of range
// is refused (unreadable), and a trimmed copy whose samples would take more
// bytes than the recording does not replace it. What is refused stays as it was.
TEST (SilenceTrimming, RecordingIsReadOverWhatItHoldsAndNeverReplacedByMore)
{
    Folder folder;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const int rate = 48000;

    const auto sixteenBit = [&] (double seconds, std::initializer_list<Burst> bursts)
    {
        const auto file = writeWav (folder.file ("tone.wav"), makeRecording (rate, seconds, bursts), rate);
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        file.deleteFile();
        return bytes;
    };
    const auto eightBit = [&] (double seconds, std::initializer_list<Burst> bursts)
    {
        const auto recording = makeRecording (rate, seconds, bursts);
        juce::MemoryBlock data ((size_t) recording.getNumSamples());
        for (int i = 0; i < recording.getNumSamples(); ++i)
            data[(size_t) i] = (char) (juce::uint8) juce::jlimit (0, 255, 128 + (int) std::lround (127.0f * recording.getSample (0, i)));
        return wavHeaderAnd (1, 1, 8, (juce::uint32) data.getSize(), data);
    };
    juce::MemoryBlock loud (334);
    for (size_t i = 0; i < loud.getSize(); ++i)
        loud[i] = (char) (i % 2 == 0 ? 0x10 : 0xf0);

    auto cutShort = sixteenBit (4.0, { { 1.0, 3.0 } });
    const juce::uint32 tenTimes = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (10 * 4 * rate * 2));
    cutShort.copyFrom (&tenTimes, (size_t) cutShort.getSize() - 4 * (size_t) rate * 2 - 4, 4);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        SilenceTrimmer::Outcome outcome;
        int trimmedLength = -1; // -1: stays as it was
    };
    const Case cases[] = {
        // 334 bytes of 8-bit samples whose header claims 16 MB: read over those, too short.
        { "claims 16 MB", wavHeaderAnd (1, 1, 8, 16 << 20, loud), SilenceTrimmer::Outcome::tooShort },
        // A recording whose header claims ten times its 4 s is trimmed over those.
        { "claims ten times what it holds", cutShort, SilenceTrimmer::Outcome::trimmed, 143199 - 44000 },
        // Its frame is larger than the reader's buffer, and its channels more than are read.
        { "13,057 float channels", wavHeaderAnd (3, 13057, 32, 13057 * 4 * 100, {}), SilenceTrimmer::Outcome::unreadable },
        // Trimmed to 16 bits, its kept part would take more bytes than the whole recording.
        { "8-bit", eightBit (4.0, { { 0.5, 3.9 } }), SilenceTrimmer::Outcome::unreadable },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto recording = folder.file ("Snd.wav");
        ASSERT_TRUE (recording.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        EXPECT_EQ (SilenceTrimmer::trimRecording (recording, formats), c.outcome);

        EXPECT_FALSE (SilenceTrimmer::getTrimmedCopyFile (recording).exists());
        if (c.trimmedLength < 0)
        {
            juce::MemoryBlock after;
            recording.loadFileAsData (after);
            EXPECT_TRUE (after == c.bytes);
        }
        else
        {
            EXPECT_EQ (readWav (recording).getNumSamples(), c.trimmedLength);
        }
    }
}

// A recording whose file fails to read past a point (a bad block, a drive
// pulled out) is no recording that ends there: it is kept untouched, and the
// trimmer says it could not be read. It was replaced by its first part.
TEST (SilenceTrimming, ARecordingThatFailsToReadIsKeptUntouched)
{
    Folder folder;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const int rate = 48000;
    const auto recording = writeWav (folder.file ("Snd.wav"), makeRecording (rate, 10.0, { { 0.5, 9.5 } }), rate);
    juce::MemoryBlock before;
    ASSERT_TRUE (recording.loadFileAsData (before));

    for (const double failingFrom : { 0.3, 0.99, 0.0 })
    {
        SCOPED_TRACE (failingFrom);
        {
            const systemcallfaults::FailingReads failing (recording.getFullPathName().toRawUTF8(),
                                                          (long long) (failingFrom * (double) before.getSize()));
            EXPECT_EQ (SilenceTrimmer::trimRecording (recording, formats), SilenceTrimmer::Outcome::unreadable);
        }
        juce::MemoryBlock after;
        ASSERT_TRUE (recording.loadFileAsData (after));
        EXPECT_TRUE (after == before);
        EXPECT_FALSE (SilenceTrimmer::getTrimmedCopyFile (recording).exists());
    }

    // Once it reads again, it is trimmed.
    EXPECT_EQ (SilenceTrimmer::trimRecording (recording, formats), SilenceTrimmer::Outcome::trimmed);
}

//==============================================================================
namespace
{
// A device that only reports its rate and active channels.
class FakeDevice : public juce::AudioIODevice
{
public:
    FakeDevice (double r, int inputs) : juce::AudioIODevice ("fake", "fake"), rate (r), numInputs (inputs) {}

    juce::StringArray getOutputChannelNames() override { return { "out 1", "out 2" }; }
    juce::StringArray getInputChannelNames() override
    {
        juce::StringArray names;
        for (int i = 0; i < numInputs; ++i)
            names.add ("in " + juce::String (i + 1));
        return names;
    }
    juce::Array<double> getAvailableSampleRates() override { return { rate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 512 }; }
    int getDefaultBufferSize() override { return 512; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 512; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override
    {
        juce::BigInteger bits;
        bits.setRange (0, numInputs, true);
        return bits;
    }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    double rate;
    int numInputs;
};

// Counts what the writer thread passes on.
struct CountingReceiver : juce::AudioFormatWriter::ThreadedWriter::IncomingDataReceiver
{
    void reset (int channels, double rate, juce::int64) override
    {
        numChannels = channels;
        sampleRate = rate;
        samples = 0;
    }
    void addBlock (juce::int64 start, const juce::AudioBuffer<float>&, int, int n) override
    {
        EXPECT_EQ (start, samples.load());
        samples += n;
    }
    int numChannels = 0;
    double sampleRate = 0.0;
    std::atomic<juce::int64> samples { 0 };
};

// One block from the device: input i holds (i + 1) * 0.1 * sin, outputs hold junk.
struct Block
{
    Block (int inputs, int n, int offset) : in (juce::jmax (1, inputs), n), out (2, n), numInputs (inputs)
    {
        for (int c = 0; c < inputs; ++c)
            for (int i = 0; i < n; ++i)
                in.setSample (c, i, (float) (c + 1) * 0.1f * (float) std::sin (0.01 * (offset + i)));
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (out.getWritePointer (c), 7.0f, n);
    }

    void send (juce::AudioIODeviceCallback& callback)
    {
        callback.audioDeviceIOCallbackWithContext (numInputs > 0 ? in.getArrayOfReadPointers() : nullptr, numInputs,
                                                   out.getArrayOfWritePointers(), 2, out.getNumSamples(), {});
    }

    juce::AudioBuffer<float> in, out;
    int numInputs;
};
} // namespace

TEST (AudioRecorder, RecordsTheFirstInputAsOneChannelSixteenBitWav)
{
    Folder folder;
    CountingReceiver receiver;
    AudioRecorder recorder (&receiver);
    FakeDevice device (44100.0, 2);
    recorder.audioDeviceAboutToStart (&device);

    const auto file = folder.file ("Snd.wav");
    ASSERT_EQ (recorder.startRecording (file), AudioRecorder::StartResult::recording);
    EXPECT_TRUE (recorder.isWriting());
    EXPECT_EQ (receiver.numChannels, 1);
    EXPECT_EQ (receiver.sampleRate, 44100.0);

    const int n = 441, blocks = 50;
    for (int b = 0; b < blocks; ++b)
    {
        Block block (2, n, b * n);
        block.send (recorder);
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (block.out.getMagnitude (c, 0, n), 0.0f) << "the recorder adds nothing to the outputs";
    }
    recorder.stop();
    EXPECT_FALSE (recorder.isWriting());
    EXPECT_EQ (recorder.getNumSamplesRecorded(), n * blocks);
    EXPECT_EQ (recorder.getNumBlocksDropped(), 0);
    EXPECT_EQ (receiver.samples.load(), n * blocks);

    // Blocks after the stop go nowhere.
    Block (2, n, 0).send (recorder);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->getFormatName(), "WAV file");
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_TRUE (reader->metadataValues.getAllKeys().isEmpty());
    ASSERT_EQ (reader->lengthInSamples, n * blocks);

    const auto samples = readWav (file);
    for (int i = 0; i < n * blocks; i += 97)
        EXPECT_NEAR (samples.getSample (0, i), 0.1f * (float) std::sin (0.01 * i), 1.0e-4) << "sample " << i;
}

TEST (AudioRecorder, WritesNothingWithoutADeviceOrAnInput)
{
    Folder folder;
    const auto file = folder.file ("Snd.wav");
    {
        AudioRecorder recorder;
        EXPECT_EQ (recorder.startRecording (file), AudioRecorder::StartResult::noDevice);

        FakeDevice device (48000.0, 2);
        recorder.audioDeviceAboutToStart (&device);
        recorder.audioDeviceStopped();
        EXPECT_EQ (recorder.startRecording (file), AudioRecorder::StartResult::noDevice);
    }
    {
        AudioRecorder recorder;
        FakeDevice device (48000.0, 0);
        recorder.audioDeviceAboutToStart (&device);
        EXPECT_EQ (recorder.startRecording (file), AudioRecorder::StartResult::noInput);
        EXPECT_FALSE (recorder.isWriting());

        // A device that delivers no input array at all.
        Block block (0, 256, 0);
        block.send (recorder);
        EXPECT_EQ (block.out.getMagnitude (0, 256), 0.0f);
        EXPECT_EQ (recorder.getNumSamplesRecorded(), 0);
    }
    EXPECT_FALSE (file.exists());

    const auto missingFolder = folder.file ("missing").getChildFile ("Snd.wav");
    AudioRecorder recorder;
    FakeDevice device (48000.0, 1);
    recorder.audioDeviceAboutToStart (&device);
    EXPECT_EQ (recorder.startRecording (missingFolder), AudioRecorder::StartResult::cannotCreateFile);
}

TEST (AudioRecorder, RecordingsAreNamedSndThenNumberedFromTwo)
{
    Folder folder;
    const char* expected[] = { "Snd.wav", "Snd(2).wav", "Snd(3).wav" };
    for (auto* name : expected)
    {
        const auto next = AudioRecorder::getNextRecordingFile (folder.dir.getFile());
        EXPECT_EQ (next.getFileName(), juce::String (name));
        next.replaceWithText ("x");
    }
    folder.file ("Snd(2).wav").deleteFile();
    EXPECT_EQ (AudioRecorder::getNextRecordingFile (folder.dir.getFile()).getFileName(), "Snd(2).wav");
}

// The device keeps calling while recordings start and stop: each file holds
// exactly the samples counted for it.
TEST (AudioRecorder, StartAndStopWhileTheDeviceCalls)
{
    Folder folder;
    AudioRecorder recorder;
    FakeDevice device (48000.0, 1);
    recorder.audioDeviceAboutToStart (&device);

    std::atomic<bool> running { true };
    std::thread audio ([&]
    {
        Block block (1, 256, 0);
        while (running)
        {
            block.send (recorder);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (int i = 0; i < 20; ++i)
    {
        const auto file = folder.file ("Snd.wav");
        ASSERT_EQ (recorder.startRecording (file), AudioRecorder::StartResult::recording);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
        recorder.stop();
        const auto counted = recorder.getNumSamplesRecorded();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, counted) << "round " << i;
        EXPECT_EQ (counted % 256, 0);
    }
    running = false;
    audio.join();
}

// The waveform grows from the left over 30 s until the recording is longer.
TEST (RecordingThumbnail, ShowsThirtySecondsUntilTheRecordingIsLonger)
{
    struct Case { double seconds; bool full; double shown; };
    const Case cases[] = { { 10.0, false, 30.0 }, { 40.0, false, 40.0 }, { 10.0, true, 10.0 } };
    for (auto& c : cases)
    {
        RecordingThumbnail display;
        display.getAudioThumbnail().reset (1, 48000.0, (juce::int64) (c.seconds * 48000.0));
        display.setDisplayFullThumbnail (c.full);
        EXPECT_DOUBLE_EQ (display.getShownSeconds(), c.shown) << c.seconds << (c.full ? " full" : "");
    }
}
