/*
 * Exercises saving and opening projects through AudioMediator, with a SoundsPlayer holding two
 * track graphs. It covers round trips, old and malformed files, size and memory bounds, failed and
 * interrupted saves, save locks and their leftovers, unsaved-change tracking, and opening while
 * audio plays. Each test builds on the ProjectFileTest fixture, which wires the document and
 * player into the shared TestContext, listens for file events and makes a projects folder; its
 * destructor undoes that wiring in reverse. Gestures come from draw, and a track's state is read
 * back through chain, gainOf and panOf. ReopenedSound renders two seconds before and after
 * reopening, for each setting and each way back, and compares the samples.
 */
#include "common/LoadLimits.h"
#include "common/PipeWatchdog.h"
#include "common/SystemCallFaults.h"
#include <sys/stat.h>
#include "common/DeviceThread.h"
#include "common/TestContext.h"

#include "audio/SoundsPlayer.h"
#include "audio/plugins/InternalPluginFormat.h"
#include "model/AudioMediator.h"
#include "model/Gesture.h"
#include "base/Folders.h"
#include "base/Keys.h"
#include "base/SafeXml.h"
#include "model/project/ProjectFile.h"

#include <cerrno>
#include <csignal>
#include <functional>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <sys/resource.h>

namespace
{
// Every gesture the fixture draws uses this synthesis-library source; the old-project text below
// names the same file with location Synth.
const SoundLocation sine { "Basic\\Sine.txt", SoundLocation::synthesisLibrary };

// Keeps, in order, the name of each file the document reports as its project file, and counts
// project replacements; tests clear the names before the step they check and expect none after a
// failed load or save.
struct FileEvents : AudioMediator::Listener
{
    juce::StringArray files;
    int replaced = 0;
    void projectFileChanged (const juce::File& file) override { files.add (file.getFileName()); }
    void projectReplaced() override { ++replaced; }
};

// A document and a player with the program's two tracks.
struct ProjectFileTest : ::testing::Test
{
    TestContext ctx;
    AudioMediator document;
    // Declared after ctx, so it is built after, and destroyed before, the context whose device and
    // plug-in format managers it uses.
    SoundsPlayer player { ctx.deviceManager, ctx.pluginFormatManager };
    FileEvents events;
    // The projects folder under the context's documents folder, created in the constructor and
    // used by every save and load below.
    juce::File folder;

    // The document and player must be in the context before resetTracks builds the two tracks, and
    // messages are pumped so that what resetTracks posts has been handled before a test starts.
    ProjectFileTest()
    {
        ctx.context.audioMediator = &document;
        ctx.context.soundsPlayer = &player;
        document.addListener (&events);
        document.resetTracks();
        pumpMessages (50);
        folder = ctx.documents.getFile().getChildFile ("projects");
        folder.createDirectory();
    }

    // Reverses the constructor: stops listening, drops the gestures and track graphs while the
    // context still points at the document and player, then clears those pointers.
    ~ProjectFileTest() override
    {
        document.removeListener (&events);
        document.clearGestures();
        player.removeAllTrackGraphs();
        ctx.context.soundsPlayer = nullptr;
        ctx.context.audioMediator = nullptr;
    }

    // Draws a three-point gesture from start to start + length. For example, draw (1, 2) gives (1,
    // 60), (2, 63) and (3, 61), so its pitch spans the given pitch to three above.
    Gesture* draw (float start, float length, float pitch = 60.0f)
    {
        juce::Array<juce::Point<float>> points;
        points.add ({ start, pitch });
        points.add ({ start + length / 2, pitch + 3 });
        points.add ({ start + length, pitch + 1 });
        return document.createGestureFromDrawing (sine, points);
    }

    // Joins the names of a track's nodes in chain order with spaces; names that hold spaces stay
    // whole, so the default chain reads "Audio Input GainPlugin PanPlugin Audio Output".
    juce::String chain (int track)
    {
        juce::StringArray names;
        auto* graph = player.getTrackGraphs()[track];
        for (auto id : graph->getChainOrder())
            names.add (graph->getTrack().getNodeForId (id)->getProcessor()->getName());
        return names.joinIntoString (" ");
    }

    // These tests take node 2 as a track's gain and node 3 as its pan.
    juce::AudioProcessorParameter* gainOf (int track) { return parameterOf (track, 2); }
    juce::AudioProcessorParameter* panOf (int track) { return parameterOf (track, 3); }

    // Returns the first parameter of the node with that ID, or null when the track has no such
    // node, so callers can assert before using it.
    juce::AudioProcessorParameter* parameterOf (int track, juce::uint32 node)
    {
        auto* found = player.getTrackGraphs()[track]->getTrack().getNodeForId (AudioTrackGraph::NodeID (node));
        return found != nullptr ? found->getProcessor()->getParameters()[0] : nullptr;
    }
};
} // namespace

