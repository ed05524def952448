#include "base/CheckedSoundReader.h"
#include "base/SharedAudioFormatManager.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// Sound files as the common encoders write them, at many settings, read whole
// as the analysis reads a sound: each reads with no problem to the count of
// samples an independent decoder gets from it, and its samples are that
// decoder's. The files are made as the test runs (scripts/install-deps.sh
// installs the tools; a missing one fails the test) from a tone with some
// noise that sox synthesises, so that no encoder makes it small. Where a
// file's data ends decides whether a reader meets some faults, so the lengths
// vary from file to file, and go in small steps for a few settings. Every file
// that fails is named with its settings; the count of files swept is printed.
namespace
{
using Problem = CheckedSoundReader::Problem;

const char* nameOf (Problem problem)
{
    switch (problem)
    {
        case Problem::none: return "none";
        case Problem::shorterThanItsHeader: return "shorterThanItsHeader";
        case Problem::undecodable: return "undecodable";
        case Problem::tooLong: return "tooLong";
        case Problem::stopped: return "stopped";
        case Problem::unreadableSampleSize: return "unreadableSampleSize";
        case Problem::readError: return "readError";
    }
    return "?";
}

bool isInstalled (const juce::String& program)
{
    for (auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
    {
        const auto file = juce::File::isAbsolutePath (folder) ? juce::File (folder).getChildFile (program) : juce::File();
        if (file.existsAsFile() && access (file.getFullPathName().toRawUTF8(), X_OK) == 0)
            return true;
    }
    return false;
}

// Runs the program (looked for on PATH) with its arguments, its input from
// /dev/null and its output to the log; what went wrong, empty when it exited 0.
juce::String run (const juce::StringArray& command, const juce::File& log)
{
    std::vector<std::string> arguments;
    for (auto& argument : command)
        arguments.push_back (argument.toStdString());
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    pid_t pid = 0;
    const int error = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);

    const auto line = command.joinIntoString (" ");
    if (error != 0)
        return line + ": could not start: " + juce::String (std::strerror (error));
    int status = 0;
    while (waitpid (pid, &status, 0) < 0)
        if (errno != EINTR)
            return line + ": could not wait for it: " + juce::String (std::strerror (errno));
    if (WIFEXITED (status) && WEXITSTATUS (status) == 0)
        return {};
    return line + (WIFEXITED (status) ? ": exit code " + juce::String (WEXITSTATUS (status))
                                      : ": ended by signal " + juce::String (WTERMSIG (status)))
           + "\n" + log.loadFileAsString().getLastCharacters (2000);
}

// The raw samples a reference decoder writes, interleaved, little-endian.
enum class Raw
{
    int16,
    int24,
    int32,
    float32
};

// The samples of a raw file as floats, as the program's readers give them: an
// integer of n bits over 2^(n-1).
std::vector<float> samplesOf (const juce::File& file, Raw raw)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    const size_t size = raw == Raw::int16 ? 2 : raw == Raw::int24 ? 3 : 4;
    std::vector<float> samples (bytes.getSize() / size);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto* p = data + i * size;
        switch (raw)
        {
            case Raw::int16: samples[i] = (float) (juce::int16) juce::ByteOrder::littleEndianShort (p) / 32768.0f; break;
            case Raw::int24: samples[i] = (float) juce::ByteOrder::littleEndian24Bit (p) / 8388608.0f; break;
            case Raw::int32:
                samples[i] = (float) ((double) (juce::int32) juce::ByteOrder::littleEndianInt (p) / 2147483648.0);
                break;
            case Raw::float32:
            {
                const auto bits = juce::ByteOrder::littleEndianInt (p);
                std::memcpy (&samples[i], &bits, sizeof (float));
                break;
            }
        }
    }
    return samples;
}

// One file of a sweep: how it is made, and how the reference decoder reads it.
struct SweptFile
{
    juce::String settings;  // how it was made, as its messages name it
    juce::String extension; // with its dot
    int rate = 0;           // of the signal
    int channels = 0;
    juce::int64 length = 0;         // of the signal, in samples
    juce::StringArray signalFormat; // sox's options for the signal's file
    // The encoder's command line; none: the signal is the file.
    std::function<juce::StringArray (const juce::File& signal, const juce::File& file)> encode;
    int fileRate = 0; // the file's, where the encoder resamples
    std::function<juce::StringArray (const juce::File& file, const juce::File& raw)> decode;
    Raw raw = Raw::int16;
    double tolerance = 0; // how far a sample read may lie from the decoder's: 0 for a lossless format
};

