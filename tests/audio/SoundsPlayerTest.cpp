/*
 * Exercises the sound player against a document with no audio device: transport states, gain and
 * mute, gesture sources on tracks, commands, change broadcasts, renders to files and restoring the
 * known plug-in list. The fixture creates one track and draws gestures whose oscillator is a
 * constant expression, so a block's samples equal the summed gesture gains and can be compared
 * exactly. Blocks are pulled by calling getNextAudioBlock directly, after each test sets the
 * transport state and playhead. Render tests add a helper that locks a folder and a guard that
 * caps file size, to force writes to fail and check that an existing file survives.
 */
#include "AudioTestSupport.h"

#include "audio/SoundsPlayer.h"
#include "model/AudioMediator.h"
#include "model/Gesture.h"
#include "base/Keys.h"

#include <csignal>
#include <limits>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace audiotest;

namespace
{
using Invocation = juce::ApplicationCommandTarget::InvocationInfo;

// Counts change callbacks; broadcasts arrive through the message loop, so tests pump messages
// before reading the count.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// A document and a player without a device, with one track, and gestures whose
// oscillator is the expression "1", so a block holds exactly the gesture's gain.
struct PlayerTest : ::testing::Test
{
    // graph and track name the player's first track, with id 0; the tests expect each drawn
    // gesture's source to land on it.
    PlayerTest()
    {
        ctx.context.audioMediator = &document;
        ctx.context.soundsPlayer = &player;
        graph = player.createTrack (0);
        track = &graph->getTrack();
    }

    ~PlayerTest() override
    {
        // Gestures are cleared while the context still names the document and player, since
        // deleting a gesture takes its source out of the player and its tracks, as the track test
        // checks.
        document.getGestures().clear();
        ctx.context.soundsPlayer = nullptr;
        ctx.context.audioMediator = nullptr;
    }

    // Builds a gesture from drawn points over a file in the synthesis library and hands ownership
    // to the document's gesture list; by default it uses the expression oscillator.
    Gesture& draw (std::initializer_list<juce::Point<float>> points, const juce::String& file = "Basic\\Expr.txt")
    {
        Gesture::DrawnPoints drawn;
        for (auto p : points)
            drawn.add (p);
        auto gesture = Gesture::createFromDrawing ("%SynthesisLib%/" + file, drawn);
        return *document.getGestures().add (gesture.release());
    }

    // The last gesture end, where a render stops.
    double projectEnd() const
    {
        // getProjectTimeSpan fills both values through out-parameters; only the end is used.
        double start, end;
        document.getProjectTimeSpan (start, end);
        return end;
    }

    // Pulls one block straight from the player, as an audio callback would, into a fresh stereo
    // buffer of n samples.
    juce::AudioBuffer<float> block (int n = blockSize)
    {
        juce::AudioBuffer<float> buffer (2, n);
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, n));
        return buffer;
    }

    // The invocation method matters: Play toggles when it comes from a key press but only starts
    // playback when it comes from a menu.
    bool perform (int command, bool fromKey)
    {
        Invocation info (command);
        info.invocationMethod = fromKey ? Invocation::fromKeyPress : Invocation::fromMenu;
        return player.perform (info);
    }

    TestContext ctx;
    // Member order sets construction order: the context and synthesis folder exist before the
    // document and player, and the player is destroyed before the document.
    SynthesisFolder synthesis { ctx, "1" };
    AudioMediator document;
    SoundsPlayer player { ctx.deviceManager, ctx.pluginFormatManager };
    AudioTrackGraph* graph = nullptr;
    AudioTrack* track = nullptr;
};

juce::File renderFolder (TestContext& ctx)
{
    // All render tests write into this one folder, so counting its files shows whether a failed
    // render left anything behind.
    auto folder = ctx.documents.getFile().getChildFile ("Renders");
    folder.createDirectory();
    return folder;
}