// Saves a grouped gesture, a gesture routed to track 1, two settings, a reverb on track 1 and a
// changed gain on track 0. It then clears them with newProject, opens the file, checks that each
// comes back, and checks that saving again writes identical text.
TEST_F (ProjectFileTest, RoundTripKeepsGesturesSettingsAndGraphsAndSavesTheSameBytes)
{
    auto* first = draw (1.0f, 2.0f);
    first->setGroup (3);
    draw (5.0f, 1.0f)->routeToTrack (1);
    document.setDisplaySetting (Keys::pitchStyle, "PitchMidics");
    document.setAutomataSetting ("Line", 7);
    InternalPluginFormat internal;
    player.getTrackGraphs()[1]->addPlugin (*internal.findDescription ("Reverb"), { 200, 0 });
    // Lets the reverb's addition come through before the gain node is looked up.
    pumpMessages (30);
    ASSERT_NE (gainOf (0), nullptr);
    gainOf (0)->setValueNotifyingHost (0.5f);

    const auto file = folder.getChildFile ("piece.yarvxml");
    juce::String error;
    ASSERT_TRUE (document.saveProject (file, error)) << error;
    const auto saved = file.loadFileAsString();
    // The file begins with the XML declaration and a CRLF line end; the next check puts the root
    // element right after the first blank line (two CRLFs).
    EXPECT_TRUE (saved.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_EQ (saved.indexOf ("<Sondrel>"), saved.indexOf ("\r\n\r\n") + 4);
    // The file holds a FilterGraphs element, as the next test reads it back, but the project tree
    // keeps none after the save.
    EXPECT_FALSE (document.getProjectTree().getChildWithName ("FilterGraphs").isValid());
    // Exactly one entry in the folder: the save leaves no temporary file beside the project.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);

    // Captured before newProject, so the load can be seen to restore these UUIDs rather than make
    // new ones.
    const auto ids = juce::StringArray { document.getGestures()[0]->getUuid().toString(),
                                         document.getGestures()[1]->getUuid().toString() };
    document.newProject();
    pumpMessages (30);
    // newProject gives track 1 back its default chain, so a reverb seen after loading can only
    // come from the file.
    ASSERT_EQ (chain (1), "Audio Input GainPlugin PanPlugin Audio Output");
    ASSERT_TRUE (document.getGestures().isEmpty());

    ASSERT_TRUE (document.loadProject (file, error)) << error;
    ASSERT_EQ (document.getGestures().size(), 2);
    EXPECT_EQ (document.getGestures()[0]->getUuid().toString(), ids[0]);
    EXPECT_EQ (document.getGestures()[1]->getUuid().toString(), ids[1]);
    EXPECT_EQ (document.getGestures()[0]->getGroup(), 3);
    EXPECT_EQ (document.getGestures()[1]->getAssignedTrack(), 1);
    // Routing is restored in the player too: track 1's graph plays the second gesture's source.
    EXPECT_TRUE (player.getTrackGraphs()[1]->getTrack().containsGestureSource (document.getGestures()[1]->getAudioSource()));
    EXPECT_EQ (document.getDisplaySettingsTree()[Keys::pitchStyle].toString(), "PitchMidics");
    EXPECT_EQ ((int) document.getAutomataSettingsTree()["Line"], 7);
    EXPECT_EQ (chain (0), "Audio Input GainPlugin PanPlugin Audio Output");
    EXPECT_EQ (chain (1), "Audio Input GainPlugin PanPlugin Reverb Audio Output");
    EXPECT_FLOAT_EQ (gainOf (0)->getValue(), 0.5f);
    // Opening starts a fresh history, with nothing to undo.
    EXPECT_FALSE (document.getUndoManager().canUndo());
    // Two names, one from the save and one from the load; newProject added none.
    EXPECT_EQ (events.files.joinIntoString (" "), "piece.yarvxml piece.yarvxml");
    pumpMessages (30);

    // Saved again, the same bytes.
    const auto again = folder.getChildFile ("again.yarvxml");
    ASSERT_TRUE (document.saveProject (again, error)) << error;
    // The loaded project written again must match the first file byte for byte, so loading loses
    // and reorders nothing that a save writes.
    EXPECT_EQ (again.loadFileAsString(), saved);
}

// An old file with empty Tracks, a gesture on track 1 with a Transposition, and an unknown Other
// element. The load gives two tracks, puts the gesture on track 0 and makes no gesture of Other.
TEST_F (ProjectFileTest, AnOldProjectGetsTwoNewTracksWithEveryGestureOnTheFirst)
{
    // This reverb on track 0 must be gone after the load, leaving the default chain.
    player.getTrackGraphs()[0]->addPlugin (*InternalPluginFormat().findDescription ("Reverb"), {});
    pumpMessages (30);

    const auto file = folder.getChildFile ("old.yarvxml");
    ASSERT_TRUE (file.replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Sondrel><ProjectSettings><Tracks/></ProjectSettings><Gestures>"
        "<Gesture UUID=\"{11111111-2222-3333-4444-555555555555}\" CueTime=\"2\" AssignedTrack=\"1\" Transposition=\"2\""
        " GestureSynthMethod=\"BasicOscillator\" OriginalFile=\"Basic\\Sine.txt\" OriginalLocation=\"Synth\">"
        "<DrawnPitchValues><P X=\"2\" Y=\"60\"/><P X=\"3\" Y=\"66\"/></DrawnPitchValues></Gesture>"
        "<Other/>"
        "</Gestures></Sondrel>"));

    juce::String error;
    ASSERT_TRUE (document.loadProject (file, error)) << error;
    pumpMessages (30);
    ASSERT_EQ (document.getGestures().size(), 1);
    auto* gesture = document.getGestures()[0];
    EXPECT_EQ (gesture->getAssignedTrack(), 0);
    EXPECT_TRUE (player.getTrackGraphs()[0]->getTrack().containsGestureSource (gesture->getAudioSource()));
    // Drawn pitches 60 and 66 shifted by Transposition 2 give 62 and 68; the points at X 2 and 3
    // give a cue length of 1.
    EXPECT_DOUBLE_EQ (gesture->getMinMidics(), 62.0);
    EXPECT_DOUBLE_EQ (gesture->getMaxMidics(), 68.0);
    EXPECT_DOUBLE_EQ (gesture->getCueLength(), 1.0);
    EXPECT_EQ (document.getTracksTree().getNumChildren(), 2);
    EXPECT_EQ (chain (0), "Audio Input GainPlugin PanPlugin Audio Output");
}

// Every text below must fail to load with a message, leaving the three saved gestures, their tree
// and both track graphs as they were, and sending no file or replacement event.
TEST_F (ProjectFileTest, FilesThatDoNotLoadLeaveTheProjectItsTitleAndItsTracksAlone)
{
    draw (1.0f, 2.0f);
    draw (4.0f, 2.0f);
    draw (8.0f, 2.0f);
    const auto file = folder.getChildFile ("whole.yarvxml");
    juce::String error;
    ASSERT_TRUE (document.saveProject (file, error)) << error;
    const auto whole = file.loadFileAsString();
    events.files.clear();

    // Truncations run from 40 characters up to 3 short of the end, so even a file missing only the
    // root's close tag is refused.
    juce::StringArray texts;
    // Cut anywhere, the last close tag included.
    for (int length : { 40, whole.length() / 3, whole.length() / 2, whole.length() - 12, whole.length() - 3 })
        texts.add (whole.substring (0, length));
    // A complete project in form, but with a DOCTYPE declaring an entity.
    texts.add ("<?xml version=\"1.0\"?><!DOCTYPE Sondrel [<!ENTITY x \"y\">]><Sondrel><ProjectSettings/><Gestures/></Sondrel>");
    // A root with gestures but no ProjectSettings.
    texts.add ("<Sondrel><Gestures/></Sondrel>");
    // A settings element as the whole document.
    texts.add ("<AutomataSettings Line=\"3\"/>");
    texts.add ("");
    // A track's graph with more nodes than a track may hold.
    juce::String crowded;
    {
        // Copies the first FILTER of FILTERGRAPH1 with uids 10, 11 and so on until the graph has
        // 300 child elements, above the 256 the load accepts.
        auto xml = juce::parseXML (whole);
        ASSERT_NE (xml, nullptr);
        auto* filterGraphs = xml->getChildByName ("FilterGraphs");
        ASSERT_NE (filterGraphs, nullptr);
        auto* graph = filterGraphs->getChildByName ("FILTERGRAPH1");
        ASSERT_NE (graph, nullptr);
        const juce::XmlElement filter (*graph->getChildByName ("FILTER"));
        for (int uid = 10; graph->getNumChildElements() < 300; ++uid)
        {
            auto* copy = new juce::XmlElement (filter);
            copy->setAttribute ("uid", uid);
            graph->addChildElement (copy);
        }
        crowded = xml->toString();
        texts.add (crowded);
    }

    const auto bad = folder.getChildFile ("bad.yarvxml");
    for (auto& text : texts)
    {
        ASSERT_TRUE (bad.replaceWithText (text));
        error.clear();
        // The last 40 characters of the text identify which case failed.
        EXPECT_FALSE (document.loadProject (bad, error)) << text.getLastCharacters (40);
        EXPECT_TRUE (error.isNotEmpty());
        // Only the crowded graph is checked for a message that gives the bound.
        if (text == crowded)
            EXPECT_TRUE (error.contains ("(at most 256)")) << error;
        EXPECT_EQ (document.getGestures().size(), 3);
        EXPECT_EQ (document.getGesturesTree().getNumChildren(), 3);
        EXPECT_EQ (player.getTrackGraphs().size(), 2);
    }
    // No text got as far as changing the project file or replacing the project.
    EXPECT_TRUE (events.files.isEmpty());
    EXPECT_EQ (events.replaced, 0);
}