// The files of one sweep, made in a folder of its own that goes when it ends.
class Sweep
{
public:
    Sweep (const juce::String& formatName, const juce::StringArray& tools) : format (formatName)
    {
        for (auto& tool : tools)
            if (! isInstalled (tool))
                missing.add (tool);
        auto name = juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getChildFile ("EncoderSweep-XXXXXX").getFullPathName().toStdString();
        if (mkdtemp (name.data()) != nullptr)
            folder = juce::File (name);
    }

    ~Sweep()
    {
        if (folder != juce::File())
            folder.deleteRecursively();
        std::cout << "[  SWEPT   ] " << format << ": " << swept << " files, " << failed << " failed" << std::endl;
    }

    // Why the sweep cannot run (a tool it needs is not installed, or its
    // folder could not be made); empty when it can.
    juce::String whyItCannotRun() const
    {
        if (! missing.isEmpty())
            return "not installed (scripts/install-deps.sh installs them): " + missing.joinIntoString (", ");
        if (folder == juce::File())
            return "no temporary folder could be made";
        return {};
    }

    // Makes the file, reads it as the analysis does and with the reference
    // decoder, and adds a failure naming its settings when they differ.
    void check (const SweptFile& f)
    {
        ++swept;
        const auto problem = checkFile (f);
        if (problem.isNotEmpty())
        {
            ++failed;
            ADD_FAILURE() << format << " " << f.settings << ": " << problem;
        }
        for (auto& file : folder.findChildFiles (juce::File::findFiles, false))
            file.deleteFile();
    }

    // Called at the end: fails, with the count, when any file did.
    void expectAllRead() const
    {
        if (failed > 0)
            ADD_FAILURE() << failed << " of the " << swept << " " << format << " files swept failed";
    }

    // The signal's rate, channels and length, as messages name them.
    static juce::String describe (int rate, int channels, juce::int64 length)
    {
        const auto layout = channels == 1   ? juce::String ("mono")
                            : channels == 2 ? juce::String ("stereo")
                                            : juce::String (channels) + " channels";
        return juce::String (rate) + " Hz " + layout + ", " + juce::String ((double) length / rate, 3) + " s ("
               + juce::String (length) + " samples)";
    }

private:
    juce::String checkFile (const SweptFile& f)
    {
        const auto log = folder.getChildFile ("file.log");
        const auto file = folder.getChildFile ("file" + f.extension);
        const auto signal = f.encode ? folder.getChildFile ("file-signal.wav") : file;
        const auto raw = folder.getChildFile ("file.raw");

        // A tone of 440 Hz (660 Hz in the second channel) and noise 20 dB below it.
        const auto synth = [&] (const juce::String& generators)
        {
            return "|sox -R -D -r " + juce::String (f.rate) + " -c " + juce::String (f.channels) + " -n -p synth "
                   + juce::String (f.length) + "s " + generators;
        };
        juce::StringArray make { "sox", "-R", "-D", "-m", "-v", "0.5", synth ("sine 440 sine 660"), "-v", "0.05",
                                 synth ("whitenoise") };
        make.addArray (f.signalFormat);
        make.add (signal.getFullPathName());
        if (auto error = run (make, log); error.isNotEmpty())
            return error;
        if (f.encode)
            if (auto error = run (f.encode (signal, file), log); error.isNotEmpty())
                return error;
        if (auto error = run (f.decode (file, raw), log); error.isNotEmpty())
            return error;

        const auto reference = samplesOf (raw, f.raw);
        const auto expectedLength = (juce::int64) reference.size() / f.channels;
        const auto decoder = f.decode (file, raw)[0];

        std::unique_ptr<juce::AudioFormatReader> reader (SharedAudioFormatManager::createReaderForRegularFile (*formats, file));
        if (reader == nullptr)
            return "no reader; " + decoder + " decodes " + juce::String (expectedLength) + " samples";

        const auto rate = f.fileRate != 0 ? f.fileRate : f.rate;
        if (reader->sampleRate != rate || (int) reader->numChannels != f.channels)
            return "read as " + juce::String (reader->sampleRate) + " Hz, " + juce::String (reader->numChannels)
                   + " channels; made at " + juce::String (rate) + " Hz";

        juce::AudioBuffer<float> buffer;
        const auto contents = CheckedSoundReader::readWhole (*reader, buffer);
        if (contents.problem != Problem::none || contents.length != expectedLength)
            return "read " + juce::String (contents.length) + " samples, problem " + nameOf (contents.problem) + "; "
                   + decoder + " decodes " + juce::String (expectedLength);

        return compare (buffer, reference, f.channels, f.tolerance);
    }

