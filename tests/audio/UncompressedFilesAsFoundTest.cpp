#include "common/SoundFileBytes.h"

#include "base/CheckedSoundReader.h"
#include "base/RegularFileInputStream.h"
#include "base/SharedAudioFormatManager.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// WAV and AIFF files as tools write them, and as users have them, read both
// ways the program reads a sound: by its content (a RegularFileInputStream
// given to the format manager, as the analysis and the side bar's preview
// read library sounds) and by its name's extension (as the recorder's trimmer
// reads). Each reads whole, to the count and the samples of an independent
// decoder. The files are made as the test runs (scripts/install-deps.sh
// installs the tools; a missing one fails the test), or byte by byte.
namespace
{
namespace bytes = SoundFileBytes;
using Problem = CheckedSoundReader::Problem;

// Runs the program (looked for on PATH) with its arguments, its input from
// /dev/null; what it writes to its output comes through a pipe, in which it
// cannot go back, into output. What went wrong, empty when it exited 0.
juce::String run (const juce::StringArray& command, juce::MemoryBlock& output)
{
    std::vector<std::string> arguments;
    for (auto& argument : command)
        arguments.push_back (argument.toStdString());
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    const auto line = command.joinIntoString (" ");
    int out[2];
    if (::pipe (out) != 0)
        return line + ": no pipe: " + juce::String (std::strerror (errno));
    const juce::TemporaryFile log;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, out[1], 1);
    posix_spawn_file_actions_addopen (&actions, 2, log.getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addclose (&actions, out[0]);
    posix_spawn_file_actions_addclose (&actions, out[1]);
    pid_t pid = 0;
    const int error = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    ::close (out[1]);

    output.reset();
    char buffer[65536];
    for (;;)
    {
        const auto got = ::read (out[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        output.append (buffer, (size_t) got);
    }
    ::close (out[0]);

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
           + "\n" + log.getFile().loadFileAsString().getLastCharacters (2000);
}

// Runs each command in turn, until one fails; what they write to their output goes.
juce::String run (std::initializer_list<juce::StringArray> commands)
{
    juce::MemoryBlock output;
    for (const auto& command : commands)
        if (const auto error = run (command, output); error.isNotEmpty())
            return error;
    return {};
}

// The file as the command writes it to a pipe.
juce::String pipeInto (const juce::File& file, const juce::StringArray& command)
{
    juce::MemoryBlock output;
    if (const auto error = run (command, output); error.isNotEmpty())
        return error;
    return file.replaceWithData (output.getData(), output.getSize()) ? juce::String() : "cannot write " + file.getFullPathName();
}

// The samples the reference decoder (ffmpeg, or sox) gets from the file, interleaved.
std::vector<float> referenceSamples (const juce::String& decoder, const juce::File& file, juce::String& error)
{
    const auto path = file.getFullPathName();
    juce::MemoryBlock raw;
    error = decoder == "sox" ? run ({ "sox", path, "-t", "f32", "-" }, raw)
                             : run ({ "ffmpeg", "-v", "error", "-i", path, "-f", "f32le", "-" }, raw);
    std::vector<float> samples (raw.getSize() / sizeof (float));
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto bits = juce::ByteOrder::littleEndianInt (static_cast<const char*> (raw.getData()) + 4 * i);
        std::memcpy (&samples[i], &bits, sizeof (float));
    }
    return samples;
}

// What the program reads of a sound: its format (empty: no reader), the
// problem it tells, and its samples, interleaved.
struct Read
{
    juce::String format;
    Problem problem = Problem::none;
    int channels = 0;
    std::vector<float> samples;
};

Read readWhole (juce::AudioFormatReader* made)
{
    std::unique_ptr<juce::AudioFormatReader> reader (made);
    Read read;
    if (reader == nullptr)
        return read;
    read.format = reader->getFormatName();
    read.channels = (int) reader->numChannels;
    juce::AudioBuffer<float> buffer;
    const auto contents = CheckedSoundReader::readWhole (*reader, buffer);
    read.problem = contents.problem;
    for (int i = 0; i < (int) contents.length; ++i)
        for (int c = 0; c < read.channels; ++c)
            read.samples.push_back (buffer.getSample (c, i));
    return read;
}

// The file read by its content, then by its name's extension.
std::vector<std::pair<const char*, Read>> readBothWays (SharedAudioFormatManager& formats, const juce::File& file)
{
    return { { "by its content", readWhole (formats.createReaderFor (RegularFileInputStream::open (file))) },
             { "by its extension", readWhole (SharedAudioFormatManager::createReaderForRegularFile (formats, file)) } };
}

struct UncompressedFilesAsFoundTest : ::testing::Test
{
    ~UncompressedFilesAsFoundTest() override { folder.deleteRecursively(); }

    juce::SharedResourcePointer<SharedAudioFormatManager> formats;
    const juce::File folder = juce::File::createTempFile ("uncompressed-files-as-found");
    const bool made = folder.createDirectory().wasOk();
};

const juce::String rate = "44100";
// Half a second of two tones, one a channel, as each tool makes it.
const juce::StringArray soxTones { "synth", "0.5", "sine", "440", "sine", "660" };
const juce::String ffmpegTones = "aevalsrc=0.5*sin(440*2*PI*t)|0.25*sin(660*2*PI*t):s=44100:d=0.5";

juce::StringArray sox (const juce::StringArray& output)
{
    juce::StringArray command { "sox", "-n", "-r", rate, "-c", "2" };
    command.addArray (output);
    command.addArray (soxTones);
    return command;
}

juce::StringArray ffmpeg (const juce::StringArray& output)
{
    juce::StringArray command { "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", ffmpegTones };
    command.addArray (output);
    return command;
}

// The file with four bytes of it, little-endian, set to the value.
juce::String setBytes (const juce::File& file, std::initializer_list<size_t> offsets, juce::uint32 value)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return "cannot read " + file.getFullPathName();
    const auto little = juce::ByteOrder::swapIfBigEndian (value);
    for (auto offset : offsets)
        data.copyFrom (&little, (int) offset, 4);
    return file.replaceWithData (data.getData(), data.getSize()) ? juce::String() : "cannot write " + file.getFullPathName();
}
} // namespace