// A file larger than any project is refused unread, with its size and the
// bound; one that runs out of memory while it loads is refused too, whether
// reading it or building its gestures (the open project is then put back).
// Either way the open project, its tracks, its unsaved changes (or their
// absence) and its history stay.
TEST_F (ProjectFileTest, FilesTooLargeOrRunningOutOfMemoryLeaveTheProjectAsItWas)
{
    draw (1.0f, 2.0f);
    draw (4.0f, 2.0f);
    const auto file = folder.getChildFile ("piece.yarvxml");
    juce::String error;
    ASSERT_TRUE (document.saveProject (file, error)) << error;
    // A third gesture, left unsaved, makes the open project differ from the file on disk.
    draw (8.0f, 2.0f)->routeToTrack (1);
    pumpMessages (30);

    // A copy to grow and shrink, so the saved file itself stays loadable.
    const auto large = folder.getChildFile ("large.yarvxml");
    ASSERT_TRUE (file.copyFileTo (large));

    // A view that runs out of memory as it answers the k-th gesture built.
    struct FailingView : AudioMediator::Listener
    {
        int left = -1;
        void gestureAdded (Gesture&) override
        {
            if (left >= 0 && left-- == 0)
                throw std::bad_alloc();
        }
    } failingView;
    document.addListener (&failingView);

    // Everything a failed load must keep: the three gestures' UUIDs, the project tree as XML, both
    // chains, and the unsaved and undo flags. That makes seven items, so before[5] is the unsaved
    // flag.
    const auto state = [this]
    {
        juce::StringArray items;
        for (auto* gesture : document.getGestures())
            items.add (gesture->getUuid().toString());
        items.add (document.getProjectTree().toXmlString());
        items.add (chain (0) + " / " + chain (1));
        items.add (document.hasUnsavedChanges() ? "unsaved" : "saved");
        items.add (document.getUndoManager().canUndo() ? "undo" : "no undo");
        return items;
    };

    // Runs once with the open project unsaved and once after saving it elsewhere, so both states
    // of the unsaved flag are shown to survive.
    for (const bool saved : { false, true })
    {
        SCOPED_TRACE (saved ? "saved" : "unsaved");
        if (saved)
            ASSERT_TRUE (document.saveProject (folder.getChildFile ("open.yarvxml"), error)) << error;
        events.files.clear();
        const auto before = state();
        ASSERT_EQ (before.size(), 7);
        ASSERT_EQ (before[5], saved ? "saved" : "unsaved");

        // One byte over the bound: what the file holds is never looked at.
        ASSERT_TRUE (loadlimits::resize (large, ProjectFile::maximumFileSize + 1));
        // The file is maximumFileSize + 1 bytes, 268435457, one over 268435456 (256.0 MB), and the
        // message gives both sizes.
        EXPECT_FALSE (document.loadProject (large, error));
        EXPECT_TRUE (error.contains ("holds 256.0 MB (268435457 bytes)")) << error;
        EXPECT_TRUE (error.contains ("at most 256.0 MB (268435456 bytes)")) << error;
        EXPECT_EQ (state(), before);

        // Three gigabytes: refused at once, without the memory their text would take.
        ASSERT_TRUE (loadlimits::resize (large, (juce::int64) 3 << 30));
        // 3 << 30 is 3221225472 bytes. Resident memory may grow by less than 64 << 20 (64 MB), far
        // less than that text, so the size is checked before anything is read.
        const auto peak = loadlimits::peakResidentBytes();
        EXPECT_FALSE (document.loadProject (large, error));
        EXPECT_TRUE (error.contains ("(3221225472 bytes)")) << error;
        EXPECT_LT (loadlimits::peakResidentBytes() - peak, 64 << 20);
        EXPECT_EQ (state(), before);

        // Out of memory reading the root, the gestures, the tracks' graphs.
        for (int built : { 0, 5, 40 })
        {
            SCOPED_TRACE (built);
            // Per the comment above, 0, 5 and 40 place the failure in the root, the gestures and
            // the graphs; each load must fail with SafeXml's out-of-memory message and keep the
            // state.
            const loadlimits::ScopedOutOfMemory outOfMemory (built);
            EXPECT_FALSE (document.loadProject (file, error));
            EXPECT_EQ (error, SafeXml::outOfMemoryMessage (file));
            EXPECT_EQ (state(), before);
        }

        // Out of memory building the first or the last of the file's gestures.
        for (int built : { 0, 1 })
        {
            SCOPED_TRACE (built);
            // left 0 fails on the first gesture built, and left 1 on the second, which is the
            // file's last.
            failingView.left = built;
            EXPECT_FALSE (document.loadProject (file, error));
            // Back at -1: the view did throw, so the failure came while building gestures and the
            // open project was put back.
            EXPECT_EQ (failingView.left, -1);
            EXPECT_EQ (error, SafeXml::outOfMemoryMessage (file));
            EXPECT_EQ (state(), before);
        }
        // Within each run, no failed load reported a file or a replacement.
        EXPECT_TRUE (events.files.isEmpty());
        EXPECT_EQ (events.replaced, 0);
    }
    document.removeListener (&failingView);

    // At the bound (the saved text, then zero bytes the text ends at) it opens.
    ASSERT_TRUE (loadlimits::resize (file, ProjectFile::maximumFileSize));
    // Padded with zero bytes to exactly maximumFileSize, the file opens: the bound is inclusive.
    ASSERT_TRUE (document.loadProject (file, error)) << error;
    EXPECT_EQ (document.getGestures().size(), 2);
    // The second run's clear came after its save, so this load's name is the only one left.
    EXPECT_EQ (events.files.joinIntoString (" "), "piece.yarvxml");
}