    // How the samples read differ from the reference decoder's: how many lie
    // further than the tolerance, and the largest difference.
    static juce::String compare (const juce::AudioBuffer<float>& buffer, const std::vector<float>& reference, int channels,
                                 double tolerance)
    {
        const auto length = (int) reference.size() / channels;
        int beyond = 0, largestChannel = 0, largestAt = 0;
        double largest = 0;
        for (int c = 0; c < channels; ++c)
        {
            const auto* read = buffer.getReadPointer (c);
            for (int i = 0; i < length; ++i)
            {
                const auto difference = std::abs ((double) read[i] - (double) reference[(size_t) (i * channels + c)]);
                if (difference > tolerance)
                    ++beyond;
                if (difference > largest)
                {
                    largest = difference;
                    largestChannel = c;
                    largestAt = i;
                }
            }
        }
        if (beyond == 0)
            return {};
        return juce::String (beyond) + " samples differ from the reference decoder's"
               + (tolerance > 0 ? " by more than " + juce::String (tolerance, 7) : juce::String())
               + ", by up to " + juce::String (largest, 7) + " (channel " + juce::String (largestChannel) + ", sample "
               + juce::String (largestAt) + ")";
    }

    juce::String format;
    juce::StringArray missing;
    juce::File folder;
    juce::SharedResourcePointer<SharedAudioFormatManager> formats;
    int swept = 0, failed = 0;
};
} // namespace

namespace
{
juce::int64 samplesIn (double seconds, int rate)
{
    return (juce::int64) std::llround (seconds * rate);
}

// Lengths from 1 s to 12 s in steps of a quarter of a second.
std::vector<double> lengthSteps()
{
    std::vector<double> seconds;
    for (int quarter = 4; quarter <= 48; ++quarter)
        seconds.push_back (quarter / 4.0);
    return seconds;
}

// Short lengths that differ from file to file: 1 s to 2.875 s in steps of an eighth.
double shortLength (int index)
{
    return 1.0 + 0.125 * (index % 16);
}

// mpg123 and the program's decoder compute in floating point in their own
// ways: they were measured to differ by up to 2.2e-6 (libmad agrees with
// mpg123 as closely). A sample may differ by a step of 16 bits, 14 times that.
constexpr double mp3Tolerance = 1.0 / 32768;

const juce::StringArray mp3Tools { "sox", "lame", "mpg123" };

// An MP3 file from lame with the options, at the signal's rate or, where
// given, resampled by lame to another.
SweptFile mp3 (int rate, int channels, double seconds, const juce::StringArray& options, int fileRate = 0)
{
    SweptFile f;
    f.rate = rate;
    f.channels = channels;
    f.length = samplesIn (seconds, rate);
    f.fileRate = fileRate != 0 ? fileRate : rate;
    auto lame = options;
    lame.addArray ({ "--resample", juce::String (f.fileRate / 1000.0) });
    f.settings = "lame " + lame.joinIntoString (" ") + " of " + Sweep::describe (rate, channels, f.length);
    f.extension = ".mp3";
    f.signalFormat = { "-b", "16" };
    f.encode = [lame] (const juce::File& signal, const juce::File& file)
    {
        juce::StringArray command { "lame", "--quiet" };
        command.addArray (lame);
        command.addArray ({ signal.getFullPathName(), file.getFullPathName() });
        return command;
    };
    // Neither mpg123 with --no-gapless nor the program trims the encoder's delay and padding.
    f.decode = [] (const juce::File& file, const juce::File& raw) -> juce::StringArray
    { return { "mpg123", "--no-gapless", "-q", "-e", "f32", "-O", raw.getFullPathName(), file.getFullPathName() }; };
    f.raw = Raw::float32;
    f.tolerance = mp3Tolerance;
    return f;
}

// Every bit rate lame writes at each of the version's rates, mono and stereo.
void sweepConstantBitRates (Sweep& sweep, std::initializer_list<int> rates, std::initializer_list<int> bitRates)
{
    int index = 0;
    for (const int rate : rates)
        for (const int channels : { 1, 2 })
            for (const int kbps : bitRates)
                sweep.check (mp3 (rate, channels, shortLength (index++), { "-b", juce::String (kbps) }));
}
} // namespace

