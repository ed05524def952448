#include "common/SoundFileBytes.h"
#include "common/SystemCallFaults.h"
#include "base/CheckedSoundReader.h"
#include "base/DecoderAccount.h"
#include "base/Mpg123AudioFormat.h"
#include "base/SharedAudioFormatManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// MP3 files as users have them (tagged anywhere, with junk between frames,
// joined with cat, cut without decoding them, cut short), made as the test
// runs with sox, lame and ffmpeg, and read as the program reads a sound: each
// is the samples the mpg123 program decodes of it with --no-gapless (the same
// library, so bit for bit), whole and from any position, and is told as its
// tag and its frames say. A missing tool fails the test (scripts/install-deps.sh
// installs them).
namespace
{
using Problem = CheckedSoundReader::Problem;

// A folder of the test's own, removed with what it holds.
class Folder
{
public:
    Folder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("Mpg123ReaderTest", {}))
    {
        folder.createDirectory();
    }
    ~Folder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
};

// Runs the program: what went wrong, empty when it exited with 0.
juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command))
        return command[0] + " could not be started: is it installed?";
    const auto output = process.readAllProcessOutput();
    if (process.waitForProcessToFinish (120000) && process.getExitCode() == 0)
        return {};
    return command.joinIntoString (" ") + " failed:\n" + output.getLastCharacters (2000);
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

juce::MemoryBlock join (std::initializer_list<juce::MemoryBlock> parts)
{
    juce::MemoryBlock bytes;
    for (auto& part : parts)
        bytes.append (part.getData(), part.getSize());
    return bytes;
}

// A tone of 440 Hz (660 Hz in a second channel) with noise 20 dB below it,
// which keeps lame using its bit reservoir, encoded by lame with the options.
juce::MemoryBlock lame (const Folder& folder, double seconds, int rate, int channels, const juce::StringArray& options)
{
    const auto wav = folder.file ("tone.wav"), mp3 = folder.file ("tone.mp3");
    const auto synth = [&] (const juce::String& generators)
    {
        return "|sox -R -D -r " + juce::String (rate) + " -c " + juce::String (channels) + " -n -p synth "
               + juce::String (seconds) + " " + generators;
    };
    auto error = run ({ "sox", "-R", "-D", "-m", "-v", "0.5", synth ("sine 440 sine 660"), "-v", "0.05",
                        synth ("whitenoise"), "-b", "16", wav.getFullPathName() });
    juce::StringArray encode { "lame", "--quiet" };
    encode.addArray (options);
    encode.addArray ({ wav.getFullPathName(), mp3.getFullPathName() });
    if (error.isEmpty())
        error = run (encode);
    if (error.isNotEmpty())
        ADD_FAILURE() << error;
    return bytesOf (mp3);
}

// The samples the mpg123 program decodes of the bytes, interleaved.
std::vector<float> mpg123Samples (const Folder& folder, const juce::MemoryBlock& bytes)
{
    const auto mp3 = folder.file ("reference.mp3"), raw = folder.file ("reference.raw");
    mp3.replaceWithData (bytes.getData(), bytes.getSize());
    if (auto error = run ({ "mpg123", "--no-gapless", "-q", "-e", "f32", "-O", raw.getFullPathName(), mp3.getFullPathName() });
        error.isNotEmpty())
        ADD_FAILURE() << error;
    const auto decoded = bytesOf (raw);
    std::vector<float> samples (decoded.getSize() / sizeof (float));
    std::memcpy (samples.data(), decoded.getData(), samples.size() * sizeof (float));
    return samples;
}

// A reader made as the program makes one for a sound in a library, which it
// finds by its content.
std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::MemoryBlock& bytes)
{
    static SharedAudioFormatManager formats;
    return std::unique_ptr<juce::AudioFormatReader> (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (bytes, true)));
}

// The frame of MPEG-1 layer III at 44.1 kHz that starts at the byte: its size.
size_t frameSize (const juce::MemoryBlock& bytes, size_t at)
{
    static const int kilobits[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 };
    const auto* b = static_cast<const juce::uint8*> (bytes.getData()) + at;
    return (size_t) (144000 * kilobits[b[2] >> 4] / 44100 + ((b[2] >> 1) & 1));
}

// Where the frame of that number starts, in frames one after another from the byte.
size_t frameStart (const juce::MemoryBlock& bytes, int frame, size_t from = 0)
{
    for (int i = 0; i < frame; ++i)
        from += frameSize (bytes, from);
    return from;
}