// Makes a folder refuse new entries: immutable (which binds a privileged user
// too) or else read-only. False when neither holds on this file system.
bool setFolderLocked (const juce::File& folder, bool locked)
{
    bool immutable = false;
    // O_DIRECTORY makes the open fail unless the path is a directory; the descriptor serves only
    // the flag ioctls.
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0)
    {
        int flags = 0;
        // Reading the current flags first keeps the other attribute bits when the immutable bit is
        // set or cleared.
        if (::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0)
        {
            flags = locked ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            // Setting the immutable flag usually needs elevated rights, so failure here is
            // expected for an ordinary user and leads to the read-only fallback below.
            immutable = ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close (fd);
    }

    // Unlocking clears read-only after the immutable bit was cleared above; the result reports
    // only the read-only change.
    if (! locked)
        return folder.setReadOnly (false);

    if (! immutable)
        folder.setReadOnly (true);

    // The lock is proven by trying to create a file, since a privileged user may still write into
    // a read-only folder; a successful probe means the folder is not locked, and the probe is
    // removed again.
    const auto probe = folder.getChildFile ("probe");
    if (probe.create().wasOk())
    {
        probe.deleteFile();
        return false;
    }
    return true;
}
} // namespace

TEST_F (PlayerTest, TransportStatesDecideWhatSoundsAndWhetherThePlayheadMoves)
{
    player.prepareToPlay (blockSize, rate);
    draw ({ { 0.0f, 60.0f }, { 10.0f, 62.0f } });

    // Each raw state value is paired with whether the second block sounds and whether the playhead
    // moves over the two blocks.
    struct Case { int state; bool sounds; bool moves; };
    const Case cases[] = { { 0, false, false }, { 1, true, false }, { 2, true, true },
                           { 3, true, false }, { 4, false, false } };

    for (const auto& c : cases)
    {
        // The preview-tone state is reached by starting a test tone rather than through
        // setTransportState.
        if (c.state == SoundsPlayer::previewTone)
            player.startTestTone (1000.0, 0.5);
        else
            player.setTransportState (c.state);
        // The playhead is set after the state, at 1 s, inside the gesture drawn from 0 to 10 s.
        player.setPlayheadSeconds (1.0);

        // The first block absorbs any gain ramp after the state change; only the second block is
        // checked.
        block();
        const auto second = block();
        EXPECT_EQ (second.getMagnitude (0, blockSize) > 0.0f, c.sounds) << "state " << c.state;
        // One second is 48000 samples at the test rate; a moving playhead advances by both pulled
        // blocks.
        EXPECT_EQ (player.getPlayheadSamples(), c.moves ? 48000 + 2 * blockSize : 48000) << "state " << c.state;

        if (c.state == SoundsPlayer::previewTone)
            EXPECT_NEAR (second.getMagnitude (0, blockSize), 0.5f, 0.01f);
        if (c.state == SoundsPlayer::playing)
            EXPECT_EQ (second.getSample (1, 100), 1.0f); // the mix's output, not doubled
    }
}

TEST_F (PlayerTest, EachBlockTakesPositionPitchAndGainFromTheGesture)
{
    player.prepareToPlay (blockSize, rate);
    // The gesture spans 1.0 to 2.0 s; its pitch rises from 60 to 72 at 1.5 s, then falls to 66.
    auto& gesture = draw ({ { 1.0f, 60.0f }, { 1.5f, 72.0f }, { 2.0f, 66.0f } }, "Basic\\Sine.txt");
    auto* source = gesture.getAudioSource();
    ASSERT_NE (source, nullptr);
    EXPECT_TRUE (track->containsGestureSource (source));

    player.setTransportState (SoundsPlayer::draggingStart);
    // At 1.25 s the source sits 0.25 s into the gesture, and the curve halfway between 60 and 72
    // gives pitch 66.
    player.setPlayheadSeconds (1.25);
    block();
    EXPECT_DOUBLE_EQ (source->getPosition(), 0.25);
    EXPECT_DOUBLE_EQ (source->getPitch(), gesture.getPitchAt (0.25));
    EXPECT_NEAR (source->getPitch(), 66.0, 1e-9);
    EXPECT_FLOAT_EQ (source->getTargetGain(), 1.0f);

    // At 2.5 s, past the gesture's end, the position still follows the playhead (1.5 s in) while
    // the output is silent.
    player.setPlayheadSeconds (2.5);
    EXPECT_EQ (block().getMagnitude (0, blockSize), 0.0f);
    EXPECT_DOUBLE_EQ (source->getPosition(), 1.5);
}