TEST (EncoderSweepTest, Mpeg1Mp3FilesOfEveryBitRateReadWhole)
{
    Sweep sweep ("MP3 (MPEG-1, constant bit rate)", mp3Tools);
    ASSERT_EQ (sweep.whyItCannotRun(), "");
    sweepConstantBitRates (sweep, { 32000, 44100, 48000 }, { 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 });
    sweep.expectAllRead();
}

TEST (EncoderSweepTest, Mpeg2Mp3FilesOfEveryBitRateReadWhole)
{
    Sweep sweep ("MP3 (MPEG-2, constant bit rate)", mp3Tools);
    ASSERT_EQ (sweep.whyItCannotRun(), "");
    sweepConstantBitRates (sweep, { 16000, 22050, 24000 }, { 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 });
    sweep.expectAllRead();
}

TEST (EncoderSweepTest, Mpeg25Mp3FilesOfEveryBitRateReadWhole)
{
    Sweep sweep ("MP3 (MPEG-2.5, constant bit rate)", mp3Tools);
    ASSERT_EQ (sweep.whyItCannotRun(), "");
    sweepConstantBitRates (sweep, { 8000, 11025, 12000 }, { 8, 16, 24, 32, 40, 48, 56, 64 });
    sweep.expectAllRead();
}

// Variable bit rates at every quality, at a few rates: one of them resampled
// by lame (from 44.1 kHz to 22.05 kHz, as it does of its own at low qualities).
TEST (EncoderSweepTest, VariableBitRateMp3FilesOfEveryQualityReadWhole)
{
    Sweep sweep ("MP3 (variable bit rate)", mp3Tools);
    ASSERT_EQ (sweep.whyItCannotRun(), "");
    struct Setting
    {
        int rate, channels, fileRate;
    };
    int index = 0;
    for (const auto& s : { Setting { 44100, 2, 0 }, Setting { 48000, 1, 0 }, Setting { 44100, 2, 22050 },
                           Setting { 22050, 1, 0 }, Setting { 11025, 2, 0 } })
        for (int quality = 0; quality <= 9; ++quality)
            sweep.check (mp3 (s.rate, s.channels, shortLength (index++), { "-V", juce::String (quality) }, s.fileRate));
    sweep.expectAllRead();
}

// Where an MP3 file's data ends, at a few settings: lengths in small steps.
TEST (EncoderSweepTest, Mp3FilesOfEveryLengthReadWhole)
{
    Sweep sweep ("MP3 (lengths from 1 s to 12 s)", mp3Tools);
    ASSERT_EQ (sweep.whyItCannotRun(), "");
    for (const double seconds : lengthSteps())
    {
        sweep.check (mp3 (44100, 2, seconds, { "-b", "128" }));
        sweep.check (mp3 (22050, 1, seconds, { "-b", "64" }));
        sweep.check (mp3 (11025, 1, seconds, { "-b", "56" }));
    }
    sweep.expectAllRead();
}

// The same where the length is not counted in a tag: without one (-t), and at
// a variable bit rate.
TEST (EncoderSweepTest, Mp3FilesOfEveryLengthWithoutATagOrAtAVariableBitRateReadWhole)
{
    Sweep sweep ("MP3 (lengths from 1 s to 12 s, without a tag or at a variable bit rate)", mp3Tools);
    ASSERT_EQ (sweep.whyItCannotRun(), "");
    for (const double seconds : lengthSteps())
    {
        sweep.check (mp3 (44100, 2, seconds, { "-b", "128", "-t" }));
        sweep.check (mp3 (44100, 1, seconds, { "-V", "2" }));
        sweep.check (mp3 (22050, 2, seconds, { "-V", "6" }));
    }
    sweep.expectAllRead();
}

