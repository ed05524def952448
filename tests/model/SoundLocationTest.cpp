#include "common/PipeWatchdog.h"
#include "common/SoundFileBytes.h"
#include "common/SystemCallFaults.h"
#include "common/TestContext.h"
#include "base/Folders.h"
#include "model/Pitch.h"
#include "base/RegularFileInputStream.h"
#include "base/SharedAudioFormatManager.h"
#include "base/SoundLocation.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TEST (SoundLocation, PlaceholderPathsParseAndWriteBack)
{
    struct Case { const char* text; int kind; const char* path; const char* written; };
    const Case cases[] = {
        { "%*%/x.wav", 0, "x.wav", "%*%/x.wav" },
        { "%FactorySounds%/Voice\\A.wav", 1, "Voice\\A.wav", "%FactorySounds%/Voice\\A.wav" },
        { "%UserSounds%/u.wav", 2, "u.wav", "%UserSounds%/u.wav" },
        { "%RecordedSounds%/Snd.wav", 3, "Snd.wav", "%RecordedSounds%/Snd.wav" },
        { "%ProjectFiles%/p.yarvxml", 4, "p.yarvxml", "%ProjectFiles%/p.yarvxml" },
        { "%Documentation%/index.html", 5, "index.html", "%Documentation%/index.html" },
        { "%SynthesisLib%/Basic\\Sine.txt", 6, "Basic\\Sine.txt", "%SynthesisLib%/Basic\\Sine.txt" },
        // No prefix, or a prefix in another case: kind 0 and the whole text.
        { "Voice\\A.wav", 0, "Voice\\A.wav", "%*%/Voice\\A.wav" },
        { "%factorysounds%/A.wav", 0, "%factorysounds%/A.wav", "%*%/%factorysounds%/A.wav" },
        { "", 0, "", "%*%/" },
    };

    for (auto& c : cases)
    {
        auto location = SoundLocation::fromPlaceholderPath (c.text);
        EXPECT_EQ (location.kind, c.kind) << c.text;
        EXPECT_EQ (location.path, juce::String (c.path)) << c.text;
        EXPECT_EQ (location.toPlaceholderPath(), juce::String (c.written)) << c.text;
    }

    EXPECT_EQ (SoundLocation ("a.wav", 9).toPlaceholderPath(), "%*%/a.wav");
}

TEST (Pitch, BoundsAndConversion)
{
    EXPECT_EQ (frequencyToMidi (440.0f), 69.0f);
    // The bounds to the last bit of their float values.
    EXPECT_EQ (minimumPitchMidics, 31.349958419799805f);
    EXPECT_EQ (maximumPitchMidics, 95.21309661865234f);
    EXPECT_EQ ((double) minimumPitchMidics, 31.349958419799805);
    EXPECT_EQ ((double) maximumPitchMidics, 95.21309661865234);
    EXPECT_EQ (frequencyToMidi (50.0f), minimumPitchMidics);
    EXPECT_EQ (frequencyToMidi (2000.0f), maximumPitchMidics);
}

namespace
{
// Library folders of the test's own, with an application folder around them.
struct Libraries
{
    TestContext ctx;
    juce::TemporaryFile appFolder;

    Libraries()
    {
        ctx.context.applicationFolder = appFolder.getFile();
        getDefaultSoundsFolder().createDirectory();
        getSynthesisFolder().createDirectory();
        createUserFolders();
    }

    ~Libraries()
    {
        deleteTempFolder();
        appFolder.getFile().deleteRecursively();
    }

    static juce::File write (const juce::File& folder, const juce::String& relative, const juce::String& content)
    {
        auto file = folder.getChildFile (relative);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (content);
        return file;
    }

    static juce::String read (const SoundLocation& location)
    {
        auto stream = createSoundInputStream (location);
        return stream == nullptr ? juce::String ("<none>") : stream->readEntireStreamAsString();
    }
};
} // namespace