// A track's graph that runs out of memory as a project opens leaves the track
// its own chain, and says so; the rest of the project opens.
TEST_F (ProjectFileTest, AGraphThatRunsOutOfMemoryKeepsItsTracksChain)
{
    draw (1.0f, 2.0f);
    player.getTrackGraphs()[1]->addPlugin (*InternalPluginFormat().findDescription ("Reverb"), { 200, 0 });
    pumpMessages (30);
    const auto file = folder.getChildFile ("piece.yarvxml");
    juce::String error;
    ASSERT_TRUE (document.saveProject (file, error)) << error;
    // Track 1 goes back to the default chain before the load, so a reverb afterwards can only come
    // from the file.
    document.newProject();
    pumpMessages (30);
    ASSERT_EQ (chain (1), "Audio Input GainPlugin PanPlugin Audio Output");

    // The project's own elements are read; the first graph read after them runs out.
    std::function<int (const juce::XmlElement&)> count = [&count] (const juce::XmlElement& element)
    {
        int n = 1;
        for (auto* child : element.getChildIterator())
            n += child->isTextElement() ? 0 : count (*child);
        return n;
    };
    // The count becomes the limit for ScopedOutOfMemory, which, by the comment above, lets the
    // project's own elements through and fails the first graph read after them.
    const int elements = count (*SafeXml::load (file, ProjectFile::maximumFileSize, error));
    // Cleared so only this load's dialogs are counted.
    ctx.dialogs.shown.clear();
    {
        // Scoped to the load alone, so the pump and checks after it run with memory available.
        const loadlimits::ScopedOutOfMemory outOfMemory (elements);
        ASSERT_TRUE (document.loadProject (file, error)) << error;
    }
    pumpMessages (30);
    EXPECT_EQ (document.getGestures().size(), 1);
    EXPECT_EQ (chain (0), "Audio Input GainPlugin PanPlugin Audio Output");
    EXPECT_EQ (chain (1), "Audio Input GainPlugin PanPlugin Audio Output");
    // One dialog per track: both graphs failed, and each track kept the default chain.
    ASSERT_EQ (ctx.dialogs.shown.size(), 2);
    for (int track : { 0, 1 })
    {
        const auto& shown = ctx.dialogs.shown[track];
        EXPECT_TRUE (shown.contains ("The graph of track " + juce::String (track + 1) + " could not be loaded")) << shown;
        EXPECT_TRUE (shown.contains ("There was not enough memory for its plugins.")) << shown;
    }

    // With memory back, the same file gives track 1 its reverb again.
    ASSERT_TRUE (document.loadProject (file, error)) << error;
    pumpMessages (30);
    EXPECT_EQ (chain (1), "Audio Input GainPlugin PanPlugin Reverb Audio Output");
}

// A project's graphs load whether or not a temporary folder can be made:
// saved elsewhere, the project is written back as it was, every track's
// nodes with their states.
TEST_F (ProjectFileTest, GraphsLoadWhereNoTemporaryFolderCanBeMade)
{
    // Track 0 gets a non-default gain and track 1 a non-default pan, so both tracks' node states
    // must come back.
    draw (1.0f, 2.0f)->routeToTrack (1);
    pumpMessages (30);
    ASSERT_NE (gainOf (0), nullptr);
    ASSERT_NE (panOf (1), nullptr);
    gainOf (0)->setValueNotifyingHost (0.25f);
    panOf (1)->setValueNotifyingHost (0.9f);
    const auto file = folder.getChildFile ("piece.yarvxml");
    juce::String error;
    ASSERT_TRUE (document.saveProject (file, error)) << error;
    const auto saved = file.loadFileAsString();
    document.newProject();
    pumpMessages (30);
    ctx.dialogs.shown.clear();

    // Removed first, so the load would have to make the folder anew, which the fault below
    // prevents.
    deleteTempFolder();
    {
        // Every mkdir fails with ENOTDIR while this is in scope, and createTempFolder then returns
        // an empty File.
        const systemcallfaults::Failing noFolders (systemcallfaults::mkdirError, ENOTDIR);
        ASSERT_TRUE (document.loadProject (file, error)) << error;
        EXPECT_EQ (createTempFolder(), juce::File());
    }
    pumpMessages (30);
    // No dialog: a missing temporary folder is not reported as a graph that failed.
    EXPECT_TRUE (ctx.dialogs.shown.isEmpty()) << ctx.dialogs.shown.joinIntoString ("\n");
    EXPECT_EQ (chain (0), "Audio Input GainPlugin PanPlugin Audio Output");
    EXPECT_FLOAT_EQ (gainOf (0)->getValue(), 0.25f);
    EXPECT_FLOAT_EQ (panOf (1)->getValue(), 0.9f);
    // No file of the user's, nor a temporary one, holds a graph read this way.
    EXPECT_EQ (player.getTrackGraphs()[0]->getFile(), juce::File());
    // Loading this way marks nothing as changed.
    EXPECT_FALSE (document.hasUnsavedChanges());

    const auto elsewhere = ctx.documents.getFile().getChildFile ("elsewhere").getChildFile ("piece.yarvxml");
    ASSERT_TRUE (elsewhere.getParentDirectory().createDirectory());
    ASSERT_TRUE (document.saveProject (elsewhere, error)) << error;
    // Saved to a new folder, the text equals the first save, so every node and its state was kept.
    EXPECT_EQ (elsewhere.loadFileAsString(), saved);
    deleteTempFolder();
}

// Saves once, then saves again under a file-size limit and to a path under a plain file. Both
// later saves fail with a message, the first file keeps its text, no notification goes out, and
// only two files remain in the folder.
TEST_F (ProjectFileTest, ASaveThatFailsKeepsTheOldFileWholeAndLeavesNoTemporaryFile)
{
    draw (1.0f, 2.0f);
    const auto file = folder.getChildFile ("kept.yarvxml");
    juce::String error;
    ASSERT_TRUE (document.saveProject (file, error)) << error;
    const auto saved = file.loadFileAsString();
    events.files.clear();

    // Twenty more gestures make the next file longer than the old one plus 100 bytes.
    for (int i = 0; i < 20; ++i)
        draw (3.0f + (float) i, 2.0f);

    {
        // Room for less than the new project, as on a full disk.
        const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit previous {};
        ::getrlimit (RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        // With SIGXFSZ ignored, a write past the soft RLIMIT_FSIZE fails with an error instead of
        // ending the process. The limit is the first save's length plus 100 bytes, and the old
        // limit and handler are restored right after the save.
        limited.rlim_cur = (rlim_t) saved.length() + 100;
        ::setrlimit (RLIMIT_FSIZE, &limited);
        // Only the result is kept here; it is checked once the limit is lifted.
        const bool ok = document.saveProject (file, error);
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
        EXPECT_FALSE (ok);
    }
    EXPECT_TRUE (error.isNotEmpty());
    EXPECT_EQ (file.loadFileAsString(), saved);

    // A folder that is a file.
    folder.getChildFile ("a-file").replaceWithText ("not a folder");
    EXPECT_FALSE (document.saveProject (folder.getChildFile ("a-file").getChildFile ("x.yarvxml"), error));

    EXPECT_TRUE (events.files.isEmpty());
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 2); // kept.yarvxml and a-file
}