TEST_F (PlayerTest, MuteAndGainDivisorScaleEveryGesture)
{
    player.prepareToPlay (blockSize, rate);
    draw ({ { 0.0f, 60.0f }, { 10.0f, 62.0f } });
    player.setTransportState (SoundsPlayer::draggingStart);
    player.setPlayheadSeconds (1.0);

    struct Case { int divisor; bool muted; float level; };
    // Levels follow 1 / divisor; divisors 0 and -4 play at full level like 1, and muting gives
    // silence whatever the divisor.
    const Case cases[] = { { 1, false, 1.0f }, { 2, false, 0.5f }, { 3, false, 1.0f / 3.0f },
                           { 0, false, 1.0f }, { -4, false, 1.0f }, { 2, true, 0.0f } };

    for (const auto& c : cases)
    {
        player.setGainDivisor (c.divisor);
        player.setMuted (c.muted);
        block(); // the change ramps over this block
        const auto steady = block();
        // The first left sample and the last right sample both match, so the level holds across
        // the whole steady block.
        EXPECT_FLOAT_EQ (steady.getSample (0, 0), c.level) << c.divisor;
        EXPECT_FLOAT_EQ (steady.getSample (1, blockSize - 1), c.level) << c.divisor;
    }

    // The last case left the player muted, so the key command toggles mute off.
    perform (SoundsPlayer::muteCommand, true);
    EXPECT_FALSE (player.isMuted());
}

TEST_F (PlayerTest, GestureWithoutLengthIsSilent)
{
    player.prepareToPlay (blockSize, rate);
    juce::ValueTree tree (Keys::Gesture);
    tree.setProperty (Keys::GestureSynthMethod, "BasicOscillator", nullptr);
    tree.setProperty (Keys::OriginalFile, "Basic\\Expr.txt", nullptr);
    tree.setProperty (Keys::CueTime, 1.0, nullptr);
    // The tree is built by hand so the cue length can be exactly zero beside a normal cue time and
    // pitch range.
    tree.setProperty (Keys::CueLength, 0.0, nullptr);
    tree.setProperty (Keys::MinMidics, 60.0, nullptr);
    tree.setProperty (Keys::MaxMidics, 63.0, nullptr);
    // The gesture still gets an audio source; the point is that this source outputs silence, not
    // that it is absent.
    auto* gesture = document.getGestures().add (new Gesture (tree));
    ASSERT_NE (gesture->getAudioSource(), nullptr);

    player.setTransportState (SoundsPlayer::draggingStart);
    player.setPlayheadSeconds (1.0); // p would be 0 / 0
    block();
    // Two blocks again, so a ramp after the state change cannot hide sound in a steady block.
    EXPECT_EQ (block().getMagnitude (0, blockSize), 0.0f);
}

TEST_F (PlayerTest, OutOfRangeCurvesNeverPutNonFiniteSamplesOut)
{
    // A project file may hold any finite curve value; beside a sane gesture, one
    // whose amplitude overflows a float gain adds nothing and the sum stays finite.
    player.prepareToPlay (blockSize, rate);
    auto& sane = draw ({ { 0.0f, 60.0f }, { 10.0f, 62.0f } });
    auto& broken = draw ({ { 0.0f, 60.0f }, { 10.0f, 62.0f } });
    player.setTransportState (SoundsPlayer::draggingStart);
    player.setPlayheadSeconds (1.0);

    // Replaces the amplitude curve with a flat line at the given value between times 0 and 1.
    auto setAmplitude = [] (Gesture& gesture, double value)
    {
        gesture.getAmplitudeEnvelope().clear();
        gesture.getAmplitudeEnvelope().addPoint (0.0, value);
        gesture.getAmplitudeEnvelope().addPoint (1.0, value);
    };

    // Pulls three blocks and fails at the first non-finite sample, naming the value, the block and
    // the index.
    auto allFinite = [&] (double value)
    {
        juce::AudioBuffer<float> out;
        for (int i = 0; i < 3; ++i)
        {
            out = block();
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < blockSize; ++k)
                    if (! std::isfinite (out.getSample (c, k)))
                        return ::testing::AssertionFailure() << value << ": block " << i << " sample " << k;
        }
        return ::testing::AssertionSuccess();
    };

    // Values far beyond float range, up to the largest double, each used as the broken gesture's
    // flat amplitude.
    for (double value : { 1.0e300, -1.0e300, std::numeric_limits<double>::max() })
    {
        setAmplitude (broken, value);
        EXPECT_TRUE (allFinite (value));
        // The right-channel sample is exactly 1.0, the sane gesture's part alone, so the broken
        // gesture adds nothing.
        EXPECT_EQ (block().getSample (1, 10), 1.0f) << value;
    }

    // Two gains that are each a float, but whose sum is not.
    setAmplitude (sane, 3.0e38);
    setAmplitude (broken, 3.0e38);
    EXPECT_TRUE (allFinite (3.0e38));
}