TEST (SoundLocation, SearchOrderByKind)
{
    Libraries libs;
    Libraries::write (getDefaultSoundsFolder(), "Voice/A.wav", "factory");
    Libraries::write (getUserSoundsFolder(), "Voice/A.wav", "user");
    Libraries::write (getRecordedSoundsFolder(), "R.wav", "recorded");
    Libraries::write (getUserSoundsFolder(), "R.wav", "user-r");
    Libraries::write (getSynthesisFolder(), "Basic/Sine.txt", "Sine");

    EXPECT_EQ (Libraries::read ({ "Voice\\A.wav", 0 }), "factory");
    EXPECT_EQ (Libraries::read ({ "Voice\\A.wav", 1 }), "factory");
    EXPECT_EQ (Libraries::read ({ "Voice\\A.wav", 2 }), "user");
    EXPECT_EQ (Libraries::read ({ "R.wav", 0 }), "recorded");
    EXPECT_EQ (Libraries::read ({ "R.wav", 3 }), "recorded");
    EXPECT_EQ (Libraries::read ({ "R.wav", 2 }), "user-r");
    EXPECT_EQ (Libraries::read ({ "R.wav", 1 }), "<none>");

    // Synthesis-library definitions exist but never open as sounds.
    EXPECT_TRUE (SoundLocation ("Basic\\Sine.txt", 6).exists());
    EXPECT_TRUE (SoundLocation ("Basic\\Sine.txt", 0).exists());
    EXPECT_FALSE (SoundLocation ("Basic\\Sine.txt", 1).exists());
    EXPECT_EQ (Libraries::read ({ "Basic\\Sine.txt", 6 }), "<none>");
    // A synthesis location is also found among the factory sounds.
    EXPECT_TRUE (SoundLocation ("Voice\\A.wav", 6).exists());

    for (int kind : { 4, 5 })
    {
        EXPECT_FALSE (SoundLocation ("Voice\\A.wav", kind).exists());
        EXPECT_EQ (Libraries::read ({ "Voice\\A.wav", kind }), "<none>");
    }
}

TEST (SoundLocation, RefusesPathsOutsideTheLibrary)
{
    Libraries libs;
    auto inside = Libraries::write (getDefaultSoundsFolder(), "ok.wav", "x");
    auto outside = Libraries::write (libs.appFolder.getFile(), "secret.wav", "secret");
    getDefaultSoundsFolder().getChildFile ("Folder.wav").createDirectory();
    ASSERT_TRUE (outside.createSymbolicLink (getDefaultSoundsFolder().getChildFile ("link.wav"), true));

    EXPECT_EQ (resolveInsideFolder (getDefaultSoundsFolder(), "ok.wav"), inside);
    EXPECT_EQ (resolveInsideFolder (getDefaultSoundsFolder(), ".\\ok.wav"), inside);

    EXPECT_EQ (findInsideFolder (getDefaultSoundsFolder(), "ok.wav"), StoredPathTarget::file);
    EXPECT_EQ (SoundLocation ("ok.wav", 0).findSoundFile(), StoredPathTarget::file);

    for (auto path : { "..\\secret.wav", "../secret.wav", "Sub\\..\\..\\secret.wav", "/etc/passwd", "\\etc\\passwd",
                       "~/secret.wav", "C:\\secret.wav", "Folder.wav", "", "missing.wav", "Sub\\missing.wav", "ok.wav\\x.wav",
                       "link.wav", "/dev/null" })
    {
        EXPECT_EQ (resolveInsideFolder (getDefaultSoundsFolder(), path), juce::File()) << path;
        EXPECT_FALSE (SoundLocation (path, 0).exists()) << path;
        EXPECT_EQ (createSoundInputStream ({ path, 0 }), nullptr) << path;

        // Only what is not there at all is missing; the rest is refused.
        const auto target = juce::String (path).contains ("missing") || juce::String (path).startsWith ("ok.wav")
                                ? StoredPathTarget::nothing : StoredPathTarget::refused;
        EXPECT_EQ (findInsideFolder (getDefaultSoundsFolder(), path), target) << path;
        EXPECT_EQ (SoundLocation (path, 0).findSoundFile(), target) << path;
    }
}