// Where the count of frames of the file's Info or Xing tag stands (after any
// ID3v2 tag).
size_t infoCountAt (const juce::MemoryBlock& bytes)
{
    const auto* b = static_cast<const char*> (bytes.getData());
    for (size_t at = 0; at + 12 < juce::jmin<size_t> (bytes.getSize(), 4096); ++at)
        if (std::memcmp (b + at, "Info", 4) == 0 || std::memcmp (b + at, "Xing", 4) == 0)
            return at + 8;
    ADD_FAILURE() << "no Info tag";
    return 0;
}

juce::uint32 infoCount (const juce::MemoryBlock& bytes)
{
    return juce::ByteOrder::bigEndianInt (static_cast<const char*> (bytes.getData()) + infoCountAt (bytes));
}

// An ID3v2.3 tag with a title, and padding.
juce::MemoryBlock id3v2 (const char* title)
{
    juce::MemoryOutputStream frame;
    frame.write ("TIT2", 4);
    frame.writeIntBigEndian ((int) std::strlen (title) + 1);
    frame.writeShort (0);
    frame.writeByte (0);
    frame.write (title, std::strlen (title));
    const auto size = (int) frame.getDataSize() + 100;
    juce::MemoryOutputStream tag;
    tag.write ("ID3\x03\x00\x00", 6);
    for (int shift : { 21, 14, 7, 0 })
        tag.writeByte ((char) ((size >> shift) & 0x7f));
    tag << frame.getMemoryBlock();
    tag.writeRepeatedByte (0, 100);
    return tag.getMemoryBlock();
}

// An ID3v1 tag: "TAG", a title, an artist, an album, a year, a comment and a genre.
juce::MemoryBlock id3v1 (const juce::MemoryBlock& title)
{
    juce::MemoryBlock tag (128, true);
    tag.copyFrom ("TAG", 0, 3);
    tag.copyFrom (title.getData(), 3, (size_t) juce::jmin (30, (int) title.getSize()));
    tag.copyFrom ("2024", 93, 4);
    return tag;
}

// An APEv2 tag (header, items, footer) holding a cover of random bytes, in
// which frame headers turn up.
juce::MemoryBlock apeV2 (int coverSize)
{
    juce::Random random (7);
    juce::MemoryOutputStream item;
    item.writeInt (coverSize);
    item.writeInt (2); // binary
    item.write ("Cover Art (Front)", 18);
    for (int i = 0; i < coverSize; ++i)
        item.writeByte ((char) random.nextInt (256));
    const auto tagSize = (int) item.getDataSize() + 32;
    juce::MemoryOutputStream tag;
    for (const juce::uint32 flags : { 0xa0000000u, 0x80000000u })
    {
        tag.write ("APETAGEX", 8);
        tag.writeInt (2000);
        tag.writeInt (tagSize);
        tag.writeInt (1);
        tag.writeInt ((int) flags);
        tag.writeRepeatedByte (0, 8);
        if (flags == 0xa0000000u)
            tag << item.getMemoryBlock();
    }
    return tag.getMemoryBlock();
}
} // namespace