// Files of 64-bit floats, files written to a pipe (which cannot go back to
// write their sizes, and leave in their place what their writer put there
// first), a WAV whose RIFF and data lengths are 0 (as a recorder that stopped
// before it closed its file leaves it), and WAV files behind ID3v2 tags that
// MP3 taggers put before them. Each reads whole, with no problem told, to the
// samples the reference decoder gets; ffmpeg reads no AIFF it writes to a
// pipe, sox does.
TEST_F (UncompressedFilesAsFoundTest, FilesAsToolsWriteThemReadAsTheReferenceDecodersReadThem)
{
    ASSERT_TRUE (made);
    const auto soxWav = [] (const juce::File& f) { return run ({ sox ({ "-b", "16", f.getFullPathName() }) }); };
    const struct
    {
        const char* name; // its extension names its format
        std::function<juce::String (const juce::File&)> make;
        juce::String reference = "ffmpeg";
    } cases[] = {
        { "ffmpeg-f64.wav", [] (const juce::File& f) { return run ({ ffmpeg ({ "-c:a", "pcm_f64le", f.getFullPathName() }) }); } },
        { "sox-f64.wav", [] (const juce::File& f) { return run ({ sox ({ "-e", "floating-point", "-b", "64", f.getFullPathName() }) }); } },
        { "ffmpeg-f64.aiff", [] (const juce::File& f) { return run ({ ffmpeg ({ "-c:a", "pcm_f64be", f.getFullPathName() }) }); } },
        { "sox-f64.aiff",
          [] (const juce::File& f) { return run ({ sox ({ "-e", "floating-point", "-b", "64", "-t", "aifc", f.getFullPathName() }) }); } },
        { "ffmpeg-pipe.wav", [] (const juce::File& f) { return pipeInto (f, ffmpeg ({ "-c:a", "pcm_s16le", "-f", "wav", "pipe:1" })); } },
        { "sox-pipe.wav", [] (const juce::File& f) { return pipeInto (f, sox ({ "-b", "24", "-t", "wav", "-" })); } },
        { "ffmpeg-pipe.aiff", [] (const juce::File& f) { return pipeInto (f, ffmpeg ({ "-f", "aiff", "pipe:1" })); }, "sox" },
        { "sox-pipe.aiff", [] (const juce::File& f) { return pipeInto (f, sox ({ "-b", "16", "-t", "aiff", "-" })); } },
        { "sox-pipe-f64.aiff", [] (const juce::File& f) { return pipeInto (f, sox ({ "-e", "floating-point", "-b", "64", "-t", "aifc", "-" })); } },
        { "lengths-0.wav", [soxWav] (const juce::File& f)
          {
              const auto error = soxWav (f);
              return error.isNotEmpty() ? error : setBytes (f, { 4, 40 }, 0); // sox's header: RIFF and data lengths
          } },
        { "id3v2.wav", [soxWav] (const juce::File& f)
          {
              const auto error = soxWav (f);
              return error.isNotEmpty() ? error : run ({ { "id3v2", "-t", "a title", f.getFullPathName() } });
          } },
        { "eyed3.wav", [soxWav] (const juce::File& f) // eyeD3 rewrites a tag it finds, as ID3v2.4
          {
              const auto error = soxWav (f);
              return error.isNotEmpty() ? error
                                        : run ({ { "id3v2", "-t", "a title", f.getFullPathName() },
                                                 { "eyeD3", "--to-v2.4", "-a", "an artist", f.getFullPathName() } });
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (c.name);
        ASSERT_EQ (c.make (file), "");
        juce::String error;
        const auto reference = referenceSamples (c.reference, file, error);
        ASSERT_EQ (error, "");
        ASSERT_GT (reference.size(), 40000u); // the tones, of two channels

        for (const auto& [way, read] : readBothWays (*formats, file))
        {
            SCOPED_TRACE (way);
            EXPECT_EQ (read.format, file.hasFileExtension ("wav") ? "WAV file" : "AIFF file");
            EXPECT_EQ (read.channels, 2);
            EXPECT_EQ (read.problem, Problem::none);
            EXPECT_EQ (read.samples.size(), reference.size());
            EXPECT_TRUE (read.samples == reference) << "the samples differ from " << c.reference << "'s";
        }
    }
}

namespace
{
// 100 frames of a mono 16-bit ramp.
juce::MemoryBlock ramp()
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < 100; ++i)
        out.writeShort ((short) (i * 300 - 15000));
    return out.getMemoryBlock();
}

juce::MemoryBlock bigEndian (const juce::MemoryBlock& samples)
{
    auto swapped = samples;
    auto* data = static_cast<char*> (swapped.getData());
    for (size_t i = 0; i + 1 < swapped.getSize(); i += 2)
        std::swap (data[i], data[i + 1]);
    return swapped;
}

// The bytes with the four at the offset set to the value, little- or big-endian.
juce::MemoryBlock withLength (juce::MemoryBlock data, size_t offset, juce::uint32 value, bool bigEndianValue = false)
{
    const auto ordered = bigEndianValue ? juce::ByteOrder::swapIfLittleEndian (value) : juce::ByteOrder::swapIfBigEndian (value);
    data.copyFrom (&ordered, (int) offset, 4);
    return data;
}

// What the format's writer has written of the ramp's frames into its file
// while it is still open: as a recorder stopped before it closed it leaves it.
juce::MemoryBlock leftOpen (juce::AudioFormat&& format)
{
    juce::MemoryBlock file;
    auto* stream = new juce::MemoryOutputStream (file, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream, 44100.0, 1, 16, {}, 0));
    std::vector<int> samples;
    const auto source = ramp();
    for (size_t i = 0; i < source.getSize(); i += 2)
        samples.push_back ((int) juce::ByteOrder::littleEndianShort (static_cast<const char*> (source.getData()) + i) << 16);
    const int* channels[] = { samples.data() };
    writer->write (channels, (int) samples.size());
    return juce::MemoryBlock (stream->getData(), stream->getDataSize());
}
} // namespace