TEST (SoundLocation, StoredPathsUseBackslashes)
{
    EXPECT_EQ (storedPathToNative ("Basic\\Sine.txt"), "Basic/Sine.txt");
    EXPECT_EQ (nativePathToStored ("Basic/Sine.txt"), "Basic\\Sine.txt");
}

TEST (SharedAudioFormatManager, ReadsKnownFormatsAndRefusesOthers)
{
    Libraries libs;
    juce::SharedResourcePointer<SharedAudioFormatManager> formats;

    auto wav = getUserSoundsFolder().getChildFile ("tone.wav");
    {
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (wav), 48000, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> buffer (1, 480);
        buffer.clear();
        writer->writeFromAudioSampleBuffer (buffer, 0, 480);
    }
    Libraries::write (getUserSoundsFolder(), "noise.wav", "not audio at all");

    auto reader = formats->createSoundReader ({ "tone.wav", 2 });
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 480);
    EXPECT_EQ (formats->createSoundReader ({ "noise.wav", 2 }), nullptr);
    EXPECT_EQ (formats->createSoundReader ({ "missing.wav", 0 }), nullptr);
}

TEST (SharedAudioFormatManager, RefusesSoundsWhoseHeaderIsOutOfRange)
{
    Libraries libs;
    juce::SharedResourcePointer<SharedAudioFormatManager> formats;

    // The framework makes readers of all but those with no rate. A length no
    // file of those bytes could hold (here 2^32 - 100) is read by the sound
    // reader, and the file's, as at most the frames its bytes could hold,
    // header and all.
    struct Case { const char* name; juce::MemoryBlock bytes; bool usable; bool usableOverItsBytes = false; };
    const Case cases[] = {
        { "minus-five.aif", SoundFileBytes::aiff (-5, 16, 48000.0), false },
        { "many.wav", SoundFileBytes::wav (65535, 48000, 1), false },
        { "sixty-five.wav", SoundFileBytes::wav (65, 48000), false },
        { "negative-length.aif", SoundFileBytes::aiff (2, -100, 48000.0), false, true },
        { "no-rate.wav", SoundFileBytes::wav (2, 0), false },
        { "no-rate.aif", SoundFileBytes::aiff (2, 16, 0.0), false },
        { "too-slow.wav", SoundFileBytes::wav (2, 999), false },
        { "too-fast.wav", SoundFileBytes::wav (2, 768001), false },
        { "too-fast.aif", SoundFileBytes::aiff (2, 16, 1536000.0), false },
        { "widest-fastest.wav", SoundFileBytes::wav (64, 768000), true },
        { "slowest.aif", SoundFileBytes::aiff (1, 16, 1000.0), true },
    };
    for (auto& c : cases)
    {
        auto file = getUserSoundsFolder().getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        auto reader = formats->createSoundReader ({ c.name, SoundLocation::userSounds });
        EXPECT_EQ (reader != nullptr, c.usable || c.usableOverItsBytes) << c.name;
        if (reader != nullptr && c.usableOverItsBytes)
            EXPECT_TRUE (reader->lengthInSamples >= 0 && reader->lengthInSamples <= (juce::int64) c.bytes.getSize() / 4) << c.name;
        std::unique_ptr<juce::AudioFormatReader> direct (formats->createReaderFor (file));
        EXPECT_EQ (direct != nullptr, c.usable || c.usableOverItsBytes) << c.name;
        if (direct != nullptr && c.usableOverItsBytes)
            EXPECT_TRUE (direct->lengthInSamples >= 0 && direct->lengthInSamples <= (juce::int64) c.bytes.getSize() / 4) << c.name;
    }

    // No format read here can declare a rate that is not a number; a reader that does is refused too.
    struct Reader : juce::AudioFormatReader
    {
        Reader (double rate, unsigned int channels, juce::int64 length) : AudioFormatReader (nullptr, "test")
        {
            sampleRate = rate;
            numChannels = channels;
            lengthInSamples = length;
        }
        bool readSamples (int* const*, int, int, juce::int64, int) override { return false; }
    };
    EXPECT_TRUE (SharedAudioFormatManager::isUsable (Reader (48000.0, 2, 0)));
    for (auto rate : { std::nan (""), HUGE_VAL, -HUGE_VAL, -48000.0 })
        EXPECT_FALSE (SharedAudioFormatManager::isUsable (Reader (rate, 2, 100))) << rate;
    EXPECT_FALSE (SharedAudioFormatManager::isUsable (Reader (48000.0, 0, 100)));
    EXPECT_FALSE (SharedAudioFormatManager::isUsable (Reader (48000.0, 2, -1)));
}