// Longer files, of 6 s and 17 s, at low rates and bit rates: their sounds go
// on past the reader's first buffer, several times over.
TEST (EncoderSweepTest, LongerMp3FilesReadWhole)
{
    Sweep sweep ("MP3 (longer files)", mp3Tools);
    ASSERT_EQ (sweep.whyItCannotRun(), "");
    sweep.check (mp3 (44100, 1, 6.0, { "-b", "64" }));
    for (const int channels : { 1, 2 })
        for (const char* kbps : { "56", "64" })
            sweep.check (mp3 (22050, channels, 6.0, { "-b", kbps }));
    sweep.check (mp3 (11025, 1, 6.0, { "-b", "56" }));
    sweep.check (mp3 (11025, 1, 2.1, { "-V", "6" }));
    for (const char* quality : { "4", "9" })
        sweep.check (mp3 (44100, 2, 17.0, { "-V", quality }, 22050));
    sweep.expectAllRead();
}

namespace
{
const juce::StringArray flacTools { "sox", "flac" };

// A FLAC file from flac at the compression level, of samples of the bits.
SweptFile flac (int rate, int channels, int bits, double seconds, int level)
{
    SweptFile f;
    f.rate = rate;
    f.channels = channels;
    f.length = samplesIn (seconds, rate);
    const auto option = "-" + juce::String (level);
    f.settings = "flac " + option + " of " + juce::String (bits) + "-bit " + Sweep::describe (rate, channels, f.length);
    f.extension = ".flac";
    f.signalFormat = { "-b", juce::String (bits) };
    f.encode = [option] (const juce::File& signal, const juce::File& file) -> juce::StringArray
    { return { "flac", "-s", option, "-o", file.getFullPathName(), signal.getFullPathName() }; };
    f.decode = [] (const juce::File& file, const juce::File& raw) -> juce::StringArray
    {
        return { "flac", "-s", "-d", "--force-raw-format", "--endian=little", "--sign=signed", "-o",
                 raw.getFullPathName(), file.getFullPathName() };
    };
    f.raw = bits == 16 ? Raw::int16 : Raw::int24;
    return f;
}
} // namespace

// Every compression level (levels 0 to 2 write blocks of 1152 samples, the
// others of 4096), rates from 8 kHz to 192 kHz, one to six channels, 16 and 24 bits.
TEST (EncoderSweepTest, FlacFilesOfEverySettingReadWhole)
{
    Sweep sweep ("FLAC", flacTools);
    ASSERT_EQ (sweep.whyItCannotRun(), "");
    int index = 0;
    for (const int bits : { 16, 24 })
    {
        for (int level = 0; level <= 8; ++level)
            sweep.check (flac (44100, 2, bits, shortLength (index++), level));
        for (const int rate : { 8000, 11025, 16000, 22050, 32000, 48000, 88200, 96000, 192000 })
            for (const int channels : { 1, 2 })
                sweep.check (flac (rate, channels, bits, shortLength (index++), 5));
        sweep.check (flac (48000, 6, bits, shortLength (index++), 5));
    }
    sweep.expectAllRead();
}

TEST (EncoderSweepTest, FlacFilesOfEveryLengthReadWhole)
{
    Sweep sweep ("FLAC (lengths from 1 s to 12 s)", flacTools);
    ASSERT_EQ (sweep.whyItCannotRun(), "");
    for (const double seconds : lengthSteps())
    {
        sweep.check (flac (44100, 2, 16, seconds, 5));
        sweep.check (flac (22050, 1, 24, seconds, 0));
    }
    sweep.expectAllRead();
}

namespace
{
// oggdec decodes with the library the program uses, but rounds to 16 bits:
// the two differ by half a step of 16 bits at most. A sample may differ by a step.
constexpr double oggTolerance = 1.0 / 32768;

const juce::StringArray oggTools { "sox", "oggenc", "oggdec" };

// An Ogg Vorbis file from oggenc at the quality.
SweptFile ogg (int rate, int channels, double seconds, const juce::String& quality)
{
    SweptFile f;
    f.rate = rate;
    f.channels = channels;
    f.length = samplesIn (seconds, rate);
    f.settings = "oggenc -q " + quality + " of " + Sweep::describe (rate, channels, f.length);
    f.extension = ".ogg";
    f.signalFormat = { "-b", "16" };
    f.encode = [quality] (const juce::File& signal, const juce::File& file) -> juce::StringArray
    { return { "oggenc", "-Q", "-q", quality, "-o", file.getFullPathName(), signal.getFullPathName() }; };
    f.decode = [] (const juce::File& file, const juce::File& raw) -> juce::StringArray
    { return { "oggdec", "-Q", "-R", "-b", "16", "-e", "0", "-s", "1", "-o", raw.getFullPathName(), file.getFullPathName() }; };
    f.raw = Raw::int16;
    f.tolerance = oggTolerance;
    return f;
}
} // namespace