// Lengths that a writer puts in place of its own until it goes back to write
// them state no length, and its sound is what its file holds; a header that
// states its lengths is taken at its word: the same lengths where the RIFF or
// FORM chunk's does not match are a claim (the file is shorter than its
// header), and a data or sound chunk of no bytes that other chunks follow
// within it is empty.
TEST_F (UncompressedFilesAsFoundTest, OnlyLengthsAWriterLeftInPlaceOfItsOwnStateNoLength)
{
    ASSERT_TRUE (made);
    const auto wav = bytes::riffWave ({ bytes::fmtChunk ({}), bytes::riffChunk ("data", ramp()) }); // data length at 40
    const auto aiff = bytes::aiffForm ({ bytes::commChunk (1, 100, 16, 44100.0), bytes::ssndChunk (bigEndian (ramp())) });
    constexpr size_t commCount = 22, ssndLength = 42; // where they lie in it
    const auto annotation = bytes::aiffChunk ("ANNO", juce::MemoryBlock ("a note", 6));

    const struct
    {
        const char* name; // its extension names its format
        juce::MemoryBlock data;
        juce::int64 frames;
        Problem problem = Problem::none;
    } cases[] = {
        { "riff-and-data-0xffffffff.wav", withLength (withLength (wav, 4, 0xffffffff), 40, 0xffffffff), 100 },
        { "data-0xffffffff.wav", withLength (wav, 40, 0xffffffff), 100, Problem::shorterThanItsHeader },
        { "riff-and-data-0.wav", withLength (withLength (wav, 4, 0), 40, 0), 100 },
        { "recorder-stopped.wav", leftOpen (juce::WavAudioFormat()), 100 },
        { "empty-data-then-a-list.wav",
          bytes::riffWave ({ bytes::fmtChunk ({}), bytes::riffChunk ("data", {}),
                             bytes::riffChunk ("LIST", juce::MemoryBlock ("INFOINAM\x04\0\0\0name", 16)) }),
          0 },
        { "writer-stopped.aiff", leftOpen (juce::AiffAudioFormat()), 100 },
        { "empty-sound-then-a-note.aiff",
          bytes::aiffForm ({ bytes::commChunk (1, 0, 16, 44100.0), bytes::ssndChunk ({}), annotation }), 0 },
        { "sox-counts-in-a-longer-form.aiff",
          withLength (withLength (bytes::joined ({ aiff, annotation }), commCount, 0x3f800000, true), ssndLength, 0x7f000008, true),
          100 + 7, Problem::shorterThanItsHeader }, // the note is in the sound chunk it claims
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (c.data.getData(), c.data.getSize()));
        for (const auto& [way, read] : readBothWays (*formats, file))
        {
            SCOPED_TRACE (way);
            EXPECT_EQ (read.format, file.hasFileExtension ("wav") ? "WAV file" : "AIFF file");
            EXPECT_EQ ((juce::int64) read.samples.size(), c.frames);
            EXPECT_EQ (read.problem, c.problem);
            if (c.frames >= 100 && read.samples.size() >= 100)
                EXPECT_EQ (read.samples[99], (float) (99 * 300 - 15000) / 32768.0f);
        }
    }
}