// A pipe or a device named as a sound is never opened (a pipe opened to be
// read would wait for a writer), whichever reader is asked and however it is
// reached; the regular file beside them reads through every one.
TEST (SharedAudioFormatManager, OpensNoPipeNorDevice)
{
    Libraries libs;
    juce::SharedResourcePointer<SharedAudioFormatManager> formats;
    juce::AudioFormatManager framework;
    framework.registerBasicFormats();

    const auto folder = getUserSoundsFolder();
    const auto sound = SoundFileBytes::wav (1, 48000);
    ASSERT_TRUE (folder.getChildFile ("tone.wav").replaceWithData (sound.getData(), sound.getSize()));
    const auto pipe = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (pipe.createSymbolicLink (folder.getChildFile ("link-to-pipe.wav"), true));
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (folder.getChildFile ("zero.wav"), true));
    ASSERT_TRUE (juce::File ("/dev/urandom").createSymbolicLink (folder.getChildFile ("urandom.wav"), true));
    ASSERT_TRUE (folder.getChildFile ("folder.wav").createDirectory());

    PipeWatchdog watchdog (pipe);
    for (auto name : { "tone.wav", "pipe.wav", "link-to-pipe.wav", "zero.wav", "urandom.wav", "folder.wav" })
    {
        const bool regular = juce::String (name) == "tone.wav";
        const auto file = folder.getChildFile (name);
        EXPECT_EQ (RegularFileInputStream::open (file) != nullptr, regular) << name;
        EXPECT_EQ (formats->createSoundReader ({ name, SoundLocation::userSounds }) != nullptr, regular) << name;
        EXPECT_EQ (std::unique_ptr<juce::AudioFormatReader> (formats->createReaderFor (file)) != nullptr, regular) << name;
        EXPECT_EQ (std::unique_ptr<juce::AudioFormatReader> (
                       SharedAudioFormatManager::createReaderForRegularFile (framework, file)) != nullptr, regular) << name;
    }
    EXPECT_FALSE (watchdog.hadReader()) << "a pipe was opened to be read";

    // A stream reads and seeks as the framework's own does.
    auto stream = RegularFileInputStream::open (folder.getChildFile ("tone.wav"));
    ASSERT_NE (stream, nullptr);
    EXPECT_EQ (stream->getTotalLength(), (juce::int64) sound.getSize());
    juce::MemoryBlock read;
    stream->readIntoMemoryBlock (read);
    EXPECT_TRUE (read == sound);
    EXPECT_TRUE (stream->isExhausted());
    EXPECT_TRUE (stream->setPosition (8));
    char eight[8];
    ASSERT_EQ (stream->read (eight, 8), 8);
    EXPECT_EQ (juce::String (eight, 8), "WAVEfmt ");
    EXPECT_EQ (stream->getPosition(), 16);
}