// A save cut short leaves its hidden file; the next save to the same target, or
// the cleaning of the folder at start, removes it. The file a running save holds
// (another instance of the program), and files of other names, stay.
TEST_F (ProjectFileTest, LeftoversOfSavesCutShortAreRemovedButNotThoseOfRunningSaves)
{
    draw (1.0f, 2.0f);
    const auto target = folder.getChildFile ("piece.yarvxml");

    // Gives each leftover name, whether the save to piece.yarvxml should remove it, and whether
    // cleaning the folder should.
    struct Case { const char* name; bool goesWithTheSave, goesWithTheFolder; };
    const Case cases[] = {
        { ".piece.yarvxml-1a2b3c4d.saving", true, true },
        { ".piece.yarvxml-ff_temp12ab.saving", true, true }, // the framework's own temporary file of a save
        { ".other.yarvxml-abcd.saving", false, true },
        { ".piece.yarvxml-notes.saving", false, false },
        { "piece.yarvxml-1234.saving", false, false },
        { ".piece.yarvxml-beef.saving", false, false }, // a save that runs
    };
    // Each leftover holds 11000 characters, "<Gestures/>" repeated 1000 times.
    for (auto& c : cases)
        folder.getChildFile (c.name).replaceWithText (juce::String::repeatedString ("<Gestures/>", 1000));

    const auto running = folder.getChildFile (".piece.yarvxml-beef.saving");
    // An exclusive flock held on this descriptor makes the file look like one a running save
    // holds; neither the save nor the cleaning may remove it.
    const int fd = ::open (running.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE (fd, 0);
    ASSERT_EQ (::flock (fd, LOCK_EX), 0);

    juce::String error;
    ASSERT_TRUE (document.saveProject (target, error)) << error;
    // A name exists afterwards exactly when its case says it stays.
    for (auto& c : cases)
        EXPECT_NE (folder.getChildFile (c.name).exists(), c.goesWithTheSave) << c.name;

    ProjectFile::removeLeftoversOfSavesIn (folder);
    for (auto& c : cases)
        EXPECT_NE (folder.getChildFile (c.name).exists(), c.goesWithTheFolder) << c.name;
    EXPECT_TRUE (target.existsAsFile());

    ::close (fd);
    // A helper program that the plug-ins' framework forked meanwhile shares the
    // lock until it starts its own program: the save runs on until then.
    const auto end = juce::Time::getMillisecondCounter() + 120000;
    // Polls every 5 ms with a non-blocking exclusive lock, for at most 120 seconds, until nothing
    // holds the file; only then can the cleaning below remove it.
    for (;;)
    {
        const int probe = ::open (running.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
        // A failed open counts as not free, so the loop keeps polling.
        const bool free = probe >= 0 && ::flock (probe, LOCK_EX | LOCK_NB) == 0;
        if (probe >= 0)
            ::close (probe);
        if (free || juce::Time::getMillisecondCounter() > end)
            break;
        juce::Thread::sleep (5);
    }
    ProjectFile::removeLeftoversOfSavesIn (folder);
    EXPECT_FALSE (running.exists());

    // A pipe under a leftover's name is neither waited on nor removed.
    const auto pipe = folder.getChildFile (".piece.yarvxml-cafe.saving");
    // A named pipe (mode 0600) under a leftover's name.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    {
        PipeWatchdog watchdog (pipe);
        ProjectFile::removeLeftoversOfSavesIn (folder);
        ASSERT_TRUE (document.saveProject (target, error)) << error;
        // The watchdog saw no reader: neither the cleaning nor the save opened the pipe.
        EXPECT_FALSE (watchdog.hadReader());
    }
    EXPECT_TRUE (pipe.exists());
}

// Where the file system has no locks (NFS without its lock service), a save
// goes on without one, and leftovers, which nothing can tell from a running
// save's file there, stay.
TEST_F (ProjectFileTest, SavesGoOnWhereTheFileSystemHasNoLocks)
{
    draw (1.0f, 2.0f);
    const auto target = folder.getChildFile ("piece.yarvxml");
    const auto leftover = folder.getChildFile (".piece.yarvxml-1a2b3c4d.saving");
    leftover.replaceWithText ("<Gestures/>");

    // ENOLCK, EOPNOTSUPP and EINVAL from flock each mean a file system without locks. The save
    // succeeds, and the leftover stays, since without a lock it cannot be told from a running
    // save's file.
    for (const int unsupported : { ENOLCK, EOPNOTSUPP, EINVAL })
    {
        SCOPED_TRACE (unsupported);
        systemcallfaults::Failing noLocks (systemcallfaults::flockError, unsupported);
        juce::String error;
        ASSERT_TRUE (document.saveProject (target, error)) << error;
        EXPECT_TRUE (target.existsAsFile());
        EXPECT_TRUE (leftover.existsAsFile());
    }

    // A lock that is offered but refused still fails the save, leaving the old file.
    const auto saved = target.loadFileAsString();
    draw (3.0f, 2.0f);
    {
        // EINTR is a refusal rather than a missing lock service, so the save fails and the old
        // text stays.
        systemcallfaults::Failing refused (systemcallfaults::flockError, EINTR);
        juce::String error;
        EXPECT_FALSE (document.saveProject (target, error));
    }
    EXPECT_EQ (target.loadFileAsString(), saved);
}

// Unsaved changes: whatever a save would write differently from the project as
// it was opened, saved or begun. What follows a beginning by itself (the default
// chains' plug-ins arriving) is not a change; an edit made meanwhile is.
TEST_F (ProjectFileTest, UnsavedChangesAreWhatASaveWouldWriteDifferently)
{
    // Until the default chains' plug-ins have arrived and the project has settled.
    const auto settle = [this]
    {
        // Pumps at most 2000 times for 10 ms each, and reports whether the project stopped
        // settling in that time.
        for (int i = 0; i < 2000 && document.isSettling(); ++i)
            pumpMessages (10);
        return ! document.isSettling();
    };

    document.newProject();
    ASSERT_TRUE (settle());
    EXPECT_FALSE (document.hasUnsavedChanges());

    document.setDisplaySetting ("vertLinesPerSec", 4);
    EXPECT_TRUE (document.hasUnsavedChanges());

    const auto file = folder.getChildFile ("piece.yarvxml");
    juce::String error;
    ASSERT_TRUE (document.saveProject (file, error)) << error;
    EXPECT_FALSE (document.hasUnsavedChanges());

    draw (1.0f, 2.0f);
    EXPECT_TRUE (document.hasUnsavedChanges());
    // Undoing the drawing returns to what was saved, so nothing is unsaved even though there was
    // history.
    document.getUndoManager().undo();
    EXPECT_FALSE (document.hasUnsavedChanges());
    draw (1.0f, 2.0f);
    ASSERT_NE (gainOf (1), nullptr);
    // Parameter changes have no undo but still count: 0.25 is saved, then 0.5 differs from it.
    gainOf (1)->setValueNotifyingHost (0.25f);
    ASSERT_TRUE (document.saveProject (file, error)) << error;
    gainOf (1)->setValueNotifyingHost (0.5f);
    EXPECT_TRUE (document.hasUnsavedChanges());

    document.newProject();
    ASSERT_TRUE (settle());
    EXPECT_FALSE (document.hasUnsavedChanges());
    ASSERT_TRUE (document.loadProject (file, error)) << error;
    ASSERT_TRUE (settle());
    EXPECT_FALSE (document.hasUnsavedChanges());

    // An edit before the new project has settled.
    document.newProject();
    // Drawn before settling ends; settling does not take it into the baseline.
    draw (1.0f, 2.0f);
    ASSERT_TRUE (settle());
    EXPECT_TRUE (document.hasUnsavedChanges());
}

// From a saved project: each edit is a change until it is undone; a change
// made without undo (settings, a track, its chain, its plug-ins) is one too.
TEST_F (ProjectFileTest, EditsAreChangesUntilUndoneAndChangesWithoutUndoAreChanges)
{
    // Waits, as settle does above, for the new document's default chains.
    for (int i = 0; i < 2000 && document.isSettling(); ++i)
        pumpMessages (10);
    ASSERT_FALSE (document.isSettling());
    draw (1.0f, 2.0f);
    const auto first = [this] { return document.getGestures().getFirst(); };
    auto* graph = player.getTrackGraphs()[1];

    // Each edit, and whether one undo should bring back the saved project.
    struct Case { const char* name; std::function<void()> edit; bool undoable; };
    const Case cases[] = {
        { "moved", [&] { first()->moveBy (0.5, 2.0); }, true },
        { "renamed twice in one step", [&] { first()->setDisplayName ("A"); first()->setDisplayName ("B"); }, true },
        { "grouped", [&] { first()->setGroup (4); }, true },
        { "put on another track", [&] { first()->assignToTrack (1); }, true },
        { "its curve edited", [&]
          {
              first()->getAmplitudeEnvelope().addPoint (0.5, 0.25);
              // Calls the editor's change callback by hand after the point is added, as the editor
              // would on a change.
              first()->changeListenerCallback (first()->getAmplitudeEditor());
          }, true },
        { "copied", [&] { document.pasteGestures ({ first()->getState() }, 10.0); }, true },
        { "deleted", [&] { document.deleteSelectedGestures ({ first() }); }, true },
        { "drawn", [&] { draw (6.0f, 1.0f); }, true },
        { "display setting", [&] { document.setDisplaySetting (Keys::vertLinesPerSec, 5); }, false },
        { "automaton setting", [&] { document.setAutomataSetting ("HowManyElements", 9); }, false },
        { "track switched off", [&] { document.setTrackProperty (Keys::TrackOnOff, false); }, false },
        { "plug-in parameter", [&] { gainOf (0)->setValueNotifyingHost (0.3f); }, false },
        { "plug-in node moved", [&] { graph->getTrack().getNodeForId (AudioTrackGraph::NodeID (2))->properties.set ("x", 150.0); }, false },
        { "plug-in added", [&]
          {
              graph->addPlugin (*InternalPluginFormat().findDescription ("Reverb"), { 200, 0 });
              for (int i = 0; i < 2000 && document.isSettling(); ++i)
                  pumpMessages (10);
          }, false },
    };

    const auto file = folder.getChildFile ("edited.yarvxml");
    juce::String error;
    // A save before each case makes every edit start from no unsaved changes; the cases share one
    // document, so each sees the earlier ones' results.
    for (auto& c : cases)
    {
        ASSERT_TRUE (document.saveProject (file, error)) << error;
        ASSERT_FALSE (document.hasUnsavedChanges()) << c.name;
        c.edit();
        EXPECT_TRUE (document.hasUnsavedChanges()) << c.name;
        if (c.undoable)
        {
            document.getUndoManager().undo();
            EXPECT_FALSE (document.hasUnsavedChanges()) << c.name << ", then undone";
        }
    }
}

// Numbers of a gesture that are no finite number read as if missing, and are
// written so: a save writes no "nan" or "inf".
TEST_F (ProjectFileTest, NonFiniteGestureNumbersAreNeverWrittenBack)
{
    const auto file = folder.getChildFile ("nonfinite.yarvxml");
    file.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<Sondrel>
  <ProjectSettings Version="3.0.1"/>
  <Gestures>
    <Gesture UUID="{6f1c2a55-0f53-4b8e-9a43-3e2b8d1c0a01}" DisplayName="A" CueTime="NaN" CueLength="inf"
             MinMidics="-inf" MaxMidics="1e999" GestureSynthMethod="BasicOscillator"
             OriginalFile="Basic\Sine.txt" OriginalLocation="Synth">
      <Pitch><Point time="0" value="nan"/><Point time="INF" value="0.5"/></Pitch>
      <Amplitude><Point time="0" value="1"/><Point time="1" value="-Inf"/></Amplitude>
    </Gesture>
    <Gesture UUID="{6f1c2a55-0f53-4b8e-9a43-3e2b8d1c0a02}" DisplayName="B" CueTime="2" CueLength="1"
             GestureSynthMethod="BasicOscillator" OriginalFile="Basic\Sine.txt" OriginalLocation="Synth">
      <DisplayedMidics Start="nan" End="64"/>
    </Gesture>
  </Gestures>
</Sondrel>)");
    juce::String error;
    ASSERT_TRUE (document.loadProject (file, error)) << error;
    ASSERT_EQ (document.getGestures().size(), 2);
    auto* a = document.getGestures()[0];
    // NaN, inf, -inf and 1e999 in any case all read as 0.
    EXPECT_EQ (a->getCueTime(), 0.0);
    EXPECT_EQ (a->getCueLength(), 0.0);
    EXPECT_EQ (a->getMinMidics(), 0.0);
    EXPECT_EQ (a->getMaxMidics(), 0.0);
    EXPECT_EQ (a->getPitchEnvelope().getValueAt (0.0), 0.0);
    auto* b = document.getGestures()[1];
    // B's Start of nan reads as 0, while End keeps 64.
    EXPECT_EQ (b->getMinMidics(), 0.0);
    EXPECT_EQ (b->getMaxMidics(), 64.0);

    const auto saved = folder.getChildFile ("saved.yarvxml");
    ASSERT_TRUE (document.saveProject (saved, error)) << error;
    // Lower-cased, so NaN, Inf or INF in any case would be caught.
    const auto text = saved.loadFileAsString().toLowerCase();
    for (auto* value : { "\"nan\"", "\"inf\"", "\"-inf\"", "1e999" })
        EXPECT_FALSE (text.contains (value)) << value;

    // Read again, the project is the same.
    ASSERT_TRUE (document.loadProject (saved, error)) << error;
    // Loading the saved file and saving again gives the same lower-cased text.
    ASSERT_TRUE (document.saveProject (saved, error)) << error;
    EXPECT_EQ (saved.loadFileAsString().toLowerCase(), text);
}