namespace
{
// An ID3v2 tag of the given version holding a title, then the padding; its
// footer after it when asked for.
juce::MemoryBlock id3Tag (int version, int padding, bool footer = false)
{
    juce::MemoryOutputStream frames;
    frames.write ("TIT2", 4);
    frames.writeIntBigEndian (8); // as a version 4 size, 7 bits a byte, the same below 128
    frames.writeShort (0);
    frames.write ("\0a title", 8);
    frames.writeRepeatedByte (0, (size_t) padding);
    const auto size = (juce::uint32) frames.getDataSize();

    juce::MemoryOutputStream tag;
    const auto header = [&] (const char* name)
    {
        tag.write (name, 3);
        tag.writeByte ((char) version);
        tag.writeByte (0);
        tag.writeByte (footer ? 0x10 : 0);
        for (int shift = 21; shift >= 0; shift -= 7)
            tag.writeByte ((char) ((size >> shift) & 0x7f));
    };
    header ("ID3");
    tag << frames.getMemoryBlock();
    if (footer)
        header ("3DI");
    return tag.getMemoryBlock();
}
} // namespace

// A file behind ID3v2 tags (an MP3 tagger's, one or more, with a footer or
// not) reads as the file without them, both ways: by its content, the format
// its first bytes past the tags name reads it alone, so that the MP3 decoder,
// which finds frames in almost anything, never makes noise of one that
// format's reader refuses. (libFLAC reads a FLAC file behind one tag without
// a footer, as the flac program does.)
TEST_F (UncompressedFilesAsFoundTest, AFileBehindId3TagsReadsAsTheFileWithoutThem)
{
    ASSERT_TRUE (made);
    juce::MemoryBlock flac, mp3;
    ASSERT_TRUE (juce::File (SONDREL_FUZZ_SOUNDS).getChildFile ("tone.flac").loadFileAsData (flac));
    ASSERT_TRUE (juce::File (SONDREL_FUZZ_SOUNDS).getChildFile ("tone.mp3").loadFileAsData (mp3));
    const auto tags = bytes::joined ({ id3Tag (3, 301), id3Tag (4, 20, true) }); // of an odd length
    const auto tag = id3Tag (3, 300);

    const struct
    {
        const char* name;
        juce::MemoryBlock file; // without the tags
        juce::MemoryBlock tags;
        bool read;              // false: no format reads it
    } cases[] = {
        { "wav.wav", bytes::riffWave ({ bytes::fmtChunk ({}), bytes::riffChunk ("data", ramp()) }), tags, true },
        { "aiff.aiff", bytes::aiffForm ({ bytes::commChunk (1, 100, 16, 44100.0), bytes::ssndChunk (bigEndian (ramp())) }), tags, true },
        { "flac.flac", flac, tag, true },
        { "flac-without-its-stream-info-then-mp3.flac", bytes::joined ({ juce::MemoryBlock ("fLaC", 4), mp3 }), tag, false },
        { "aiff-without-its-chunks-then-mp3.aiff", bytes::joined ({ juce::MemoryBlock ("FORM\0\0\0\4AIFF", 12), mp3 }), tags, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (c.file.getData(), c.file.getSize()));
        const auto untagged = readBothWays (*formats, file);
        const auto tagged = bytes::joined ({ c.tags, c.file });
        ASSERT_TRUE (file.replaceWithData (tagged.getData(), tagged.getSize()));

        const auto read = readBothWays (*formats, file);
        for (size_t way = 0; way < read.size(); ++way)
        {
            SCOPED_TRACE (read[way].first);
            EXPECT_EQ (read[way].second.format.isNotEmpty(), c.read) << read[way].second.format;
            EXPECT_EQ (read[way].second.format, untagged[way].second.format);
            EXPECT_EQ (read[way].second.problem, untagged[way].second.problem);
            EXPECT_TRUE (read[way].second.samples == untagged[way].second.samples);
            if (c.read)
                EXPECT_GE (read[way].second.samples.size(), 100u);
        }
    }
}