TEST (Folders, UserFoldersAndPrivateTemporaryFolder)
{
    Libraries libs;
    EXPECT_TRUE (getProjectFilesFolder().isDirectory());
    EXPECT_TRUE (getRecordedSoundsFolder().isDirectory());
    EXPECT_TRUE (getUserSoundsFolder().isDirectory());
    EXPECT_EQ (getProjectFilesFolder().getParentDirectory().getFileName(), "SondrelDocuments");

    auto temp = getTempFolder();
    ASSERT_TRUE (temp.isDirectory());
    const auto name = temp.getFileName();
    EXPECT_TRUE (name.startsWith ("Sondrel-") && name.length() == 24 && name.substring (8).containsOnly ("0123456789abcdef"))
        << name;
    EXPECT_EQ (temp.getChildFile (".Sondrel-folder").loadFileAsString(), name + "\n");
    struct stat info;
    ASSERT_EQ (::stat (temp.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    temp.getChildFile ("left-by-someone.txt").replaceWithText ("x");
    deleteTempFolder();
    EXPECT_FALSE (temp.exists());
}

namespace
{
// The system's temporary folder of a test's own while it lives.
struct OwnTemporaryFolder
{
    juce::TemporaryFile sandbox;
    const juce::File tmp = sandbox.getFile();
    const bool hadPrevious = getenv ("TMPDIR") != nullptr;
    const juce::String previous { hadPrevious ? getenv ("TMPDIR") : "" };

    OwnTemporaryFolder()
    {
        tmp.createDirectory();
        setenv ("TMPDIR", tmp.getFullPathName().toRawUTF8(), 1);
    }

    ~OwnTemporaryFolder()
    {
        if (hadPrevious)
            setenv ("TMPDIR", previous.toRawUTF8(), 1);
        else
            unsetenv ("TMPDIR");
        tmp.deleteRecursively();
    }

    // A folder with a file inside, and the program's mark (a file ".Sondrel-folder"
    // whose text is the folder's name and a line end) holding the text given, if any.
    juce::File make (const juce::String& name, const juce::String& mark = {}) const
    {
        auto folder = tmp.getChildFile (name);
        folder.getChildFile ("inner").createDirectory();
        folder.getChildFile ("inner").getChildFile ("graph.filtergraph").replaceWithText ("x");
        if (mark.isNotEmpty())
            folder.getChildFile (".Sondrel-folder").replaceWithText (mark, false, false, "\n");
        return folder;
    }
};
} // namespace

// A killed program leaves its temporary folder; the next start removes every
// such folder that no running program holds, and nothing else: a folder goes
// only with the exact name the program gives (shown, or still hidden) and the
// program's mark inside.
TEST (Folders, AbandonedTemporaryFoldersAreRemovedAndHeldOnesKept)
{
    Libraries libs;
    const auto own = getTempFolder();
    ASSERT_TRUE (own.isDirectory());
    OwnTemporaryFolder temporary;
    const auto& tmp = temporary.tmp;

    struct Case { const char* name; const char* mark; bool removed; };
    const Case cases[] = {
        { "Sondrel-00000000001f2e3d", "Sondrel-00000000001f2e3d\n", true },
        { ".Sondrel-ffffffffffffffff", "Sondrel-ffffffffffffffff\n", true }, // killed before it was shown
        { "Sondrel-0123456789abcdef", nullptr, false },                       // no mark
        { ".Sondrel-0123456789abcdee", nullptr, false },                      // hidden, not marked yet
        { "Sondrel-00000000000000aa", "Sondrel-00000000000000bb\n", false },  // another folder's mark
        { "Sondrel-00000000000000cc", "Sondrel-00000000000000cc", false },    // not the mark's text
        { "Sondrel-0123456789ABCDEF", "Sondrel-0123456789ABCDEF\n", false },  // digits the program never writes
        { "Sondrel-00000000000000001", "Sondrel-00000000000000001\n", false }, // 17 digits
        { "Sondrel-0abc", "Sondrel-0abc\n", false },                          // 4 digits
        { "Sondrel-9", nullptr, false },
        { "Sondrel-notes", nullptr, false },
        { "Sondrel-1.0", nullptr, false },
        { "Sondrel-main", nullptr, false },
        { "Other-00000000001f2e3d", "Other-00000000001f2e3d\n", false },
    };
    for (auto& c : cases)
        temporary.make (c.name, c.mark);

    // Another running program holds its folder.
    const auto held = temporary.make ("Sondrel-00000000004c5b6a", "Sondrel-00000000004c5b6a\n");
    const int holder = ::open (held.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE (holder, 0);
    ASSERT_EQ (::flock (holder, LOCK_EX | LOCK_NB), 0);

    // Never through a link, nor anything but a folder.
    const auto outside = temporary.make ("outside", "Sondrel-000000000000000e\n");
    const auto link = tmp.getChildFile ("Sondrel-000000000000000e");
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    const auto plainFile = tmp.getChildFile ("Sondrel-000000000000000f");
    plainFile.replaceWithText ("Sondrel-000000000000000f\n");

    removeAbandonedTempFolders();

    for (auto& c : cases)
        EXPECT_NE (tmp.getChildFile (c.name).exists(), c.removed) << c.name;
    for (auto& c : cases)
        if (! c.removed)
            EXPECT_TRUE (tmp.getChildFile (c.name).getChildFile ("inner/graph.filtergraph").existsAsFile()) << c.name;
    EXPECT_TRUE (held.getChildFile ("inner").getChildFile ("graph.filtergraph").existsAsFile());
    EXPECT_TRUE (outside.getChildFile ("inner").getChildFile ("graph.filtergraph").existsAsFile());
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (plainFile.existsAsFile());

    // This process holds its own folder as long as it lives.
    const int probe = ::open (own.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE (probe, 0);
    EXPECT_NE (::flock (probe, LOCK_EX | LOCK_NB), 0);
    ::close (probe);
    EXPECT_TRUE (own.isDirectory());

    ::close (holder);
}

namespace
{
// A child process that mounts a tmpfs at a folder, and binds another folder
// at a second one, in a mount namespace of its own, which no other test or
// program sees, and holds them until this object ends (or this process does).
// This process reaches the child's view of the files through root(). Once
// forked, the child makes system calls only.
class ChildMounts
{
public:
    // Mounts the tmpfs at the folder and writes a file "kept" on it, and binds
    // the folder bound at boundAt.
    ChildMounts (const juce::File& mountPoint, const juce::File& bound, const juce::File& boundAt)
    {
        const std::string target = mountPoint.getFullPathName().toStdString();
        const std::string kept = target + "/kept";
        const std::string bindSource = bound.getFullPathName().toStdString();
        const std::string bindTarget = boundAt.getFullPathName().toStdString();
        int report[2], hold[2];
        if (::pipe2 (report, O_CLOEXEC) != 0)
        {
            outcome = { "pipe2", errno };
            return;
        }
        if (::pipe2 (hold, O_CLOEXEC) == 0)
            pid = ::fork();
        if (pid == 0)
        {
            ::close (report[0]);
            ::close (hold[1]);
            outcome = mountInChild (target.c_str(), kept.c_str(), bindSource.c_str(), bindTarget.c_str());
            char end;
            if (::write (report[1], &outcome, sizeof (outcome)) == (ssize_t) sizeof (outcome) && outcome.call == nullptr)
                while (::read (hold[0], &end, 1) < 0 && errno == EINTR) {}
            _exit (0);
        }
        if (pid < 0)
            outcome = { "pipe2 or fork", errno };
        ::close (report[1]);
        if (pid > 0)
        {
            ::close (hold[0]);
            holding = hold[1];
            if (::read (report[0], &outcome, sizeof (outcome)) != (ssize_t) sizeof (outcome))
                outcome = { "the child, which ended before it said how it went", 0 };
        }
        ::close (report[0]);
    }

    ~ChildMounts()
    {
        if (holding >= 0)
            ::close (holding);
        if (pid > 0)
            ::waitpid (pid, nullptr, 0);
    }

    bool mounted() const { return outcome.call == nullptr; }
    // Whether it failed for want of the right to mount (not root, no namespaces).
    bool notPermitted() const { return outcome.error == EPERM || outcome.error == EACCES; }
    std::string failure() const
    {
        return std::string (outcome.call) + (outcome.error != 0 ? std::string (": ") + strerror (outcome.error) : "");
    }
    // The child's root: its files as it sees them, the tmpfs included.
    juce::File root() const { return juce::File ("/proc/" + juce::String (pid) + "/root"); }

private:
    // The call that failed and its error; no call when all went well.
    struct Outcome { const char* call = nullptr; int error = 0; };

    // In the child.
    static Outcome mountInChild (const char* target, const char* kept, const char* bindSource, const char* bindTarget)
    {
        if (::unshare (CLONE_NEWNS) != 0)
            return { "unshare", errno };
        if (::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return { "mount --make-rprivate /", errno };
        if (::mount ("tmpfs", target, "tmpfs", 0, "size=1m") != 0)
            return { "mount -t tmpfs", errno };
        const int file = ::open (kept, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (file < 0 || ::write (file, "x", 1) != 1)
            return { "writing on the tmpfs", errno };
        ::close (file);
        if (::mount (bindSource, bindTarget, nullptr, MS_BIND, nullptr) != 0)
            return { "mount --bind", errno };
        return {};
    }

    Outcome outcome;
    pid_t pid = -1;
    int holding = -1;
};

dev_t deviceOf (const juce::File& file)
{
    struct stat info;
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_dev : 0;
}
} // namespace

// A file system mounted in an abandoned folder is not the folder's, nor is a
// folder of its own file system bound there: the sweep removes what lies on
// the folder's own mount, a link as a link, and leaves what is mounted below
// with its files, and the folders that lead to it. Where the system does not
// tell mounts, a bound folder cannot be told from the folder's own: no folder
// inside is entered, and only the files beside them go.
TEST (Folders, AbandonedFolderIsRemovedOnlyOnItsOwnFileSystem)
{
    const juce::StringArray ownMountRemoved { "inner", "inner/bound", "inner/bound/song.wav", "inner/mounted", "inner/mounted/kept" };
    const juce::StringArray foldersKept { "deep", "deep/er", "deep/er/still", "deep/er/still/track0.filtergraph", "deep/up",
                                          "inner", "inner/bound", "inner/bound/song.wav", "inner/graph.filtergraph",
                                          "inner/mounted", "inner/mounted/kept" };
    struct Case { const char* system; int statxError, withoutMountId; const juce::StringArray& left; };
    const Case cases[] = {
        { "mounts told", 0, 0, ownMountRemoved },
        { "statx without a mount id (before Linux 5.8)", 0, 1, foldersKept },
        { "statx refused (a sandbox)", EPERM, 0, foldersKept },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.system);
        OwnTemporaryFolder temporary;
        const auto abandoned = temporary.make ("Sondrel-00000000001f2e3d", "Sondrel-00000000001f2e3d\n");
        ASSERT_TRUE (abandoned.getChildFile ("inner/mounted").createDirectory());
        ASSERT_TRUE (abandoned.getChildFile ("deep/er/still").createDirectory());
        ASSERT_TRUE (abandoned.getChildFile ("deep/er/still/track0.filtergraph").replaceWithText ("x"));
        const auto outside = temporary.tmp.getChildFile ("outside.txt");
        ASSERT_TRUE (outside.replaceWithText ("x"));
        ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), abandoned.getChildFile ("link").getFullPathName().toRawUTF8()), 0);
        ASSERT_EQ (::symlink (temporary.tmp.getFullPathName().toRawUTF8(), abandoned.getChildFile ("deep/up").getFullPathName().toRawUTF8()), 0);

        const auto music = temporary.tmp.getChildFile ("music");
        ASSERT_TRUE (music.createDirectory());
        ASSERT_TRUE (music.getChildFile ("song.wav").replaceWithText ("x"));
        ASSERT_TRUE (abandoned.getChildFile ("inner/bound").createDirectory());

        ChildMounts mounts (abandoned.getChildFile ("inner/mounted"), music, abandoned.getChildFile ("inner/bound"));
        if (! mounts.mounted() && mounts.notPermitted())
            GTEST_SKIP() << "Mounting in a mount namespace of its own needs root (" << mounts.failure() << ")";
        ASSERT_TRUE (mounts.mounted()) << mounts.failure();

        // The sweep looks where the child sees the mounts.
        const auto seen = mounts.root().getChildFile (temporary.tmp.getFullPathName().substring (1));
        setenv ("TMPDIR", seen.getFullPathName().toRawUTF8(), 1);
        const auto folder = seen.getChildFile (abandoned.getFileName());
        ASSERT_NE (deviceOf (folder.getChildFile ("inner/mounted")), deviceOf (folder));

        {
            const systemcallfaults::Failing refused (systemcallfaults::statxError, c.statxError);
            const systemcallfaults::Failing untold (systemcallfaults::statxWithoutMountId, c.withoutMountId);
            removeAbandonedTempFolders();
        }

        juce::StringArray left;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories,
                                                                juce::File::FollowSymlinks::no))
            left.add (entry.getFile().getRelativePathFrom (folder));
        left.sort (false);
        EXPECT_EQ (left, c.left);
        EXPECT_EQ (folder.getChildFile ("inner/mounted/kept").loadFileAsString(), "x");
        EXPECT_EQ (music.getChildFile ("song.wav").loadFileAsString(), "x");
        EXPECT_TRUE (outside.existsAsFile());
        EXPECT_TRUE (temporary.tmp.isDirectory());
    }
}

