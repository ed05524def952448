#include "base/CheckedSoundReader.h"
#include "base/RegularFileInputStream.h"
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

// Sound files as the common encoders write them, at many settings, and as
// users have them (tagged, joined with cat, cut without re-encoding, written
// to a pipe, left by a recorder that stopped), each read as the program reads
// a sound and compared with what an independent decoder gets from it. Each is
// read both ways the program makes a reader: by its content, as the analysis
// and the side bar's preview read a library sound, and by its extension, as
// the recorder's trimmer does. Each reader reads the sound whole, as the
// analysis does: it must read the decoder's count of samples, with no problem
// (or the one expected), and the decoder's samples; then a second reader reads
// blocks after seeks back and forth, as the preview does, each compared with
// the decoder's samples at that place.
// The files are made as the test runs (scripts/install-deps.sh installs the
// tools; a missing one fails the test) from a tone with some noise that sox
// synthesises, so that no encoder makes it small. Where a file's data ends
// decides whether a reader meets some faults, so the lengths vary from file to
// file, and go in small steps for a few settings. Every file that fails is
// named with its settings and what differed; the count of files swept is
// printed.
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
        case Problem::changesFormat: return "changesFormat";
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
// /dev/null and what it prints to the log; its standard output goes there
// too, or through a pipe into the file output when one is given, as with
// `program | cat > output`: the program cannot seek in what it writes. What
// went wrong, empty when it exited 0.
juce::String run (const juce::StringArray& command, const juce::File& log, const juce::File& output = {})
{
    std::vector<std::string> arguments;
    for (auto& argument : command)
        arguments.push_back (argument.toStdString());
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);
    const auto line = command.joinIntoString (" ") + (output != juce::File() ? " | cat > " + output.getFileName() : "");

    int pipe[2] = { -1, -1 };
    if (output != juce::File() && pipe2 (pipe, O_CLOEXEC) != 0)
        return line + ": no pipe: " + juce::String (std::strerror (errno));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (pipe[1] >= 0)
        posix_spawn_file_actions_adddup2 (&actions, pipe[1], 1);
    else
        posix_spawn_file_actions_adddup2 (&actions, 2, 1);
    pid_t pid = 0;
    const int error = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);

    juce::String copied;
    if (pipe[1] >= 0)
    {
        close (pipe[1]);
        if (error == 0)
        {
            output.deleteFile();
            juce::FileOutputStream out (output);
            if (! out.openedOk())
                copied = "could not write " + output.getFullPathName();
            char bytes[65536];
            for (;;)
            {
                const auto count = read (pipe[0], bytes, sizeof (bytes));
                if (count < 0 && errno == EINTR)
                    continue;
                if (count <= 0)
                    break;
                if (copied.isEmpty() && ! out.write (bytes, (size_t) count))
                    copied = "could not write " + output.getFullPathName();
            }
        }
        close (pipe[0]);
    }

    if (error != 0)
        return line + ": could not start: " + juce::String (std::strerror (error));
    int status = 0;
    while (waitpid (pid, &status, 0) < 0)
        if (errno != EINTR)
            return line + ": could not wait for it: " + juce::String (std::strerror (errno));
    if (WIFEXITED (status) && WEXITSTATUS (status) == 0)
        return copied.isEmpty() ? juce::String() : line + ": " + copied;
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

// Two lists of arguments, one after the other.
juce::StringArray operator+ (juce::StringArray a, const juce::StringArray& b)
{
    a.addArray (b);
    return a;
}

// A decoder the samples read are compared with: its command from a file to
// raw samples, and how far a sample read may lie from its (0 for a lossless
// format).
struct Reference
{
    juce::String name; // as messages name it
    std::function<juce::StringArray (const juce::File& file, const juce::File& raw)> command;
    Raw raw = Raw::int16;
    double tolerance = 0;
};

// Where a file is made: the sweep's folder, in which each step writes its
// files, and the first step that failed (every later step is then skipped).
class Workshop
{
public:
    explicit Workshop (const juce::File& folderToUse) : folder (folderToUse) {}

    juce::File path (const juce::String& name) const { return folder.getChildFile (name); }

    // A tone of 440 Hz (660 Hz in the second channel) and noise 20 dB below
    // it, of the length in samples, written by sox with its format's options
    // (its sample size, encoding and file type) into the file.
    void signal (const juce::File& into, int rate, int channels, juce::int64 length, const juce::StringArray& format)
    {
        const auto synth = [&] (const juce::String& generators)
        {
            return "|sox -R -D -r " + juce::String (rate) + " -c " + juce::String (channels) + " -n -p synth "
                   + juce::String (length) + "s " + generators;
        };
        juce::StringArray make { "sox", "-R", "-D", "-m", "-v", "0.5", synth ("sine 440 sine 660"), "-v", "0.05",
                                 synth ("whitenoise") };
        make.addArray (format);
        make.add (into.getFullPathName());
        this->run (make);
    }

    // Runs the command; with an output, its standard output goes there through a pipe.
    void run (const juce::StringArray& command, const juce::File& output = {})
    {
        if (error.isEmpty())
            error = ::run (command, path ("tool.log"), output);
    }

    // Writes the parts one after the other into the file, as cat does.
    void join (const juce::Array<juce::File>& parts, const juce::File& into)
    {
        if (error.isNotEmpty())
            return;
        into.deleteFile();
        juce::FileOutputStream out (into);
        for (auto& part : parts)
        {
            auto in = part.createInputStream();
            if (! out.openedOk() || in == nullptr || out.writeFromInputStream (*in, -1) != part.getSize())
            {
                error = "could not join " + part.getFileName() + " into " + into.getFileName();
                return;
            }
        }
    }

    // Changes the file's bytes with the edit, which says what went wrong.
    void edit (const juce::File& file, const std::function<juce::String (juce::MemoryBlock&)>& change)
    {
        if (error.isNotEmpty())
            return;
        juce::MemoryBlock bytes;
        if (! file.loadFileAsData (bytes))
            error = "could not read " + file.getFileName();
        else
            error = change (bytes);
        if (error.isEmpty() && ! file.replaceWithData (bytes.getData(), bytes.getSize()))
            error = "could not write " + file.getFileName();
    }

    // What the reference decoder decodes: the file swept unless a step set another.
    juce::File reference;
    juce::String error;

private:
    juce::File folder;
};