TEST_F (PlayerTest, CommandsHaveTheirTextsKeysAndEffects)
{
    juce::Array<juce::CommandID> commands;
    player.getAllCommands (commands);
    // The player offers exactly these five command ids, in this order.
    EXPECT_EQ (commands, juce::Array<juce::CommandID> ({ 400, 401, 402, 403, 404 }));

    struct Case { int id; const char* name; const char* description; juce::KeyPress key; };
    const Case cases[] = {
        { 400, "Play", "Start playback", juce::KeyPress (juce::KeyPress::spaceKey) },
        { 401, "Stop", "Stop playback", juce::KeyPress() },
        { 402, "Return", "Set playhead to start", juce::KeyPress (juce::KeyPress::returnKey) },
        { 403, "Record", "Start recording", juce::KeyPress ('r') },
        { 404, "'M' Key' pressed", "Mute Audio", juce::KeyPress ('m') },
    };
    for (const auto& c : cases)
    {
        juce::ApplicationCommandInfo info (c.id);
        player.getCommandInfo (c.id, info);
        EXPECT_EQ (info.shortName, c.name);
        EXPECT_EQ (info.description, c.description);
        EXPECT_EQ (info.categoryName, "play");
        // Stop has no default key, so its case holds an invalid KeyPress and expects an empty
        // list.
        if (c.key.isValid())
            EXPECT_EQ (info.defaultKeypresses, juce::Array<juce::KeyPress> ({ c.key })) << c.name;
        else
            EXPECT_TRUE (info.defaultKeypresses.isEmpty());
    }

    player.setPlayheadSamples (1000);

    // Play from a key toggles; from the menu it plays; neither moves the playhead.
    EXPECT_TRUE (perform (400, true));
    EXPECT_EQ (player.getTransportState(), SoundsPlayer::playing);
    perform (400, false);
    EXPECT_EQ (player.getTransportState(), SoundsPlayer::playing);
    perform (400, true);
    EXPECT_EQ (player.getTransportState(), SoundsPlayer::stopped);
    // From the test-tone state, a key press on Play still leads to playing.
    player.startTestTone (440.0, 0.1);
    perform (400, true);
    EXPECT_EQ (player.getTransportState(), SoundsPlayer::playing);
    EXPECT_EQ (player.getPlayheadSamples(), 1000);

    perform (401, false);
    EXPECT_EQ (player.getTransportState(), SoundsPlayer::stopped);
    EXPECT_EQ (player.getPlayheadSamples(), 1000);

    // Record reports itself handled and leaves the playhead where it was.
    EXPECT_TRUE (perform (403, false));
    EXPECT_EQ (player.getPlayheadSamples(), 1000);
    // Return moves the playhead to sample 0.
    perform (402, true);
    EXPECT_EQ (player.getPlayheadSamples(), 0);

    perform (404, true);
    EXPECT_TRUE (player.isMuted());
    // An id outside the five still makes perform return true.
    EXPECT_TRUE (perform (999, false));
}