// Each file: its length and samples as mpg123 decodes them (or its first part,
// for a file whose format changes), read whole and then from positions in
// turn back and forth; the length its tag states, and what the user is told.
// Without a tag, followed by an APEv2 tag, an ID3v1 tag whose title holds a
// frame header, a second ID3v2 tag or 33 KB of zeros, or with 100 zero bytes
// between two frames, a file was refused; a corrupt frame gave no samples, a
// stream cut without decoding lost its first frame, and zeros or a second tag
// after an ID3v2 tag hid the Info tag, decoded as a frame of silence. Two files
// joined, the second with its own tags, read as far as the first one's tag
// counts, or not at all without tags; a frame cut by the file's end was
// decoded; a tag counting a frame more than the file holds went untold. At low
// bit rates a frame's bit reservoir reaches back over many frames.
TEST (Mpg123ReaderTest, Mp3FilesReadAsMpg123ReadsThem)
{
    Folder folder;
    const auto tagged = lame (folder, 6, 44100, 1, { "-b", "64" });
    const auto untagged = lame (folder, 6, 44100, 1, { "-t", "-b", "64" });
    const auto shortUntagged = lame (folder, 1, 44100, 1, { "-t", "-b", "64" });
    const auto secondTagged = lame (folder, 3, 44100, 1, { "-b", "64" });
    const auto secondUntagged = lame (folder, 3, 44100, 1, { "-t", "-b", "64" });
    const auto otherRate = lame (folder, 3, 22050, 1, { "-t", "-b", "32" });
    const auto mpeg25 = lame (folder, 4, 8000, 1, { "-b", "8" });
    const auto lowStereo = lame (folder, 4, 48000, 2, { "-b", "32" });
    ASSERT_FALSE (::testing::Test::HasFailure());

    const auto cut = [&]
    {
        const auto in = folder.file ("in.mp3"), out = folder.file ("cut.mp3");
        in.replaceWithData (tagged.getData(), tagged.getSize());
        if (auto error = run ({ "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-ss", "2.5", "-i", in.getFullPathName(),
                                "-c", "copy", out.getFullPathName() });
            error.isNotEmpty())
            ADD_FAILURE() << error;
        return bytesOf (out);
    }();
    ASSERT_GT (cut.getSize(), 0u);

    const auto withZerosAt = [] (juce::MemoryBlock bytes, size_t at, size_t count)
    {
        bytes.insert (juce::MemoryBlock (count, true).getData(), count, at);
        return bytes;
    };
    const auto corrupt = [&]
    {
        auto bytes = untagged;
        std::memset (static_cast<char*> (bytes.getData()) + frameStart (untagged, 100) + 4, 0xff, 40);
        return bytes;
    }();
    const auto claimingAFrameMore = [&]
    {
        auto bytes = tagged;
        const auto count = juce::ByteOrder::swapIfLittleEndian (infoCount (tagged) + 1);
        bytes.copyFrom (&count, (int) infoCountAt (tagged), 4);
        return bytes;
    }();

    const long long none = -1, taggedLength = 1152LL * infoCount (tagged);
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        long long stated; // what its tag counts, in samples
        Problem problem = Problem::none;
        juce::MemoryBlock sound {}; // the bytes whose samples it reads as, when not its own
    };
    const Case cases[] = {
        { "without a tag, then an APEv2 tag", join ({ untagged, apeV2 (20000) }), none },
        { "without a tag, then an ID3v1 tag holding a frame header",
          join ({ shortUntagged, id3v1 (juce::MemoryBlock ("ab\xff\xfb\x90\x44" "cd", 8)) }), none },
        { "without a tag, then an ID3v2 tag", join ({ shortUntagged, id3v2 ("second") }), none },
        { "without a tag, then 33 KB of zeros", withZerosAt (shortUntagged, shortUntagged.getSize(), 33000), none },
        { "100 zero bytes between two frames", withZerosAt (untagged, frameStart (untagged, 100), 100), none },
        { "a corrupt frame", corrupt, none },
        { "two files without a tag joined, the second with an ID3v2 tag", join ({ untagged, id3v2 ("second"), secondUntagged }), none },
        { "two files joined, each with its Info tag", join ({ tagged, secondTagged }), taggedLength },
        { "zeros between an ID3v2 tag and the Info tag", join ({ id3v2 ("first"), juce::MemoryBlock (500, true), tagged }), taggedLength },
        { "two ID3v2 tags before the Info tag", join ({ id3v2 ("first"), id3v2 ("second"), tagged }), taggedLength },
        { "a frame cut by the file's end", juce::MemoryBlock (tagged.getData(), tagged.getSize() - 100), taggedLength,
          Problem::shorterThanItsHeader },
        { "a tag counting a frame more than the file holds", claimingAFrameMore, taggedLength + 1152, Problem::shorterThanItsHeader },
        { "cut without decoding (ffmpeg -ss 2.5 -c copy)", cut, 1152LL * infoCount (cut) },
        { "44.1 kHz, then 22.05 kHz", join ({ untagged, otherRate }), none, Problem::changesFormat, untagged },
        // Their frames are too small for lame's tag.
        { "MPEG-2.5 at 8 kbit/s", mpeg25, none },
        { "MPEG-1 stereo at 32 kbit/s", lowStereo, none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto reference = mpg123Samples (folder, c.sound.getSize() > 0 ? c.sound : c.bytes);
        auto reader = readerFor (c.bytes);
        ASSERT_NE (reader, nullptr);
        ASSERT_EQ (reader->getFormatName(), "MP3 file");
        const auto channels = (int) reader->numChannels;
        const auto length = (juce::int64) reference.size() / channels;
        EXPECT_EQ (reader->lengthInSamples, length); // as it opens

        std::unique_ptr<juce::AudioFormatReader> own (
            Mpg123AudioFormat().createReaderFor (new juce::MemoryInputStream (c.bytes, true), true));
        EXPECT_EQ (dynamic_cast<DecoderAccount&> (*own).getStatedLength(), c.stated);

        juce::AudioBuffer<float> whole;
        const auto contents = CheckedSoundReader::readWhole (*reader, whole);
        EXPECT_EQ (contents.problem, c.problem);
        ASSERT_EQ (contents.length, length);
        for (int ch = 0; ch < channels; ++ch)
            for (juce::int64 i = 0; i < length; ++i)
                ASSERT_EQ (whole.getSample (ch, (int) i), reference[(size_t) (i * channels + ch)]) << "channel " << ch << " at " << i;

        // A fresh reader, from positions back and forth, past the end too.
        auto again = readerFor (c.bytes);
        const juce::int64 starts[] = { length - 3000, length / 2 + 77, length / 2 + 9000, length / 3, 5, length - 10 };
        juce::AudioBuffer<float> block (channels, 4000);
        for (const auto start : starts)
        {
            ASSERT_TRUE (again->read (&block, 0, block.getNumSamples(), start, true, true));
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    ASSERT_EQ (block.getSample (ch, i), start + i < length ? whole.getSample (ch, (int) (start + i)) : 0.0f)
                        << "channel " << ch << " at " << start + i << ", read from " << start;
        }
    }
}