TEST_F (ProjectFileTest, LoadingAndNewProjectsWhileTheAudioThreadPlays)
{
    // Six one-second gestures starting 0.2 s apart, so they overlap.
    for (int i = 0; i < 6; ++i)
        draw ((float) i * 0.2f, 1.0f);
    const auto file = folder.getChildFile ("busy.yarvxml");
    juce::String error;
    ASSERT_TRUE (document.saveProject (file, error)) << error;

    // 256 samples at 48 kHz, the block size DeviceThread is given below.
    player.prepareToPlay (256, 48000.0);
    // Each 256-sample block keeps the transport playing and is pulled from the player, while this
    // thread loads and clears projects.
    DeviceThread audio ([this] (juce::AudioBuffer<float>& buffer)
    {
        player.setTransportState (SoundsPlayer::playing);
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));
    }, 256);

    const auto graphFile = folder.getChildFile ("busy.filtergraph");
    ASSERT_TRUE (player.getTrackGraphs()[0]->saveDocument (graphFile).wasOk());

    // Ten rounds of opening the project, dropping the graph file on track 0 and starting a new
    // project, each step followed by a short pump.
    for (int round = 0; round < 10; ++round)
    {
        ASSERT_TRUE (document.loadProject (file, error)) << error;
        pumpMessages (5);
        // A graph file dropped on a playing track.
        ASSERT_TRUE (player.getTrackGraphs()[0]->loadFrom (graphFile, false, false).wasOk());
        pumpMessages (5);
        document.newProject();
        pumpMessages (5);
    }
    audio.stop();
    // The last step was newProject, so no gestures remain and there are still two tracks.
    EXPECT_TRUE (document.getGestures().isEmpty());
    EXPECT_EQ (player.getTrackGraphs().size(), 2);
}