TEST_F (PlayerTest, StopReturnsToTheStartOnlyWhenPlaying)
{
    player.prepareToPlay (blockSize, rate);
    player.setTransportState (SoundsPlayer::playing);
    player.setPlayheadSamples (5);
    // Stopping while playing moves the playhead to the given seconds: 12 s at 48000 Hz is 576000
    // samples.
    player.stop (12);
    EXPECT_EQ (player.getPlayheadSamples(), 12 * 48000);
    EXPECT_EQ (player.getTransportState(), SoundsPlayer::stopped);

    // Outside the playing state, stop ignores its argument and returns the playhead to 0.
    player.startTestTone (500.0, 0.1);
    player.stop (12);
    EXPECT_EQ (player.getPlayheadSamples(), 0);
    EXPECT_DOUBLE_EQ (player.getPlayheadSeconds(), 0.0);
}

TEST_F (PlayerTest, EveryChangeOfTransportStateIsBroadcast)
{
    ChangeCounter counter;
    player.addChangeListener (&counter);

    // Each transport change is broadcast asynchronously, so the count is read only after pumping
    // messages.
    player.setTransportState (SoundsPlayer::playing);
    pumpMessages (30);
    EXPECT_EQ (counter.count, 1);
    perform (401, false);
    pumpMessages (30);
    EXPECT_EQ (counter.count, 2);
    player.setStopped(); // no change, no message
    pumpMessages (30);
    EXPECT_EQ (counter.count, 2);
    // Entering the test-tone state counts as a change.
    player.startTestTone (300.0, 0.1);
    pumpMessages (30);
    EXPECT_EQ (counter.count, 3);

    player.removeChangeListener (&counter);
}

TEST_F (PlayerTest, TracksTakeSourcesAndLeaveTheMixBeforeTheyGo)
{
    player.prepareToPlay (blockSize, rate);
    // Track graphs are looked up by the id passed to createTrack; an id never created gives null.
    auto* second = player.createTrack (7);
    EXPECT_EQ (player.getTrackGraph (7), second);
    EXPECT_EQ (player.getTrackGraph (3), nullptr);
    EXPECT_EQ (player.getMix().getNumTracks(), 2);

    auto& gesture = draw ({ { 0.0f, 60.0f }, { 10.0f, 62.0f } });
    auto* source = gesture.getAudioSource();
    EXPECT_TRUE (track->containsGestureSource (source));

    // The gesture's assigned track becomes 1, not the graph's id 7.
    player.moveSourceToTrack (source, second);
    EXPECT_EQ (gesture.getAssignedTrack(), 1);
    EXPECT_FALSE (track->containsGestureSource (source));
    EXPECT_TRUE (second->getTrack().containsGestureSource (source));
    // Moving a source to the track it already sits on keeps a single copy.
    player.moveSourceToTrack (source, second);
    EXPECT_EQ (second->getTrack().getNumGestureSources(), 1);

    juce::KnownPluginList noPlugins;
    AudioTrackGraph stranger (ctx.pluginFormatManager, noPlugins, 9);
    // A graph the player did not create is refused, and the gesture keeps its assignment.
    player.moveSourceToTrack (source, &stranger);
    EXPECT_EQ (gesture.getAssignedTrack(), 1);

    player.setTransportState (SoundsPlayer::playing);
    block();
    // The moved source still sounds at gain 1 from the second track.
    EXPECT_EQ (block().getSample (0, 3), 1.0f);

    // The track leaves the mix, then goes; the source stays with the player.
    player.removeTrackGraph (second);
    EXPECT_EQ (player.getMix().getNumTracks(), 1);
    EXPECT_EQ (player.getTrackGraphs().size(), 1);
    EXPECT_EQ (player.getGestureSources().size(), 1);
    // With its track gone the source sits on no track, so nothing sounds.
    EXPECT_EQ (block().getMagnitude (0, blockSize), 0.0f);

    // A deleted gesture takes its source out of the tracks and the player.
    player.moveSourceToTrack (source, graph);
    // Clearing the document's gestures deletes them; each deletion removes its source from the
    // player and from the track.
    document.getGestures().clear();
    EXPECT_EQ (player.getGestureSources().size(), 0);
    EXPECT_EQ (track->getNumGestureSources(), 0);
    EXPECT_EQ (block().getMagnitude (0, blockSize), 0.0f);
}