// A file whose first bytes, past any ID3v2 tags, name another format is no
// MP3 file, though libmpg123 finds frames in what follows: a WAV file behind an
// ID3v2 tag, or one whose sizes are 0, read from a stream without its name,
// was decoded as MP3 (its samples as noise of up to 2.1 times full scale). Its
// own format's reader may read it, the MP3 reader never does. Frames behind
// ID3v2 tags are an MP3 file's.
TEST (Mpg123ReaderTest, AFileThatNamesAnotherFormatIsNoMp3File)
{
    const auto frames = bytesOf (juce::File (SONDREL_FUZZ_SOUNDS).getChildFile ("tone.mp3"));
    const auto wav = SoundFileBytes::wav (1, 44100, 0);
    auto wavOfNoSize = wav;
    const juce::uint32 zero = 0;
    wavOfNoSize.copyFrom (&zero, 4, 4);
    wavOfNoSize.copyFrom (&zero, 40, 4);

    struct Case
    {
        const char* name;
        juce::MemoryBlock head;
        bool mp3 = false;
    };
    const Case cases[] = {
        { "a WAV header behind an ID3v2 tag", join ({ id3v2 ("title"), wav }) },
        { "a WAV header whose sizes are 0", wavOfNoSize },
        { "RIFX", juce::MemoryBlock ("RIFX\0\0\0\0WAVE", 12) },
        { "RF64 behind two ID3v2 tags", join ({ id3v2 ("one"), id3v2 ("two"), juce::MemoryBlock ("RF64\xff\xff\xff\xffWAVE", 12) }) },
        { "FORM", juce::MemoryBlock ("FORM\0\0\0\4AIFF", 12) },
        { "fLaC", juce::MemoryBlock ("fLaC", 4) },
        { "OggS", juce::MemoryBlock ("OggS\0\2", 6) },
        { "ID3v2 tags", join ({ id3v2 ("one"), id3v2 ("two") }), true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bytes = join ({ c.head, frames });
        std::unique_ptr<juce::AudioFormatReader> own (
            Mpg123AudioFormat().createReaderFor (new juce::MemoryInputStream (bytes, true), true));
        EXPECT_EQ (own != nullptr, c.mp3);
        const auto reader = readerFor (bytes);
        EXPECT_EQ (reader != nullptr && reader->getFormatName() == "MP3 file", c.mp3);
    }
}

// A read of the file that fails with an error (a bad block, a drive pulled
// out) after the reader has counted its frames is told as a read error, never
// as a sound that ends there.
TEST (Mpg123ReaderTest, AReadThatFailsIsToldAsOne)
{
    Folder folder;
    const auto file = folder.file ("tone.mp3");
    ASSERT_TRUE (juce::File (SONDREL_FUZZ_SOUNDS).getChildFile ("mp3-lame-64k-mono-6s.mp3").copyFileTo (file));
    SharedAudioFormatManager formats;
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr);

    const systemcallfaults::FailingReads failing (file.getFullPathName().toRawUTF8(), file.getSize() / 2);
    juce::AudioBuffer<float> whole;
    EXPECT_EQ (CheckedSoundReader::readWhole (*reader, whole).problem, Problem::readError);
}