// One file of a sweep: how it is made, and what reading it must give.
struct SweptFile
{
    juce::String settings;  // how it was made, as its messages name it
    juce::String extension; // with its dot
    int rate = 0;           // of the sound read (of a file that changes format, of its first part)
    int channels = 0;
    // Writes the file (and, where the reference decodes another, sets it).
    std::function<void (Workshop&, const juce::File& file)> make;
    Reference reference;
    Problem expected = Problem::none;
    int frameLength = 0; // samples in each of its frames or blocks, where all but the last are alike
};

// A signal of the rate, channels, length and sox's format options, encoded by
// the command that the encoder gives from the signal's file to the file; with
// no encoder, the signal is the file.
using Encoder = std::function<juce::StringArray (const juce::File& signal, const juce::File& file)>;
std::function<void (Workshop&, const juce::File&)> encoded (int rate, int channels, juce::int64 length,
                                                           const juce::StringArray& signalFormat, const Encoder& encoder)
{
    return [=] (Workshop& w, const juce::File& file)
    {
        if (! encoder)
            return w.signal (file, rate, channels, length, signalFormat);
        const auto signal = file.getSiblingFile (file.getFileNameWithoutExtension() + "-signal.wav");
        w.signal (signal, rate, channels, length, signalFormat);
        w.run (encoder (signal, file));
    };
}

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

    // Makes the file, reads it as the program does and with the reference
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
    // The reference's samples, interleaved, and their count per channel.
    struct Expected
    {
        std::vector<float> samples;
        juce::int64 length = 0;
    };

    static constexpr float canary = 7.0f; // in a block before it is read: no sample swept lies beyond ±1
    static constexpr int seekBlock = 2000;

    juce::String checkFile (const SweptFile& f)
    {
        const auto file = folder.getChildFile ("file" + f.extension);
        const auto raw = folder.getChildFile ("reference.raw");
        Workshop w (folder);
        w.reference = file;
        f.make (w, file);
        w.run (f.reference.command (w.reference, raw));
        if (w.error.isNotEmpty())
            return w.error;

        Expected expected;
        expected.samples = samplesOf (raw, f.reference.raw);
        expected.length = (juce::int64) expected.samples.size() / f.channels;

        const auto byContent = readEachWay (f, file, expected, true);
        const auto byExtension = readEachWay (f, file, expected, false);
        if (byContent == byExtension)
            return byContent.isEmpty() ? juce::String() : "read by its content and by its extension alike: " + byContent;
        juce::StringArray ways;
        if (byContent.isNotEmpty())
            ways.add ("read by its content: " + byContent);
        if (byExtension.isNotEmpty())
            ways.add ("read by its extension: " + byExtension);
        return ways.joinIntoString ("; ");
    }

    // A reader as the program makes one: by the file's content, on a stream
    // of the regular file (createSoundReader), or by its extension.
    std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file, bool byContent)
    {
        if (byContent)
            return std::unique_ptr<juce::AudioFormatReader> (formats->createReaderFor (RegularFileInputStream::open (file)));
        return std::unique_ptr<juce::AudioFormatReader> (SharedAudioFormatManager::createReaderForRegularFile (*formats, file));
    }

    // What differs when the file is read whole, then after seeks, by readers
    // made one way; empty when nothing does.
    juce::String readEachWay (const SweptFile& f, const juce::File& file, const Expected& expected, bool byContent)
    {
        const auto decodes = f.reference.name + " decodes " + juce::String (expected.length);
        auto reader = open (file, byContent);
        if (reader == nullptr)
            return "no reader; " + decodes;
        if (reader->sampleRate != f.rate || (int) reader->numChannels != f.channels)
            return "read as " + juce::String (reader->sampleRate) + " Hz, " + juce::String (reader->numChannels)
                   + " channels; made at " + juce::String (f.rate) + " Hz, " + juce::String (f.channels);

        juce::StringArray found;
        juce::AudioBuffer<float> buffer;
        const auto contents = CheckedSoundReader::readWhole (*reader, buffer);
        if (contents.problem != f.expected || contents.length != expected.length)
            found.add ("read " + juce::String (contents.length) + " samples, problem " + nameOf (contents.problem)
                       + (f.expected != Problem::none ? juce::String (" (") + nameOf (f.expected) + " expected)" : "")
                       + "; " + decodes);
        const auto common = (int) juce::jmin (contents.length, expected.length);
        const auto whole = compare (buffer.getArrayOfReadPointers(), f, expected, 0, common);
        if (whole.isNotEmpty())
            found.add ((common < expected.length ? "of the first " + juce::String (common) + ", " : juce::String())
                       + whole);

        // A reader that read nothing of a sound tells no more after seeks.
        if (contents.length == 0 && expected.length > 0)
            return found.joinIntoString ("; ");
        // A reader of its own, as the preview opens one.
        reader = open (file, byContent);
        if (reader == nullptr)
            found.add ("no second reader for seeks");
        else if (const auto seeks = readAfterSeeks (*reader, f, expected); seeks.isNotEmpty())
            found.add (seeks);
        return found.joinIntoString ("; ");
    }

    // Where blocks are read after seeks, on one reader: the start, the
    // boundaries of frames (of the readers' blocks, for formats without
    // frames of one size), the last samples and places at random, in an order
    // that goes backwards and forwards, and reads on once without a seek.
    static std::vector<juce::int64> seekPositions (juce::int64 length, int frameLength, juce::Random random)
    {
        const juce::int64 frame = frameLength > 0 ? frameLength : CheckedSoundReader::blockSize;
        const auto lastFrame = (length - 1) / frame * frame;
        constexpr juce::int64 atRandom = -1;
        const std::vector<juce::int64> positions {
            length / 2, 0, frame + 1, frame + 1 + seekBlock, frame - 1, frame, 2 * frame, length - 1, atRandom, atRandom,
            4095, 4096, lastFrame - 1, lastFrame, 5 * frame + frame / 2, atRandom, length - seekBlock / 2, 3 * frame,
            atRandom, atRandom, 17
        };
        std::vector<juce::int64> inside;
        for (auto position : positions)
        {
            if (position == atRandom)
                position = (juce::int64) (random.nextDouble() * (double) length);
            if (position >= 0 && position < length)
                inside.push_back (position);
        }
        return inside;
    }

    juce::String readAfterSeeks (juce::AudioFormatReader& reader, const SweptFile& f, const Expected& expected)
    {
        const auto positions = seekPositions (expected.length, f.frameLength, juce::Random (f.settings.hashCode64()));
        juce::AudioBuffer<float> block (f.channels, seekBlock);
        int failing = 0;
        juce::String first;
        for (const auto position : positions)
        {
            const auto count = (int) juce::jmin<juce::int64> (seekBlock, expected.length - position);
            for (int c = 0; c < f.channels; ++c)
                juce::FloatVectorOperations::fill (block.getWritePointer (c), canary, count);
            const bool read = reader.read (block.getArrayOfWritePointers(), f.channels, position, count);
            auto difference = compare (block.getArrayOfReadPointers(), f, expected, position, count);
            if (! read)
                difference = "the read failed" + (difference.isNotEmpty() ? ", " + difference : juce::String());
            if (difference.isNotEmpty() && failing++ == 0)
                first = juce::String (count) + " samples from " + juce::String (position) + ": " + difference;
        }
        if (failing == 0)
            return {};
        return "after seeks, " + juce::String (failing) + " of " + juce::String ((int) positions.size())
               + " blocks differ, the first read " + first;
    }

    // How the samples read, of count samples from the start in the sound,
    // differ from the reference decoder's: how many lie further than the
    // tolerance, and the largest difference; how many a read left unwritten.
    static juce::String compare (const float* const* read, const SweptFile& f, const Expected& expected,
                                 juce::int64 start, int count)
    {
        const auto tolerance = f.reference.tolerance;
        int beyond = 0, unwritten = 0, largestChannel = 0;
        juce::int64 largestAt = 0;
        double largest = 0;
        for (int c = 0; c < f.channels; ++c)
        {
            for (int i = 0; i < count; ++i)
            {
                const auto at = start + i;
                const auto sample = read[c][i];
                const auto difference = std::abs ((double) sample - (double) expected.samples[(size_t) (at * f.channels + c)]);
                if (sample == canary)
                    ++unwritten;
                if (difference > tolerance)
                    ++beyond;
                if (difference > largest)
                {
                    largest = difference;
                    largestChannel = c;
                    largestAt = at;
                }
            }
        }
        if (beyond == 0)
            return {};
        const auto figure = [] (double value) { return juce::String::formatted ("%.3g", value); };
        return juce::String (beyond) + " samples differ from " + f.reference.name + "'s"
               + (tolerance > 0 ? " by more than " + figure (tolerance) : juce::String()) + ", by up to "
               + figure (largest) + " (channel " + juce::String (largestChannel) + ", sample "
               + juce::String (largestAt) + ")"
               + (unwritten > 0 ? ", " + juce::String (unwritten) + " of them left unwritten" : juce::String());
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

// Neither mpg123 with --no-gapless nor the program trims an encoder's delay
// and padding; both play every frame, and go on through frames of the same
// format after a file's end (files joined with cat).
const Reference mpg123 { "mpg123",
                         [] (const juce::File& file, const juce::File& raw) -> juce::StringArray {
                             return { "mpg123", "--no-gapless", "-q", "-e", "f32", "-O", raw.getFullPathName(),
                                      file.getFullPathName() };
                         },
                         Raw::float32, mp3Tolerance };

// ffmpeg decoding to raw floats: the reference where the other decoders
// cannot serve.
Reference ffmpegDecoding (double tolerance)
{
    return { "ffmpeg",
             [] (const juce::File& file, const juce::File& raw) -> juce::StringArray {
                 return { "ffmpeg", "-nostdin", "-v", "error", "-i", file.getFullPathName(), "-f", "f32le",
                          raw.getFullPathName() };
             },
             Raw::float32, tolerance };
}

const juce::StringArray mp3Tools { "sox", "lame", "mpg123" };

// An MP3 file from lame with the options, at the signal's rate or, where
// given, resampled by lame to another.
SweptFile mp3 (int rate, int channels, double seconds, const juce::StringArray& options, int fileRate = 0)
{
    SweptFile f;
    f.channels = channels;
    f.rate = fileRate != 0 ? fileRate : rate;
    const auto length = samplesIn (seconds, rate);
    auto lame = options;
    lame.addArray ({ "--resample", juce::String (f.rate / 1000.0) });
    f.settings = "lame " + lame.joinIntoString (" ") + " of " + Sweep::describe (rate, channels, length);
    f.extension = ".mp3";
    f.make = encoded (rate, channels, length, { "-b", "16" },
                      [lame] (const juce::File& signal, const juce::File& file)
                      {
                          juce::StringArray command { "lame", "--quiet" };
                          command.addArray (lame);
                          command.addArray ({ signal.getFullPathName(), file.getFullPathName() });
                          return command;
                      });
    f.reference = mpg123;
    f.frameLength = f.rate >= 32000 ? 1152 : 576;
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

// flac decoding to raw samples of the file's size; through errors where
// asked, for a file whose checksum no longer fits its frames (a cut).
Reference flacDecoder (int bits, bool throughErrors = false)
{
    return { "flac",
             [throughErrors] (const juce::File& file, const juce::File& raw)
             {
                 juce::StringArray command { "flac", "-s", "-d", "--force-raw-format", "--endian=little", "--sign=signed" };
                 if (throughErrors)
                     command.add ("-F");
                 command.addArray ({ "-o", raw.getFullPathName(), file.getFullPathName() });
                 return command;
             },
             bits == 16 ? Raw::int16 : Raw::int24, 0 };
}

// A FLAC file from flac with the options, of samples of the bits.
SweptFile flac (int rate, int channels, int bits, double seconds, const juce::StringArray& options, int frameLength)
{
    SweptFile f;
    f.rate = rate;
    f.channels = channels;
    const auto length = samplesIn (seconds, rate);
    f.settings = "flac " + options.joinIntoString (" ") + " of " + juce::String (bits) + "-bit "
                 + Sweep::describe (rate, channels, length);
    f.extension = ".flac";
    f.make = encoded (rate, channels, length, { "-b", juce::String (bits) },
                      [options] (const juce::File& signal, const juce::File& file)
                      {
                          juce::StringArray command { "flac", "-s" };
                          command.addArray (options);
                          command.addArray ({ "-o", file.getFullPathName(), signal.getFullPathName() });
                          return command;
                      });
    f.reference = flacDecoder (bits);
    f.frameLength = frameLength;
    return f;
}

// A FLAC file from flac at the compression level: levels 0 to 2 write blocks
// of 1152 samples, the others of 4096.
SweptFile flac (int rate, int channels, int bits, double seconds, int level)
{
    return flac (rate, channels, bits, seconds, { "-" + juce::String (level) }, level <= 2 ? 1152 : 4096);
}
} // namespace

// Every compression level, rates from 8 kHz to 192 kHz, one to six channels, 16 and 24 bits.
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

// Every standard block size from 192 to 16384 samples, and two others; the
// subset forbids blocks over 4608 samples at these rates, --lax allows them.
TEST (EncoderSweepTest, FlacFilesOfEveryBlockSizeRead)
{
    Sweep sweep ("FLAC (block sizes)", flacTools);
    ASSERT_EQ (sweep.whyItCannotRun(), "");
    int index = 0;
    for (const int blockSize : { 192, 256, 512, 576, 1024, 1152, 2048, 2304, 4096, 4608, 8192, 16384, 1000, 5000 })
    {
        juce::StringArray options { "-b", juce::String (blockSize) };
        if (blockSize > 4608)
            options.add ("--lax");
        sweep.check (flac (44100, 2, 16, shortLength (index++), options, blockSize));
        sweep.check (flac (48000, 1, 24, shortLength (index++), options, blockSize));
    }
    sweep.expectAllRead();
}

namespace
{
// oggdec decodes with the library the program uses, but rounds to 16 bits:
// the two differ by half a step of 16 bits at most. A sample may differ by a step.
constexpr double oggTolerance = 1.0 / 32768;

const juce::StringArray oggTools { "sox", "oggenc", "oggdec" };

// oggdec's raw samples keep Vorbis's order of channels (L C R ... for three
// and more), not WAV's that the program gives: ffmpeg's own decoder, which
// gives WAV's, is the reference there. It agrees with oggdec within oggdec's
// rounding.
Reference oggDecoder (int channels)
{
    if (channels > 2)
        return ffmpegDecoding (oggTolerance);
    return { "oggdec",
             [] (const juce::File& file, const juce::File& raw) -> juce::StringArray {
                 return { "oggdec", "-Q", "-R", "-b", "16", "-e", "0", "-s", "1", "-o", raw.getFullPathName(),
                          file.getFullPathName() };
             },
             Raw::int16, oggTolerance };
}

// An Ogg Vorbis file from oggenc at the quality.
SweptFile ogg (int rate, int channels, double seconds, const juce::String& quality)
{
    SweptFile f;
    f.rate = rate;
    f.channels = channels;
    const auto length = samplesIn (seconds, rate);
    f.settings = "oggenc -q " + quality + " of " + Sweep::describe (rate, channels, length);
    f.extension = ".ogg";
    f.make = encoded (rate, channels, length, { "-b", "16" },
                      [quality] (const juce::File& signal, const juce::File& file) -> juce::StringArray {
                          return { "oggenc", "-Q", "-q", quality, "-o", file.getFullPathName(), signal.getFullPathName() };
                      });
    f.reference = oggDecoder (channels);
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
// sox decoding to 32-bit raw samples, integers or floats. sox carries every
// sample as a 32-bit integer, and its conversions of floats to those and back
// are not quite each other's inverse: a float sample read (of a file sox did
// not write) was measured to lie up to 2^-25 from sox's. A float may lie a
// step of 24 bits from it.
Reference soxDecoder (bool isFloat)
{
    return { "sox",
             [isFloat] (const juce::File& file, const juce::File& raw) -> juce::StringArray {
                 return { "sox", file.getFullPathName(), "-t", "raw", "-e", isFloat ? "floating-point" : "signed",
                          "-b", "32", "-L", raw.getFullPathName() };
             },
             isFloat ? Raw::float32 : Raw::int32, isFloat ? 1.0 / 8388608 : 0 };
}

// A WAV or AIFF file that sox writes of the signal, of the sample encoding its
// options give; sox reads it back.
SweptFile pcm (const juce::String& extension, const juce::StringArray& options, int rate, int channels, juce::int64 length)
{
    SweptFile f;
    f.rate = rate;
    f.channels = channels;
    f.settings = "sox " + options.joinIntoString (" ") + " " + extension + " of " + Sweep::describe (rate, channels, length);
    f.extension = extension;
    f.make = encoded (rate, channels, length, options, nullptr);
    f.reference = soxDecoder (options.contains ("floating-point"));
    return f;
}
} // namespace

// Every sample size sox writes in WAV (8-bit unsigned, 16, 24 and 32-bit, and
// 32 and 64-bit floating point), AIFF and AIFF-C (big-endian, and floating
// point), mono, stereo and six channels (WAV's extensible format), at lengths
// that end mid-way through a block of the reader's.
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
        { ".wav", { "-e", "floating-point", "-b", "64" } },
        { ".aiff", { "-b", "8" } },
        { ".aiff", { "-b", "16" } },
        { ".aiff", { "-b", "24" } },
        { ".aiff", { "-b", "32" } },
        { ".aif", { "-t", "aifc", "-b", "16" } },
        { ".aif", { "-t", "aifc", "-b", "24" } },
        { ".aif", { "-t", "aifc", "-b", "32" } },
        { ".aif", { "-t", "aifc", "-e", "floating-point", "-b", "32" } },
        { ".aif", { "-t", "aifc", "-e", "floating-point", "-b", "64" } },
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

namespace
{
// A file that ffmpeg writes with the options (its codec and settings) from a
// signal of the bits; where a pipe's format is given, written to a pipe
// (-f format pipe:1), so that it cannot go back to its header.
SweptFile ffmpeg (const juce::String& extension, int rate, int channels, double seconds, int bits,
                  const juce::StringArray& options, const Reference& reference, int frameLength = 0,
                  const juce::String& pipeFormat = {})
{
    SweptFile f;
    f.rate = rate;
    f.channels = channels;
    const auto length = samplesIn (seconds, rate);
    auto arguments = options;
    if (pipeFormat.isNotEmpty())
        arguments.addArray ({ "-f", pipeFormat, "pipe:1" });
    f.settings = "ffmpeg " + arguments.joinIntoString (" ") + " of " + juce::String (bits) + "-bit "
                 + Sweep::describe (rate, channels, length);
    f.extension = extension;
    f.reference = reference;
    f.frameLength = frameLength;
    f.make = [=] (Workshop& w, const juce::File& file)
    {
        const auto signal = file.getSiblingFile (file.getFileNameWithoutExtension() + "-signal.wav");
        w.signal (signal, rate, channels, length, { "-b", juce::String (bits) });
        juce::StringArray command { "ffmpeg", "-nostdin", "-v", "error", "-i", signal.getFullPathName() };
        command.addArray (options);
        if (pipeFormat.isEmpty())
            return w.run (command + juce::StringArray (file.getFullPathName()));
        w.run (command + juce::StringArray { "-f", pipeFormat, "pipe:1" }, file);
    };
    return f;
}

const juce::StringArray ffmpegTools { "sox", "ffmpeg", "mpg123", "flac", "oggdec" };

SweptFile ffmpegMp3 (int rate, int channels, double seconds, const juce::StringArray& options,
                     const juce::String& pipeFormat = {})
{
    return ffmpeg (".mp3", rate, channels, seconds, 16, juce::StringArray { "-c:a", "libmp3lame" } + options, mpg123,
                   rate >= 32000 ? 1152 : 576, pipeFormat);
}

// ffmpeg's FLAC encoder writes blocks of 1152 samples at levels 0 to 2, of
// 4608 above, at 44.1 and 48 kHz.
SweptFile ffmpegFlac (int rate, int channels, int bits, double seconds, int level, const juce::String& pipeFormat = {})
{
    return ffmpeg (".flac", rate, channels, seconds, bits, { "-c:a", "flac", "-compression_level", juce::String (level) },
                   flacDecoder (bits), level <= 2 ? 1152 : 4608, pipeFormat);
}

SweptFile ffmpegOgg (int rate, int channels, double seconds, const juce::String& quality, const juce::String& pipeFormat = {})
{
    return ffmpeg (".ogg", rate, channels, seconds, 16, { "-c:a", "libvorbis", "-q:a", quality }, oggDecoder (channels),
                   0, pipeFormat);
}

// A WAV or AIFF file of ffmpeg's codec (pcm_s16le and the like), from a
// signal of 24 bits (32 for the codecs of 32 and 64 bits).
SweptFile ffmpegPcm (const juce::String& extension, const juce::String& codec, int rate, int channels, double seconds,
                     const juce::String& pipeFormat = {})
{
    const bool isFloat = codec.startsWith ("pcm_f");
    const int bits = codec.contains ("32") || codec.contains ("64") ? 32 : 24;
    return ffmpeg (extension, rate, channels, seconds, bits, { "-c:a", codec }, soxDecoder (isFloat), 0, pipeFormat);
}
} // namespace

// ffmpeg as a second maker of MP3 (through lame's library, at constant and
// variable bit rates; with an ID3v2 tag of its own before the frames).
TEST (EncoderSweepTest, FfmpegMp3FilesRead)
{
    Sweep sweep ("MP3 (ffmpeg)", ffmpegTools);
    ASSERT_EQ (sweep.whyItCannotRun(), "");
    int index = 0;
    for (const auto& [rate, channels] : { std::pair { 44100, 2 }, std::pair { 48000, 1 }, std::pair { 22050, 2 },
                                          std::pair { 11025, 1 } })
    {
        for (const char* kbps : { "32k", "64k", "128k" })
            sweep.check (ffmpegMp3 (rate, channels, shortLength (index++), { "-b:a", kbps }));
        for (const char* quality : { "0", "4", "9" })
            sweep.check (ffmpegMp3 (rate, channels, shortLength (index++), { "-q:a", quality }));
    }
    sweep.check (ffmpegMp3 (44100, 2, 2.3, { "-b:a", "320k" }));
    sweep.expectAllRead();
}

// ffmpeg's own FLAC encoder at every level it has (those above 8 leave the
// subset), 16 and 24 bits, and a few rates and channel counts.
TEST (EncoderSweepTest, FfmpegFlacFilesOfEveryLevelRead)
{
    Sweep sweep ("FLAC (ffmpeg)", ffmpegTools);
    ASSERT_EQ (sweep.whyItCannotRun(), "");
    int index = 0;
    for (const int bits : { 16, 24 })
    {
        for (int level = 0; level <= 12; ++level)
            sweep.check (ffmpegFlac (44100, 2, bits, shortLength (index++), level));
        sweep.check (ffmpegFlac (22050, 1, bits, shortLength (index++), 5));
        sweep.check (ffmpegFlac (48000, 6, bits, shortLength (index++), 5));
        sweep.check (ffmpegFlac (96000, 2, bits, shortLength (index++), 8));
    }
    sweep.expectAllRead();
}

// Ogg Vorbis from ffmpeg (through libvorbis) in one, two and six channels,
// and from oggenc in three to eight channels, which come in WAV's order.
TEST (EncoderSweepTest, OggVorbisFilesByFfmpegAndOfManyChannelsRead)
{
    Sweep sweep ("Ogg Vorbis (ffmpeg, many channels)", ffmpegTools + juce::StringArray ("oggenc"));
    ASSERT_EQ (sweep.whyItCannotRun(), "");
    int index = 0;
    for (const int channels : { 1, 2, 6 })
        for (const char* quality : { "0", "3", "6", "10" })
            sweep.check (ffmpegOgg (channels == 6 ? 48000 : 44100, channels, shortLength (index++), quality));
    sweep.check (ffmpegOgg (22050, 2, 2.2, "3"));
    for (int channels = 3; channels <= 8; ++channels)
        sweep.check (ogg (channels % 2 == 0 ? 48000 : 44100, channels, shortLength (index++), "3"));
    sweep.expectAllRead();
}

// ffmpeg as a second maker of WAV (8-bit unsigned, 16, 24 and 32-bit, 32 and
// 64-bit floats; more than two channels or 16 bits in WAV's extensible
// format) and AIFF (16, 24 and 32-bit; floats in AIFF-C), mono, stereo and six
// channels.
TEST (EncoderSweepTest, FfmpegWavAndAiffFilesRead)
{
    Sweep sweep ("WAV and AIFF (ffmpeg)", ffmpegTools);
    ASSERT_EQ (sweep.whyItCannotRun(), "");
    struct Layout
    {
        int rate, channels;
        double seconds;
    };
    const Layout layouts[] = { { 8000, 1, 1.0001 }, { 44100, 2, 2.3 }, { 48000, 6, 0.7 } };
    for (const auto& layout : layouts)
    {
        for (const char* codec : { "pcm_u8", "pcm_s16le", "pcm_s24le", "pcm_s32le", "pcm_f32le", "pcm_f64le" })
            sweep.check (ffmpegPcm (".wav", codec, layout.rate, layout.channels, layout.seconds));
        for (const char* codec : { "pcm_s16be", "pcm_s24be", "pcm_s32be", "pcm_f32be", "pcm_f64be" })
            sweep.check (ffmpegPcm (".aiff", codec, layout.rate, layout.channels, layout.seconds));
    }
    sweep.expectAllRead();
}

namespace
{
// A WAV or AIFF file that sox writes to a pipe, of the signal, in the sample
// encoding its options give: sox cannot go back to write its sizes.
SweptFile soxToAPipe (const juce::String& extension, const juce::String& type, const juce::StringArray& options,
                      int rate, int channels, double seconds)
{
    SweptFile f;
    f.rate = rate;
    f.channels = channels;
    const auto length = samplesIn (seconds, rate);
    f.settings = "sox " + options.joinIntoString (" ") + " -t " + type + " - of " + Sweep::describe (rate, channels, length);
    f.extension = extension;
    f.reference = soxDecoder (options.contains ("floating-point"));
    f.make = [=] (Workshop& w, const juce::File& file)
    {
        const auto signal = w.path ("signal.wav");
        w.signal (signal, rate, channels, length, { "-b", "24" });
        w.run (juce::StringArray { "sox", signal.getFullPathName() } + options + juce::StringArray { "-t", type, "-" },
               file);
    };
    return f;
}
} // namespace

// Files of every format written to a pipe, which the writer cannot go back
// into: ffmpeg's WAV (sizes of 0xffffffff) and AIFF (no frames counted),
// sox's (sizes of its own), FLAC without a total, MP3 without an Info tag.
TEST (EncoderSweepTest, FilesWrittenToAPipeRead)
{
    Sweep sweep ("files written to a pipe", ffmpegTools);
    ASSERT_EQ (sweep.whyItCannotRun(), "");
    sweep.check (ffmpegMp3 (44100, 2, 2.3, { "-b:a", "128k" }, "mp3"));
    sweep.check (ffmpegMp3 (22050, 1, 1.7, { "-q:a", "4" }, "mp3"));
    sweep.check (ffmpegFlac (44100, 2, 16, 2.3, 5, "flac"));
    sweep.check (ffmpegFlac (48000, 1, 24, 1.7, 0, "flac"));
    sweep.check (ffmpegOgg (44100, 2, 2.3, "3", "ogg"));
    sweep.check (ffmpegOgg (48000, 6, 1.1, "3", "ogg"));
    for (const char* codec : { "pcm_u8", "pcm_s16le", "pcm_s24le", "pcm_f32le", "pcm_f64le" })
        sweep.check (ffmpegPcm (".wav", codec, 44100, 2, 1.3, "wav"));
    sweep.check (ffmpegPcm (".wav", "pcm_s16le", 48000, 6, 0.7, "wav"));
    for (const char* codec : { "pcm_s16be", "pcm_s24be", "pcm_f32be" })
        sweep.check (ffmpegPcm (".aiff", codec, 44100, 2, 1.3, "aiff"));
    sweep.check (soxToAPipe (".wav", "wav", { "-b", "16" }, 44100, 2, 1.3));
    sweep.check (soxToAPipe (".wav", "wav", { "-e", "floating-point", "-b", "32" }, 48000, 1, 1.1));
    for (const char* bits : { "16", "24" })
        sweep.check (soxToAPipe (".aiff", "aiff", { "-b", bits }, 44100, 2, 1.3));
    sweep.check (soxToAPipe (".aif", "aifc", { "-e", "floating-point", "-b", "32" }, 22050, 1, 1.1));
    sweep.expectAllRead();
}

namespace
{
// A cut without re-encoding from 2.5 s of the file to its end.
// ffmpeg keeps a FLAC file's header as it was, its total and checksum those of
// the whole: flac decodes it through the checksum's mismatch, and the file is
// shorter than its header says.
SweptFile streamCopyCut (SweptFile f)
{
    f.settings = "ffmpeg -ss 2.5 -c copy of " + f.settings;
    const auto makeWhole = f.make;
    const auto extension = f.extension;
    f.make = [=] (Workshop& w, const juce::File& file)
    {
        const auto whole = w.path ("whole" + extension);
        makeWhole (w, whole);
        w.run ({ "ffmpeg", "-nostdin", "-v", "error", "-ss", "2.5", "-i", whole.getFullPathName(), "-c", "copy",
                 file.getFullPathName() });
    };
    if (f.extension == ".flac")
    {
        f.reference = flacDecoder (f.reference.raw == Raw::int16 ? 16 : 24, true);
        f.expected = Problem::shorterThanItsHeader;
    }
    return f;
}
} // namespace

// Cuts without re-encoding (ffmpeg -ss 2.5 -c copy) of MP3, Ogg Vorbis and
// FLAC files: an MP3 cut's first frame lacks the data it borrows from the
// frames before, and plays as silence.
TEST (EncoderSweepTest, StreamCopyCutsRead)
{
    Sweep sweep ("stream-copy cuts", ffmpegTools + juce::StringArray { "lame", "oggenc" });
    ASSERT_EQ (sweep.whyItCannotRun(), "");
    sweep.check (streamCopyCut (mp3 (44100, 2, 6.0, { "-b", "128" })));
    sweep.check (streamCopyCut (mp3 (44100, 2, 5.3, { "-b", "128", "-t" })));
    sweep.check (streamCopyCut (mp3 (44100, 1, 5.7, { "-V", "2" })));
    sweep.check (streamCopyCut (mp3 (22050, 1, 6.2, { "-b", "32" })));
    sweep.check (streamCopyCut (ffmpegMp3 (48000, 2, 5.1, { "-q:a", "4" })));
    sweep.check (streamCopyCut (ogg (44100, 2, 6.0, "3")));
    sweep.check (streamCopyCut (ogg (22050, 1, 5.3, "0")));
    sweep.check (streamCopyCut (flac (44100, 2, 16, 6.0, 5)));
    sweep.check (streamCopyCut (flac (48000, 1, 24, 5.3, 0)));
    sweep.check (streamCopyCut (ffmpegFlac (44100, 2, 16, 5.7, 2)));
    sweep.expectAllRead();
}

namespace
{
// An APEv2 tag as taggers append it to a file: a header, the items (a key
// and a value, text or binary), a footer.
struct ApeItem
{
    juce::String key;
    juce::MemoryBlock value;
    bool binary = false;
};

juce::MemoryBlock apeTag (const std::vector<ApeItem>& items)
{
    juce::MemoryOutputStream body;
    for (const auto& item : items)
    {
        body.writeInt ((int) item.value.getSize());
        body.writeInt (item.binary ? 1 << 1 : 0);
        body.write (item.key.toRawUTF8(), item.key.getNumBytesAsUTF8());
        body.writeByte (0);
        body.write (item.value.getData(), item.value.getSize());
    }
    constexpr int fieldSize = 32;
    juce::MemoryOutputStream tag;
    const auto frame = [&] (bool isHeader)
    {
        tag.write ("APETAGEX", 8);
        tag.writeInt (2000);
        tag.writeInt ((int) body.getDataSize() + fieldSize); // the items and the footer
        tag.writeInt ((int) items.size());
        tag.writeInt ((int) (0x80000000u | (isHeader ? 0x20000000u : 0))); // it has a header; this is it
        tag.writeInt64 (0);
    };
    frame (true);
    tag << body.getMemoryBlock();
    frame (false);
    return tag.getMemoryBlock();
}

juce::MemoryBlock textOf (const char* text)
{
    return { text, std::strlen (text) };
}

// A cover's worth of bytes (20 KB) at random, after its file name, as a
// binary item holds a picture: frame syncs among them.
juce::MemoryBlock coverItem()
{
    juce::MemoryOutputStream cover;
    cover.write ("cover.jpg", 10);
    juce::Random random (20);
    for (int i = 0; i < 20 * 1024; ++i)
        cover.writeByte ((char) random.nextInt (256));
    return cover.getMemoryBlock();
}

// How an MP3 file is tagged, by the tools or by the test.
enum class Tags
{
    eyeD3WithACover, // ID3v2.4 with a picture of 9 KB
    id3v2,           // ID3v2.3 and its padding
    twoId3v2Tags,    // a second tag before eyeD3's
    id3v1,           // at the end
    apeText,         // an APEv2 tag of text at the end
    apeWithACover,   // an APEv2 tag with a 20 KB binary item
    everyKind        // ID3v2 with a cover, an APEv2 tag with one, and ID3v1 after it
};

const char* describe (Tags tags)
{
    switch (tags)
    {
        case Tags::eyeD3WithACover: return "eyeD3 ID3v2 tag with a cover image";
        case Tags::id3v2: return "id3v2 ID3v2 tag";
        case Tags::twoId3v2Tags: return "two ID3v2 tags (id3v2's before eyeD3's)";
        case Tags::id3v1: return "id3v2 -1 ID3v1 tag";
        case Tags::apeText: return "APEv2 tag of text";
        case Tags::apeWithACover: return "APEv2 tag with a 20 KB binary item";
        case Tags::everyKind: return "eyeD3 ID3v2 tag with a cover, APEv2 tag with a 20 KB binary item, ID3v1 tag";
    }
    return "?";
}

SweptFile tagged (SweptFile f, Tags tags)
{
    f.settings += ", " + juce::String (describe (tags));
    const auto makeUntagged = f.make;
    f.make = [makeUntagged, tags] (Workshop& w, const juce::File& file)
    {
        makeUntagged (w, file);
        const auto eyeD3WithACover = [&]
        {
            const auto cover = w.path ("cover.jpg");
            w.run ({ "ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240", "-frames:v", "1",
                     cover.getFullPathName() });
            w.run ({ "eyeD3", "-Q", "--no-config", "--no-color", "-a", "Artist", "-t", "Title", "--add-image",
                     cover.getFullPathName() + ":FRONT_COVER", file.getFullPathName() });
        };
        const auto id3v2 = [&] (const juce::String& option, const juce::File& into)
        { w.run ({ "id3v2", option, "-a", "Artist", "-t", "Title", "-A", "Album", into.getFullPathName() }); };
        const auto add = [&] (const juce::MemoryBlock& tag, bool atTheStart)
        {
            w.edit (file, [&] (juce::MemoryBlock& bytes)
                    {
                        bytes.insert (tag.getData(), tag.getSize(), atTheStart ? 0 : bytes.getSize());
                        return juce::String();
                    });
        };
        const auto ape = [&] (bool withACover)
        {
            std::vector<ApeItem> items { { "Title", textOf ("Title") }, { "Artist", textOf ("Artist") } };
            if (withACover)
                items.push_back ({ "Cover Art (Front)", coverItem(), true });
            add (apeTag (items), false);
        };
        switch (tags)
        {
            case Tags::eyeD3WithACover: eyeD3WithACover(); break;
            case Tags::id3v2: id3v2 ("-2", file); break;
            case Tags::twoId3v2Tags:
            {
                // id3v2 writes a bare tag into an empty file.
                const auto tag = w.path ("tag.id3");
                tag.create();
                id3v2 ("-2", tag);
                eyeD3WithACover();
                juce::MemoryBlock bytes;
                tag.loadFileAsData (bytes);
                add (bytes, true);
                break;
            }
            case Tags::id3v1: id3v2 ("-1", file); break;
            case Tags::apeText: ape (false); break;
            case Tags::apeWithACover: ape (true); break;
            case Tags::everyKind:
                eyeD3WithACover();
                ape (true);
                id3v2 ("-1", file);
                break;
        }
    };
    return f;
}
} // namespace

// MP3 files tagged by id3v2 and eyeD3, and with APEv2 tags, each of lame
// with an Info tag and without one (-t), at an MPEG-1 and an MPEG-2 rate.
TEST (EncoderSweepTest, TaggedMp3FilesRead)
{
    Sweep sweep ("MP3 (tagged)", mp3Tools + juce::StringArray { "ffmpeg", "id3v2", "eyeD3" });
    ASSERT_EQ (sweep.whyItCannotRun(), "");
    int index = 0;
    for (const auto tags : { Tags::eyeD3WithACover, Tags::id3v2, Tags::twoId3v2Tags, Tags::id3v1, Tags::apeText,
                             Tags::apeWithACover, Tags::everyKind })
        for (const juce::StringArray& infoTag : { juce::StringArray(), juce::StringArray ("-t") })
        {
            sweep.check (tagged (mp3 (44100, 2, shortLength (index++), juce::StringArray { "-b", "128" } + infoTag), tags));
            sweep.check (tagged (mp3 (22050, 1, shortLength (index++), juce::StringArray { "-b", "32" } + infoTag), tags));
        }
    sweep.expectAllRead();
}

namespace
{
// Files joined with cat. A file whose parts all share the first's rate and
// channels is read whole, as its decoder reads it; one whose later part
// changes either is read to the end of its first part, whose samples its
// decoder gets from that part alone.
SweptFile joined (const std::vector<SweptFile>& parts)
{
    auto f = parts.front();
    juce::StringArray settings;
    bool changes = false;
    for (const auto& part : parts)
    {
        settings.add ("(" + part.settings + ")");
        changes = changes || part.rate != f.rate || part.channels != f.channels;
    }
    f.settings = "cat of " + settings.joinIntoString (" and ");
    f.expected = changes ? Problem::changesFormat : Problem::none;
    f.make = [parts, changes] (Workshop& w, const juce::File& file)
    {
        juce::Array<juce::File> made;
        for (const auto& part : parts)
        {
            made.add (w.path ("part" + juce::String (made.size() + 1) + part.extension));
            part.make (w, made.getLast());
        }
        w.join (made, file);
        if (changes)
            w.reference = made.getFirst();
    };
    return f;
}
} // namespace

// MP3 files of one format joined (with Info tags, without, with ffmpeg's ID3v2
// tags between), and of another rate or channel count; Ogg Vorbis files
// chained alike.
TEST (EncoderSweepTest, JoinedFilesRead)
{
    Sweep sweep ("files joined with cat", mp3Tools + oggTools + juce::StringArray ("ffmpeg"));
    ASSERT_EQ (sweep.whyItCannotRun(), "");
    sweep.check (joined ({ mp3 (44100, 2, 2.2, { "-b", "128" }), mp3 (44100, 2, 1.7, { "-b", "192" }) }));
    sweep.check (joined ({ mp3 (44100, 2, 2.2, { "-b", "128", "-t" }), mp3 (44100, 2, 1.7, { "-b", "128", "-t" }),
                           mp3 (44100, 2, 1.3, { "-b", "128", "-t" }) }));
    sweep.check (joined ({ mp3 (22050, 1, 2.2, { "-V", "4" }), mp3 (22050, 1, 1.7, { "-V", "6" }) }));
    sweep.check (joined ({ ffmpegMp3 (48000, 2, 2.2, { "-b:a", "128k" }), ffmpegMp3 (48000, 2, 1.7, { "-b:a", "128k" }) }));
    sweep.check (joined ({ mp3 (44100, 2, 2.2, { "-b", "128" }), mp3 (22050, 2, 1.7, { "-b", "64" }) }));
    sweep.check (joined ({ mp3 (44100, 2, 2.2, { "-b", "128", "-t" }), mp3 (48000, 2, 1.7, { "-b", "128", "-t" }) }));
    sweep.check (joined ({ mp3 (44100, 2, 2.2, { "-b", "128" }), mp3 (44100, 1, 1.7, { "-b", "128" }) }));
    sweep.check (joined ({ mp3 (22050, 1, 2.2, { "-b", "32", "-t" }), mp3 (22050, 2, 1.7, { "-b", "32", "-t" }) }));
    sweep.check (joined ({ ogg (44100, 2, 2.2, "3"), ogg (44100, 2, 1.7, "6") }));
    sweep.check (joined ({ ogg (22050, 1, 2.2, "0"), ogg (22050, 1, 1.7, "0"), ogg (22050, 1, 1.3, "3") }));
    sweep.check (joined ({ ffmpegOgg (44100, 2, 2.2, "3"), ogg (44100, 2, 1.7, "3") }));
    sweep.check (joined ({ ogg (44100, 2, 2.2, "3"), ogg (48000, 2, 1.7, "3") }));
    sweep.check (joined ({ ogg (44100, 2, 2.2, "3"), ogg (22050, 1, 1.7, "3") }));
    sweep.check (joined ({ ogg (22050, 1, 2.2, "3"), ogg (22050, 2, 1.7, "3") }));
    sweep.expectAllRead();
}

namespace
{
// The offset of a WAV file's chunk, or -1.
juce::int64 findChunk (const juce::MemoryBlock& bytes, const char* id)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    for (size_t at = 12; at + 8 <= bytes.getSize();)
    {
        if (std::memcmp (data + at, id, 4) == 0)
            return (juce::int64) at;
        const auto size = juce::ByteOrder::littleEndianInt (data + at + 4);
        at += 8 + (size_t) size + (size & 1);
    }
    return -1;
}

// A WAV file as a recorder leaves it that stopped before it wrote its sizes:
// the RIFF and data sizes are 0. Its samples are those of the file before.
SweptFile withZeroSizes (SweptFile f)
{
    f.settings += ", its RIFF and data sizes made 0";
    const auto makeWhole = f.make;
    f.make = [=] (Workshop& w, const juce::File& file)
    {
        const auto whole = w.path ("whole.wav");
        makeWhole (w, whole);
        w.reference = whole;
        if (w.error.isEmpty() && ! whole.copyFileTo (file))
            w.error = "could not copy " + whole.getFileName();
        w.edit (file, [] (juce::MemoryBlock& bytes)
                {
                    const auto data = findChunk (bytes, "data");
                    if (data < 0)
                        return juce::String ("no data chunk");
                    for (const auto at : { (juce::int64) 4, data + 4 })
                        for (int i = 0; i < 4; ++i)
                            bytes[(size_t) (at + i)] = 0;
                    return juce::String();
                });
    };
    return f;
}

// A WAV file behind an ID3v2 tag, as an MP3 tagger writes one into it. Its
// samples are those of the file before.
SweptFile behindAnId3v2Tag (SweptFile f)
{
    f.settings += ", behind an id3v2 ID3v2 tag";
    const auto makeUntagged = f.make;
    f.make = [=] (Workshop& w, const juce::File& file)
    {
        const auto untagged = w.path ("untagged.wav");
        makeUntagged (w, untagged);
        w.reference = untagged;
        if (w.error.isEmpty() && ! untagged.copyFileTo (file))
            w.error = "could not copy " + untagged.getFileName();
        w.run ({ "id3v2", "-a", "Artist", "-t", "Title", file.getFullPathName() });
    };
    return f;
}
} // namespace

// WAV files as a recorder that stopped leaves them (sizes of 0) and behind an
// ID3v2 tag, of sox and of ffmpeg (whose WAV files hold a LIST chunk before
// their data).
TEST (EncoderSweepTest, WavFilesWithoutSizesOrBehindATagRead)
{
    Sweep sweep ("WAV (without sizes, tagged)", { "sox", "ffmpeg", "id3v2" });
    ASSERT_EQ (sweep.whyItCannotRun(), "");
    for (const auto kind : { withZeroSizes, behindAnId3v2Tag })
    {
        sweep.check (kind (pcm (".wav", { "-b", "16" }, 44100, 2, 101433)));
        sweep.check (kind (pcm (".wav", { "-b", "24" }, 48000, 6, 4097)));
        sweep.check (kind (ffmpegPcm (".wav", "pcm_s16le", 44100, 1, 2.3)));
        sweep.check (kind (ffmpegPcm (".wav", "pcm_f32le", 22050, 2, 1.3)));
    }
    sweep.expectAllRead();
}