TEST_F (PlayerTest, RenderWritesWholeBlocksFromTheStartToTheLastGestureEnd)
{
    // Never prepared: the render runs at the fallback rate and block size.
    draw ({ { 1.0f, 60.0f }, { 3.5f, 64.0f } });
    // The render's state change is broadcast; at least one message must arrive.
    ChangeCounter counter;
    player.addChangeListener (&counter);

    const auto folder = renderFolder (ctx);
    // The upper-case name shows that the format is picked from the extension regardless of case;
    // the AIFF name covers a second format.
    for (auto* name : { "out.wav", "OUT.WAV", "out.aif" })
    {
        const auto file = folder.getChildFile (name);
        // The span runs from 1.0 s to the gesture end at 3.5 s: 2.5 s at 48000 Hz is 120000
        // samples, rounded up to 235 blocks of 512, or 120320 samples.
        ASSERT_TRUE (player.renderToFile (file, 1.0f, projectEnd())) << name;

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, 235 * 512) << name;
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ (reader->sampleRate, 48000.0);

        juce::AudioBuffer<float> content (2, (int) reader->lengthInSamples);
        reader->read (&content, 0, content.getNumSamples(), 0, true, true);
        // File sample 48000 is 2.0 s in project time, inside the gesture, where the constant
        // oscillator gives 1.0.
        EXPECT_NEAR (content.getSample (0, 48000), 1.0f, 1e-6f);

        EXPECT_EQ (player.getTransportState(), SoundsPlayer::stopped);
        // The render leaves the player stopped with the playhead after the last rendered block:
        // 48000 + 120320.
        EXPECT_EQ (player.getPlayheadSamples(), 48000 + 235 * 512);
    }
    // The three renders leave three files and nothing else.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 3);

    pumpMessages (30);
    EXPECT_GE (counter.count, 1);
    player.removeChangeListener (&counter);
}

TEST_F (PlayerTest, FailedRenderWritesNothingAndKeepsAnExistingFile)
{
    draw ({ { 0.0f, 60.0f }, { 0.5f, 64.0f } });
    const auto folder = renderFolder (ctx);

    // An extension without a format.
    EXPECT_FALSE (player.renderToFile (folder.getChildFile ("out.xyz"), 0.0f, projectEnd()));
    // The unknown extension produces no file at all, not even an empty one.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0);
    EXPECT_EQ (player.getTransportState(), SoundsPlayer::stopped);

    // A file that cannot be written leaves the previous one whole.
    const auto target = folder.getChildFile ("previous.wav");
    // Existing content that the failed render must leave untouched.
    target.replaceWithText ("the previous render");
    // When neither lock holds, the folder is unlocked again and the rest is skipped, since the
    // render could not be made to fail.
    if (! setFolderLocked (folder, true))
    {
        setFolderLocked (folder, false);
        GTEST_SKIP() << "this file system cannot lock a folder";
    }

    const bool rendered = player.renderToFile (target, 0.0f, projectEnd());
    // The folder is unlocked before any check, so it never stays locked for the steps that follow.
    setFolderLocked (folder, false);

    EXPECT_FALSE (rendered);
    EXPECT_EQ (target.loadFileAsString(), "the previous render");
    // Exactly one file: no partial or temporary output remains beside the kept one.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_EQ (player.getTransportState(), SoundsPlayer::stopped);
}

namespace
{
// Files written by this process may grow to at most the given size, as on a
// full disk; writes beyond it fail instead of raising a signal.
struct FileSizeLimit
{
    explicit FileSizeLimit (rlim_t bytes)
    {
        // SIGXFSZ is ignored so that a write past the limit fails with an error instead of ending
        // the process; the old handler is saved for restoring.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        ::getrlimit (RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        // Only the soft limit changes; the hard limit stays as it was.
        limited.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &limited);
    }

    // Restores the limit, then the signal handler, in the reverse order of the constructor.
    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};
} // namespace