// Every quality from -1 to 10, and rates from 8 kHz to 96 kHz, mono and stereo.
TEST (EncoderSweepTest, OggVorbisFilesOfEverySettingReadWhole)
{
    Sweep sweep ("Ogg Vorbis", oggTools);
    ASSERT_EQ (sweep.whyItCannotRun(), "");
    int index = 0;
    for (const int channels : { 1, 2 })
    {
        for (int quality = -1; quality <= 10; ++quality)
            sweep.check (ogg (44100, channels, shortLength (index++), juce::String (quality)));
        for (const int rate : { 8000, 11025, 16000, 22050, 32000, 48000, 96000 })
            sweep.check (ogg (rate, channels, shortLength (index++), "3"));
    }
    sweep.expectAllRead();
}

TEST (EncoderSweepTest, OggVorbisFilesOfEveryLengthReadWhole)
{
    Sweep sweep ("Ogg Vorbis (lengths from 1 s to 12 s)", oggTools);
    ASSERT_EQ (sweep.whyItCannotRun(), "");
    for (const double seconds : lengthSteps())
    {
        sweep.check (ogg (44100, 2, seconds, "3"));
        sweep.check (ogg (11025, 1, seconds, "0"));
    }
    sweep.expectAllRead();
}

namespace
{
// A WAV or AIFF file that sox writes of the signal, of the sample encoding its
// options give; sox reads it back.
SweptFile pcm (const juce::String& extension, const juce::StringArray& options, int rate, int channels, juce::int64 length)
{
    SweptFile f;
    f.rate = rate;
    f.channels = channels;
    f.length = length;
    f.settings = "sox " + options.joinIntoString (" ") + " " + extension + " of " + Sweep::describe (rate, channels, length);
    f.extension = extension;
    f.signalFormat = options;
    const bool isFloat = options.contains ("floating-point");
    f.decode = [isFloat] (const juce::File& file, const juce::File& raw) -> juce::StringArray
    {
        return { "sox", file.getFullPathName(), "-t", "raw", "-e", isFloat ? "floating-point" : "signed", "-b", "32",
                 "-L", raw.getFullPathName() };
    };
    f.raw = isFloat ? Raw::float32 : Raw::int32;
    return f;
}
} // namespace

// Every sample size sox writes in WAV (8-bit unsigned, 16, 24 and 32-bit, and
// 32-bit floating point), AIFF and AIFF-C (big-endian, and floating point),
// mono, stereo and six channels (WAV's extensible format), at lengths that end
// mid-way through a block of the reader's.
TEST (EncoderSweepTest, WavAndAiffFilesOfEverySampleSizeReadWhole)
{
    Sweep sweep ("WAV and AIFF", { "sox" });
    ASSERT_EQ (sweep.whyItCannotRun(), "");
    struct Encoding
    {
        const char* extension;
        juce::StringArray options;
    };
    const Encoding encodings[] = {
        { ".wav", { "-e", "unsigned-integer", "-b", "8" } },
        { ".wav", { "-b", "16" } },
        { ".wav", { "-b", "24" } },
        { ".wav", { "-b", "32" } },
        { ".wav", { "-e", "floating-point", "-b", "32" } },
        { ".aiff", { "-b", "8" } },
        { ".aiff", { "-b", "16" } },
        { ".aiff", { "-b", "24" } },
        { ".aiff", { "-b", "32" } },
        { ".aif", { "-t", "aifc", "-b", "16" } },
        { ".aif", { "-t", "aifc", "-b", "24" } },
        { ".aif", { "-t", "aifc", "-b", "32" } },
        { ".aif", { "-t", "aifc", "-e", "floating-point", "-b", "32" } },
    };
    for (const auto& e : encodings)
    {
        for (const int channels : { 1, 2 })
        {
            sweep.check (pcm (e.extension, e.options, 8000, channels, 8001));
            sweep.check (pcm (e.extension, e.options, 44100, channels, 101433));
        }
        sweep.check (pcm (e.extension, e.options, 48000, 6, 4097));
    }
    sweep.expectAllRead();
}