namespace
{
using NodeID = AudioTrackGraph::NodeID;

// What track 0's chain holds when it is saved, and how it comes back.
enum class Setting { gain, pan, curve, reverb };
enum class Reopening { project, graphFile };

// Parameterised by what is set on track 0, and by whether it comes back through the whole project
// or through the track's graph file alone.
struct ReopenedSound : ProjectFileTest, ::testing::WithParamInterface<std::tuple<Setting, Reopening>>
{
    juce::AudioProcessorParameter* firstParameter (int node)
    {
        auto* found = player.getTrackGraphs()[0]->getTrack().getNodeForId (NodeID ((juce::uint32) node));
        return found != nullptr ? found->getProcessor()->getParameters()[0] : nullptr;
    }

    // A gain curve on track 0 from 1 at 0 s down to 0.1 at 2 s, as the mixer's table and editor make it.
    void drawGainCurve()
    {
        // Names node 2 as a GainPlugin whose parameter 0 is editable by curve and visible, the
        // tree state that setParameterCurveState then acts on.
        juce::ValueTree block (Keys::PluginBlock, { { Keys::NodeUniqueID, 2 }, { Keys::PluginType, "GainPlugin" } });
        block.addChild (juce::ValueTree (Keys::PluginParameter, { { Keys::parameterID, 0 },
                                                                 { Keys::PluginParamName, "gain" },
                                                                 { Keys::PluginParamValue, 1.0 },
                                                                 { Keys::Interpolation, "linear" },
                                                                 { Keys::PluginParamIsEditableByCurve, 1 },
                                                                 { Keys::PluginParamCurveIsVisible, 1 } }),
                        0, nullptr);
        document.getTrackTree (0).appendChild (block, nullptr);
        document.setParameterCurveState ({ "GainPlugin gain", 0, 2, 0 }, 1.0f, true, true, 1, {});
        auto* curve = document.getParamEnvelopeEditors().getFirst();
        // Point 1 moves to extentSeconds at 0.1, a point at (2.0, 0.1) is added, and point 0 is
        // set to (0, 1); pointsEdited then passes the shape on.
        curve->getCurve().movePoint (1, ParameterCurve::extentSeconds, 0.1);
        curve->getCurve().addPoint (2.0, 0.1);
        curve->getCurve().movePoint (0, 0.0, 1.0);
        curve->pointsEdited();
    }

    // The mix's first two seconds, block by block as the offline render makes them.
    juce::AudioBuffer<float> render()
    {
        const int block = player.getBlockSize();
        // Whole blocks covering two seconds; for example, 48000 Hz with 512-sample blocks gives
        // ceil (96000 / 512) = 188 blocks, 96256 samples.
        const int blocks = (int) std::ceil (2.0 * player.getSampleRate() / block);
        juce::AudioBuffer<float> result (2, blocks * block), buffer (2, block);
        // The playhead and mix are reset before and after, so each render starts from the same
        // point and leaves nothing to the next.
        EXPECT_TRUE (player.beginRendering());
        player.setPlayheadSamples (0);
        player.resetMix();
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            player.renderNextBlock (buffer);
            for (int c = 0; c < 2; ++c)
                result.copyFrom (c, i * block, buffer, c, 0, block);
        }
        player.resetMix();
        player.endRendering();
        return result;
    }

    // Largest sample gap over both channels; buffers of different lengths return 1, which fails
    // every tolerance used here.
    static float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float largest = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
                largest = juce::jmax (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
        return a.getNumSamples() == b.getNumSamples() ? largest : 1.0f;
    }
};
} // namespace