TEST_F (PlayerTest, RenderThatRunsOutOfSpaceFailsAndKeepsTheExistingFile)
{
    draw ({ { 0.0f, 60.0f }, { 2.0f, 64.0f } });
    const auto folder = renderFolder (ctx);

    // Each format is first rendered without a limit to learn its full size.
    for (auto* extension : { ".wav", ".aif", ".ogg" })
    {
        const auto whole = folder.getChildFile (juce::String ("whole") + extension);
        ASSERT_TRUE (player.renderToFile (whole, 0.0f, projectEnd())) << extension;
        const auto size = whole.getSize();

        // The space runs out in the middle, or only for the last bytes.
        for (auto room : { size / 2, size - 1 })
        {
            const auto target = folder.getChildFile (juce::String ("previous") + extension);
            target.replaceWithText ("the previous render");

            bool rendered;
            {
                // The limit lives only for this render; the inner block lifts it before the checks
                // and before the next unlimited render.
                FileSizeLimit limit ((rlim_t) room);
                rendered = player.renderToFile (target, 0.0f, projectEnd());
            }

            EXPECT_FALSE (rendered) << extension << " " << room << " of " << size;
            EXPECT_EQ (target.loadFileAsString(), "the previous render") << extension << " " << room;
            // Two files: the whole render and the kept previous one, with nothing partial left.
            EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 2) << extension << " " << room;
            EXPECT_EQ (player.getTransportState(), SoundsPlayer::stopped);
            target.deleteFile();
        }
        whole.deleteFile();
    }
}

TEST_F (PlayerTest, RenderOfAnUnboundedSpanOrStartFailsAndWritesNothing)
{
    // A project file's gesture lasting far beyond any render.
    auto& gesture = draw ({ { 0.0f, 60.0f }, { 0.5f, 64.0f } });
    const auto folder = renderFolder (ctx);
    // Lengths range from absurd to just past maxRenderSeconds, and each must be refused before
    // anything is written.
    for (double length : { 1e300, 1e12, SoundsPlayer::maxRenderSeconds + 1.0 })
    {
        gesture.getState().setProperty (Keys::CueLength, length, nullptr);
        // The gesture reports the stored length unchanged, so the render sees exactly this value.
        ASSERT_EQ (gesture.getCueLength(), length);
        EXPECT_FALSE (player.renderToFile (folder.getChildFile ("long.wav"), 0.0f, projectEnd())) << length;
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0) << length;
        EXPECT_EQ (player.getTransportState(), SoundsPlayer::stopped) << length;
    }

    // A start far beyond the sample count.
    gesture.getState().setProperty (Keys::CueLength, 0.5, nullptr);
    // A start of 1.0e30 seconds lies far beyond any sample count the render could hold.
    EXPECT_FALSE (player.renderToFile (folder.getChildFile ("late.wav"), 1.0e30f, projectEnd()));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (PlayerTest, KnownPluginsComeFromTheStoredListAndTheInternalDescriptions)
{
    juce::ApplicationProperties properties;
    juce::PropertiesFile::Options options;
    options.applicationName = "SondrelPlayerTest";
    options.filenameSuffix = "settings";
    // doNotSave keeps these settings from being written out.
    options.doNotSave = true;
    properties.setStorageParameters (options);
    ctx.context.properties = &properties;

    juce::KnownPluginList stored;
    juce::PluginDescription effect;
    effect.name = "Stored Effect";
    effect.pluginFormatName = "VST3";
    effect.fileOrIdentifier = "/plugins/Stored.vst3";
    effect.uniqueId = 42;
    stored.addType (effect);
    // The stored list is saved as XML under the key the player reads when restoring.
    properties.getUserSettings()->setValue ("pluginList", stored.createXml().get());

    juce::PluginDescription internal;
    internal.name = "Audio Input";
    internal.pluginFormatName = "Internal";
    internal.fileOrIdentifier = "Audio Input";
    // The internal description joins the known list on restore, beside whatever the stored list
    // holds.
    player.getInternalPluginDescriptions().add (internal);

    player.restoreKnownPluginList();
    // One stored effect plus one internal description.
    EXPECT_EQ (player.getKnownPluginList().getNumTypes(), 2);

    // A value that is not XML yields no stored plug-ins, leaving the internal description alone.
    properties.getUserSettings()->setValue ("pluginList", "not xml");
    player.restoreKnownPluginList();
    ASSERT_EQ (player.getKnownPluginList().getNumTypes(), 1);
    EXPECT_EQ (player.getKnownPluginList().getTypes()[0].name, "Audio Input");

    // The properties object is local, so the context pointer is cleared before the object goes out
    // of scope.
    ctx.context.properties = nullptr;
}