// Where the file system has no locks on folders, or cannot rename without
// replacing (NFS, some FUSE file systems), the temporary folder is made all
// the same, private and marked; a start's sweep leaves what it cannot lock.
TEST (Folders, TemporaryFolderIsMadeWithoutLocksOrExclusiveRenames)
{
    Libraries libs;
    OwnTemporaryFolder temporary;
    struct Case { int flockError, renameError; };
    const Case cases[] = { { EOPNOTSUPP, 0 }, { ENOLCK, 0 }, { EINVAL, 0 }, { 0, EINVAL }, { 0, ENOSYS }, { ENOSYS, EOPNOTSUPP } };
    for (auto& c : cases)
    {
        SCOPED_TRACE (std::string ("flock: ") + strerror (c.flockError) + ", renameat2: " + strerror (c.renameError));
        deleteTempFolder();
        const auto abandoned = temporary.make ("Sondrel-00000000001f2e3d", "Sondrel-00000000001f2e3d\n");
        juce::File made;
        {
            const systemcallfaults::Failing locks (systemcallfaults::flockError, c.flockError);
            const systemcallfaults::Failing renames (systemcallfaults::renameat2Error, c.renameError);
            made = createTempFolder();
            removeAbandonedTempFolders();
        }

        ASSERT_NE (made, juce::File());
        EXPECT_EQ (made, getTempFolder());
        struct stat info;
        ASSERT_EQ (::stat (made.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & 0777, 0700u);
        EXPECT_EQ (made.getChildFile (".Sondrel-folder").loadFileAsString(), made.getFileName() + "\n");
        EXPECT_FALSE (made.getSiblingFile ("." + made.getFileName()).exists());

        // Held where there are locks.
        const int probe = ::open (made.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE (probe, 0);
        EXPECT_EQ (::flock (probe, LOCK_EX | LOCK_NB) != 0, c.flockError == 0);
        ::close (probe);

        EXPECT_EQ (abandoned.exists(), c.flockError != 0);
        abandoned.deleteRecursively();
    }
}