TEST_P (ReopenedSound, RendersAsItDidBeforeSaving)
{
    const auto [setting, reopening] = GetParam();
    // A 1.5 s gesture at pitch 69 from 0 s, inside the two rendered seconds.
    draw (0.0f, 1.5f, 69.0f);
    auto* graph = player.getTrackGraphs()[0];
    const auto plain = render();

    switch (setting)
    {
        case Setting::gain:   firstParameter (2)->setValueNotifyingHost (0.25f); break;
        case Setting::pan:    firstParameter (3)->setValueNotifyingHost (0.2f); break;
        case Setting::curve:  drawGainCurve(); break;
        case Setting::reverb: graph->addPlugin (*InternalPluginFormat().findDescription ("Reverb"), { 200, 0 }); break;
    }
    pumpMessages (30);
    const auto before = render();
    // Each setting must move some sample by more than 0.05, or matching after reopening would show
    // nothing.
    ASSERT_GT (largestDifference (before, plain), 0.05f) << "the setting changes the sound";

    juce::String error;
    if (reopening == Reopening::project)
    {
        const auto file = folder.getChildFile ("sound.yarvxml");
        ASSERT_TRUE (document.saveProject (file, error)) << error;
        document.newProject();
        pumpMessages (30);
        ASSERT_TRUE (document.loadProject (file, error)) << error;
    }
    else
    {
        const auto file = folder.getChildFile ("sound.filtergraph");
        ASSERT_TRUE (graph->saveDocument (file).wasOk());
        // The graph is saved and loaded in place, leaving the rest of the project untouched.
        ASSERT_TRUE (graph->loadFrom (file, false, false).wasOk());
    }

    // Heard at once, before any message has come through.
    const auto difference = largestDifference (render(), before);
    RecordProperty ("largestDifference", juce::String (difference, 9).toStdString());
    // Within 1e-4 of the sound before saving; RecordProperty puts the exact figure in the test
    // report.
    EXPECT_LE (difference, 1.0e-4f);
}

// Names each case by enum order; for example, Setting::curve with Reopening::graphFile gives
// CurveInAGraphFile.
static std::string nameOf (const ::testing::TestParamInfo<ReopenedSound::ParamType>& info)
{
    static const char* const settings[] = { "Gain", "Pan", "Curve", "Reverb" };
    return std::string (settings[(int) std::get<0> (info.param)])
           + (std::get<1> (info.param) == Reopening::project ? "InAProject" : "InAGraphFile");
}

// Four settings by two ways gives eight cases.
INSTANTIATE_TEST_SUITE_P (EachSettingEachWay, ReopenedSound,
                          ::testing::Combine (::testing::Values (Setting::gain, Setting::pan, Setting::curve, Setting::reverb),
                                              ::testing::Values (Reopening::project, Reopening::graphFile)),
                          nameOf);

TEST_F (ProjectFileTest, OpeningRightAfterNewGivesEachTrackExactlyTheSavedNodes)
{
    player.getTrackGraphs()[1]->addPlugin (*InternalPluginFormat().findDescription ("Reverb"), { 200, 0 });
    pumpMessages (30);
    gainOf (0)->setValueNotifyingHost (0.5f);
    const auto file = folder.getChildFile ("nodes.yarvxml");
    juce::String error;
    ASSERT_TRUE (document.saveProject (file, error)) << error;

    // The new project's compiled plug-ins are still on their way when the file opens.
    document.newProject();
    // The load must start while newProject's plug-ins are still pending; otherwise this case would
    // not be tested.
    ASSERT_TRUE (player.getTrackGraphs()[0]->awaitsPlugins());
    ASSERT_TRUE (document.loadProject (file, error)) << error;
    pumpMessages (50);

    EXPECT_EQ (chain (0), "Audio Input GainPlugin PanPlugin Audio Output");
    EXPECT_EQ (chain (1), "Audio Input GainPlugin PanPlugin Reverb Audio Output");
    // Four nodes on track 0 and five on track 1: the late plug-ins from newProject add no
    // duplicates.
    EXPECT_EQ (player.getTrackGraphs()[0]->getTrack().getNumNodes(), 4);
    EXPECT_EQ (player.getTrackGraphs()[1]->getTrack().getNumNodes(), 5);
    EXPECT_FLOAT_EQ (gainOf (0)->getValue(), 0.5f);
    EXPECT_FALSE (player.getTrackGraphs()[0]->awaitsPlugins());
}

TEST_F (ProjectFileTest, ADeviceRateOrBlockChangePreparesRestoredNodesAgain)
{
    draw (0.0f, 1.5f, 69.0f);
    // 512 samples at 48000 Hz before saving, so the restored nodes must first be prepared at that
    // rate.
    player.prepareToPlay (512, 48000.0);
    gainOf (0)->setValueNotifyingHost (0.25f);
    player.getTrackGraphs()[1]->addPlugin (*InternalPluginFormat().findDescription ("Reverb"), { 200, 0 });
    pumpMessages (30);
    const auto file = folder.getChildFile ("rates.yarvxml");
    juce::String error;
    ASSERT_TRUE (document.saveProject (file, error)) << error;
    document.newProject();
    pumpMessages (30);
    ASSERT_TRUE (document.loadProject (file, error)) << error;

    // Names the nodes whose processor is not at the given rate and block size; the result is empty
    // when all are.
    auto everyNodeAt = [this] (double rate, int block)
    {
        juce::StringArray wrong;
        for (auto* graph : player.getTrackGraphs())
            for (auto* node : graph->getTrack().getNodes())
                if (node->getProcessor()->getSampleRate() != rate || node->getProcessor()->getBlockSize() != block)
                    wrong.add (node->getProcessor()->getName());
        return wrong.joinIntoString (", ");
    };
    EXPECT_EQ (everyNodeAt (48000.0, 512), "");

    // New rates and block sizes, including a block change at the same rate.
    for (auto [rate, block] : { std::pair (44100.0, 512), std::pair (44100.0, 256), std::pair (96000.0, 1024) })
    {
        player.prepareToPlay (block, rate);
        EXPECT_EQ (everyNodeAt (rate, block), "") << rate << " Hz, " << block;

        // The restored gain is heard at the new rate: a quarter of the level at full gain.
        juce::AudioBuffer<float> buffer (2, block);
        // Half a second in, inside the 1.5 s gesture that starts at 0.
        player.setPlayheadSamples ((juce::int64) (0.5 * rate));
        player.setTransportState (SoundsPlayer::playing);
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));
        const auto quarter = buffer.getMagnitude (0, 0, block);
        gainOf (0)->setValueNotifyingHost (1.0f);
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (buffer)); // the ramp to full gain
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));
        const auto full = buffer.getMagnitude (0, 0, block);
        player.setTransportState (SoundsPlayer::stopped);
        gainOf (0)->setValueNotifyingHost (0.25f);
        ASSERT_GT (full, 0.01f);
        // A gain of 0.25 against 1.0 should give a level ratio of 0.25, within 0.02.
        EXPECT_NEAR (quarter / full, 0.25f, 0.02f) << rate << " Hz, " << block;
    }
}
