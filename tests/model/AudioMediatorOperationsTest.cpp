/*
 * Tests the document model's editing operations through a fixture that registers one AudioMediator
 * and one SoundsPlayer, without an audio device, in a shared test context. Gestures are drawn as
 * three-point strokes over a synthesised sine sound. They are then grouped, copied, deleted,
 * cleared, undone, saved and reloaded, and the tests check that the gesture list, the gestures
 * tree and the player's gain divisor stay in step. Other tests cover finding track, plugin block
 * and parameter entries, curve flags, settings entries, and bad files that report through an error
 * string while the open project stays as it was.
 */
#include "common/TestContext.h"

#include "audio/SoundsPlayer.h"
#include "model/AudioMediator.h"
#include "model/Gesture.h"
#include "base/Keys.h"
#include "base/SafeXml.h"

namespace
{
// Every drawn gesture in these tests uses this sound; a gesture made from it reports the synth
// method "BasicOscillator".
const SoundLocation sine { "Basic\\Sine.txt", SoundLocation::synthesisLibrary };

// Copies the listed points, in order, into the array type that createGestureFromDrawing takes, so
// strokes can be written inline.
juce::Array<juce::Point<float>> stroke (std::initializer_list<juce::Point<float>> list)
{
    juce::Array<juce::Point<float>> points;
    for (auto p : list)
        points.add (p);
    return points;
}

// Change messages arrive asynchronously, so tests run the message loop before reading the count.
struct ChangeCounter : juce::ChangeListener
{
    int count = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
};

// A document and a player without a device, as the application has them.
struct Operations : ::testing::Test
{
    TestContext ctx;
    AudioMediator document;
    // Declared after ctx, so it is built from ctx's managers once they exist and is destroyed
    // before them.
    SoundsPlayer player { ctx.deviceManager, ctx.pluginFormatManager };

    Operations()
    {
        // Code that reaches the document or the player through the shared context finds these two
        // members.
        ctx.context.audioMediator = &document;
        ctx.context.soundsPlayer = &player;
    }

    ~Operations() override
    {
        // Cleared while the player is still registered, since clearing also removes the gestures'
        // sources from the player; only then are the pointers unset.
        document.clearGestures();
        ctx.context.soundsPlayer = nullptr;
        ctx.context.audioMediator = nullptr;
    }

    // A gesture from start to start + length seconds around the pitch 60..63.
    Gesture* draw (float start, float length, float pitch = 60.0f)
    {
        // For draw (2, 4) the points are (2, 60), (4, 63) and (6, 61), giving cue time 2 and
        // length 4; the result is nullptr when no gesture is made.
        return document.createGestureFromDrawing (sine, stroke ({ { start, pitch }, { start + length / 2, pitch + 3 },
                                                                  { start + length, pitch + 1 } }));
    }

    // Builds a track, plugin block and parameter chain and returns the innermost parameter entry;
    // an existing track with that number is reused, but each call appends a new block even for a
    // repeated node number.
    juce::ValueTree parameterEntry (int track, int node, int parameter)
    {
        auto tracks = document.getTracksTree();
        auto trackEntry = document.getTrackTree (track);
        if (! trackEntry.isValid())
        {
            // Numbers as a project file brings them back: text.
            trackEntry = juce::ValueTree (Keys::Track, { { Keys::TrackNumber, juce::String (track) } });
            // Appended without the undo manager, so building fixtures leaves no history for the
            // tests that check canUndo.
            tracks.appendChild (trackEntry, nullptr);
        }
        // The node number is stored as text and the parameter number as an int, so lookups must
        // match both forms.
        juce::ValueTree block (Keys::PluginBlock, { { Keys::NodeUniqueID, juce::String (node) } });
        juce::ValueTree entry (Keys::PluginParameter, { { Keys::parameterID, parameter },
                                                        { Keys::PluginParamIsEditableByCurve, 1 },
                                                        { Keys::PluginParamCurveIsVisible, 1 } });
        block.appendChild (entry, nullptr);
        trackEntry.appendChild (block, nullptr);
        return entry;
    }
};
} // namespace

TEST_F (Operations, DrawnGestureIsAddedUndoablyAndNotEdited)
{
    ChangeCounter changes;
    document.addChangeListener (&changes);
    // Set to playing first so the test can see that drawing stops the transport.
    player.setTransportState (SoundsPlayer::playing);

    auto* gesture = draw (2.0f, 4.0f);
    ASSERT_NE (gesture, nullptr);
    EXPECT_EQ (player.getTransportState(), SoundsPlayer::stopped);
    EXPECT_EQ (document.getGestures().size(), 1);
    EXPECT_EQ (document.getGesturesTree().getNumChildren(), 1);
    EXPECT_EQ (document.getGesturesTree().getChild (0), gesture->getState());
    EXPECT_EQ (gesture->getSynthMethod(), "BasicOscillator");
    EXPECT_NEAR (gesture->getCueTime(), 2.0, 1e-6);
    EXPECT_NEAR (gesture->getCueLength(), 4.0, 1e-6);
    EXPECT_EQ (document.getEditedGesture(), nullptr);
    // The change broadcast is delivered only once the message loop runs.
    pumpMessages (30);
    EXPECT_GE (changes.count, 1);

    // Closes the transaction that holds the drawing, so the undo reverts exactly that gesture.
    document.getUndoManager().beginNewTransaction();
    ASSERT_TRUE (document.getUndoManager().undo());
    EXPECT_TRUE (document.getGestures().isEmpty());

    // A sound that is not on disk, and a stroke too short for a gesture, make none.
    EXPECT_EQ (document.createGestureFromDrawing ({ "Basic\\Nothing.txt", SoundLocation::synthesisLibrary },
                                                  stroke ({ { 0, 60 }, { 1, 61 }, { 2, 62 } })),
               nullptr);
    // Both points share the time 1, so this stroke spans no time at all.
    EXPECT_EQ (document.createGestureFromDrawing (sine, stroke ({ { 1, 60 }, { 1, 61 } })), nullptr);
    EXPECT_TRUE (document.getGestures().isEmpty());
    document.removeChangeListener (&changes);
}

TEST_F (Operations, GroupsNumbersColoursAndLookups)
{
    struct Case { std::vector<int> groups; int next; };
    const Case cases[] = {
        { {}, 1 },
        { { 1, 2, 3, 4, 5 }, 6 },
        { { 1, 3 }, 2 },
        { { 0, 0, 7 }, 1 },
    };
    // Each case starts empty; the expected next group is the lowest positive number that no
    // gesture uses, so {1, 3} gives 2 and {0, 0, 7} gives 1 because group 0 does not count.
    for (auto& c : cases)
    {
        document.clearGestures();
        for (int group : c.groups)
            draw (0, 1)->setGroup (group);
        // The group count labels whichever case fails.
        EXPECT_EQ (document.getNextFreeGroup(), c.next) << c.groups.size();
    }

    document.clearGestures();
    for (int group = 1; group <= 33; ++group)
        draw ((float) group, 1)->setGroup (group);
    // With every group from 1 to 33 in use the expected answer is still 33, not 34.
    EXPECT_EQ (document.getNextFreeGroup(), 33);

    document.clearGestures();
    // Gestures 0 to 3 get groups 2, 0, 2 and 5, so the map lists list indices per group in list
    // order: group 2 holds indices 0 and 2.
    for (int group : { 2, 0, 2, 5 })
        draw (0, 1)->setGroup (group);
    const std::map<int, std::vector<int>> expected { { 0, { 1 } }, { 2, { 0, 2 } }, { 5, { 3 } } };
    EXPECT_EQ (document.getGestureIndicesByGroup(), expected);
    EXPECT_EQ (document.getGesturesInGroup (2).size(), 2);
    // The second gesture in group 2 is the one at list index 2.
    EXPECT_EQ (document.getGesturesInGroup (2)[1], document.getGestures()[2]);
    EXPECT_TRUE (document.getGesturesInGroup (9).isEmpty());

    EXPECT_EQ (getGroupColour (0).getARGB(), 0xff0000ffu);
    EXPECT_EQ (getGroupColour (4).getARGB(), 0xffdb7093u);
    EXPECT_EQ (getGroupColour (15).getARGB(), 0xff40e0d0u);
    // Group 16 gets the same colour as group 0, so colours repeat after 16 groups.
    EXPECT_EQ (getGroupColour (16).getARGB(), 0xff0000ffu);
    // A negative group also gets group 0's colour rather than group 15's.
    EXPECT_EQ (getGroupColour (-1).getARGB(), 0xff0000ffu);
}

TEST_F (Operations, GainDivisorAndRenderStartComeFromGestureTimes)
{
    struct Span { float start, length; };
    struct Case { const char* name; std::vector<Span> spans; int divisor; float earliest; };
    // The divisor is the most gestures sounding at one moment, and at least 1. "Touching" (1 to 3,
    // then 3 to 4) does not overlap. In the "chain of pairs" case, 0.5 to 2.5 ends before 3.5 to
    // 5.5 begins, so only two gestures ever overlap. The earliest time is clamped at 0 and is 0
    // with no gestures.
    const Case cases[] = {
        { "none", {}, 1, 0.0f },
        { "side by side", { { 1, 1 }, { 3, 1 } }, 1, 1.0f },
        { "touching", { { 1, 2 }, { 3, 1 } }, 1, 1.0f },
        { "three stacked", { { 5, 2 }, { 5, 2 }, { 5.5f, 1 } }, 3, 5.0f },
        { "chain of pairs", { { 0.5f, 2 }, { 2, 2 }, { 3.5f, 2 } }, 2, 0.5f },
        { "late start", { { 42.25f, 3 } }, 1, 42.25f },
        { "moved before zero", { { -5, 10 }, { 3, 1 } }, 2, 0.0f },
    };
    for (auto& c : cases)
    {
        document.clearGestures();
        // Preset to a value no case expects, so each case proves that updateMaxPolyphony wrote the
        // divisor, including the empty case going back to 1.
        player.setGainDivisor (7);
        for (auto& span : c.spans)
            ASSERT_NE (draw (span.start, span.length), nullptr) << c.name;
        document.updateMaxPolyphony();
        EXPECT_EQ (player.getGainDivisor(), c.divisor) << c.name;
        EXPECT_NEAR (document.getEarliestGestureTime(), c.earliest, 1e-4) << c.name;
    }
}

TEST_F (Operations, GainDivisorFollowsEveryChangeOfTheGestures)
{
    // Set at once by the document's own operations; after tree changes (moves,
    // resizes, undo and redo) once the message loop has run.
    auto divisorAfterMessages = [this]
    {
        pumpMessages (30);
        return player.getGainDivisor();
    };
    auto& undo = document.getUndoManager();

    // Gesture a spans 1 to 3 and b spans 4 to 5, so nothing overlaps; c at 1.5 to 2.5 overlaps a.
    draw (1.0f, 2.0f);
    auto* b = draw (4.0f, 1.0f);
    EXPECT_EQ (player.getGainDivisor(), 1);
    auto* c = draw (1.5f, 1.0f);
    EXPECT_EQ (player.getGainDivisor(), 2);

    undo.beginNewTransaction();
    // Gesture b becomes 1 to 2, and at 1.5 to 2 all three sound together.
    b->moveBy (-3.0, 0.0); // onto a and c
    EXPECT_EQ (divisorAfterMessages(), 3);
    // A separate transaction, so the undo below reverts only this length change and leaves b
    // moved.
    undo.beginNewTransaction();
    // Gesture b now spans 1 to 1.4, which overlaps a but ends before c starts at 1.5.
    b->getState().setProperty (Keys::CueLength, 0.4, &undo); // ends before c starts
    EXPECT_EQ (divisorAfterMessages(), 2);
    undo.undo();
    EXPECT_EQ (divisorAfterMessages(), 3);

    document.deleteSelectedGestures ({ c });
    // Without c, gestures a and b still overlap from 1 to 2.
    EXPECT_EQ (player.getGainDivisor(), 2);
    // Closes the transaction holding the deletion so that one undo restores c.
    undo.beginNewTransaction();
    undo.undo();
    EXPECT_EQ (divisorAfterMessages(), 3);

    juce::TemporaryFile file (".yarvxml");
    juce::String error;
    ASSERT_TRUE (document.saveProject (file.getFile(), error)) << error;
    document.clearGestures();
    // Clearing resets the divisor at once; loading rebuilds the gestures and recomputes it to 3.
    EXPECT_EQ (player.getGainDivisor(), 1);
    ASSERT_TRUE (document.loadProject (file.getFile(), error)) << error;
    EXPECT_EQ (player.getGainDivisor(), 3);

    // A group copied beside itself adds nothing at any moment; copied onto itself, it doubles.
    for (auto* gesture : document.getGestures())
        gesture->setGroup (1);
    // Moved to start at 20, the copies never overlap the originals, which all end by 3.
    document.copyGroupTo (1, { 20.0f, 60.0f });
    EXPECT_EQ (player.getGainDivisor(), 3);
    // Gestures a and b both start at 1, so the shift in time is zero and every gesture gets a twin
    // sounding with it.
    document.copyGroupTo (1, { 1.0f, 60.0f }); // the group's earliest start
    EXPECT_EQ (player.getGainDivisor(), 6);
}

TEST_F (Operations, CopyingAGroupMovesItsEarliestGestureToTheTarget)
{
    auto* first = draw (4.0f, 2.0f, 60.0f);
    auto* earliest = draw (2.0f, 1.0f, 70.0f);
    auto* other = draw (9.0f, 1.0f, 50.0f);
    first->setGroup (1);
    earliest->setGroup (1);
    other->setGroup (2);
    // The target's pitch is this middle pitch plus 5, so the copies are expected 5 semitones
    // higher.
    const double middle = earliest->getMiddlePitch();

    // The earliest gesture starts at 2, so the time offset is 10 - 2 = 8; the copy of first moves
    // from 4 to 12.
    auto copies = document.copyGroupTo (1, { 10.0f, (float) middle + 5.0f });
    ASSERT_EQ (copies.size(), 2u);
    EXPECT_EQ (document.getGestures().size(), 5);
    EXPECT_EQ (document.getGesturesTree().getNumChildren(), 5);

    // In list order, each 8 s later and 5 semitones higher, in the next free group.
    EXPECT_NEAR (copies[0]->getCueTime(), 12.0, 1e-4);
    EXPECT_NEAR (copies[0]->getMiddlePitch(), first->getMiddlePitch() + 5.0, 1e-4);
    EXPECT_NEAR (copies[1]->getCueTime(), 10.0, 1e-4);
    EXPECT_NEAR (copies[1]->getCueLength(), 1.0, 1e-4);
    for (auto* copy : copies)
    {
        // Groups 1 and 2 are taken, so the next free group is 3.
        EXPECT_EQ (copy->getGroup(), 3);
        EXPECT_NE (copy->getUuid(), first->getUuid());
        EXPECT_NE (copy->getUuid(), earliest->getUuid());
    }

    // Group 7 has no gestures, so nothing is copied or added.
    EXPECT_TRUE (document.copyGroupTo (7, { 1.0f, 60.0f }).empty());
    EXPECT_EQ (document.getGestures().size(), 5);
}

TEST_F (Operations, ClearingRemovesEveryGestureAndItsSourcesUndoably)
{
    draw (0, 1);
    draw (2, 1);
    // Each drawn gesture has one source in the player.
    ASSERT_EQ (player.getGestureSources().size(), 2);

    document.getUndoManager().beginNewTransaction();
    document.clearGestures();
    EXPECT_TRUE (document.getGestures().isEmpty());
    EXPECT_EQ (document.getGesturesTree().getNumChildren(), 0);
    EXPECT_TRUE (player.getGestureSources().isEmpty());

    document.getUndoManager().beginNewTransaction();
    // One undo brings both gestures back, in their original order and times.
    ASSERT_TRUE (document.getUndoManager().undo());
    EXPECT_EQ (document.getGestures().size(), 2);
    EXPECT_NEAR (document.getGestures()[0]->getCueTime(), 0.0, 1e-6);
    EXPECT_NEAR (document.getGestures()[1]->getCueTime(), 2.0, 1e-6);
}

TEST_F (Operations, TrackAndParameterEntriesAreFoundByNumber)
{
    // Both parameters sit under track 1, in blocks for nodes 7 and 8.
    auto entry = parameterEntry (1, 7, 3);
    parameterEntry (1, 8, 0);

    EXPECT_FALSE (document.getTrackTree (4).isValid());
    EXPECT_TRUE (document.getTrackTree (1).isValid());

    struct Case { int track, node, parameter; juce::String type; };
    // A node of -1 stops the lookup at the track and a parameter of -1 stops it at the block. Any
    // missing step gives an invalid tree with an empty type, as does parameter 0 under node 7,
    // which exists only under node 8.
    const Case cases[] = {
        { 1, -1, -1, "Track" },
        { 1, 7, -1, "PluginBlock" },
        { 1, 7, 3, "PluginParameter" },
        { 1, 8, 0, "PluginParameter" },
        { 1, 7, 0, "" },
        { 1, 9, -1, "" },
        { 2, 7, 3, "" },
        { -1, 7, 3, "" },
    };
    for (auto& c : cases)
    {
        auto found = document.getParameterTree ({ "x", c.track, c.node, c.parameter });
        EXPECT_EQ (found.getType().toString(), c.type) << c.track << " " << c.node << " " << c.parameter;
    }
    // The lookup returns the fixture's own entry, though it stored track and node numbers as text.
    EXPECT_EQ (document.getParameterTree ({ "x", 1, 7, 3 }), entry);

    // "TrackOnOff" goes to the selected track; an unknown selected track changes nothing.
    document.setTrackProperty (Keys::TrackNumber, 1);
    EXPECT_EQ ((int) document.getTracksTree()[Keys::SelectedTrack], 1);
    document.setTrackProperty (Keys::TrackOnOff, false);
    EXPECT_FALSE ((bool) document.getTrackTree (1)[Keys::TrackOnOff]);
    document.setTrackProperty (Keys::TrackNumber, 5);
    document.setTrackProperty (Keys::TrackOnOff, true);
    EXPECT_FALSE ((bool) document.getTrackTree (1)[Keys::TrackOnOff]);
    document.setTrackProperty ("Other", 3);
    EXPECT_FALSE (document.getTracksTree().hasProperty ("Other"));

    // A curve entry goes first under its parameter, once.
    juce::ValueTree curve (Keys::PluginParamCurvePoints);
    // The second call with the same type adds no second child.
    document.addParameterCurveTree (Keys::PluginParamCurvePoints, curve, { "x", 1, 7, 3 });
    document.addParameterCurveTree (Keys::PluginParamCurvePoints, curve, { "x", 1, 7, 3 });
    // Neither a mismatched type name nor a key for the absent track 3 adds anything.
    document.addParameterCurveTree ("Other", juce::ValueTree (Keys::PluginParamCurvePoints), { "x", 1, 7, 3 });
    document.addParameterCurveTree (Keys::PluginParamCurvePoints, juce::ValueTree (Keys::PluginParamCurvePoints),
                                    { "x", 3, 7, 3 });
    EXPECT_EQ (entry.getNumChildren(), 1);
    EXPECT_EQ (entry.getChild (0), curve);
    // Curve entries are added outside the undo history.
    EXPECT_FALSE (document.getUndoManager().canUndo());
}

TEST_F (Operations, CurveStateStoresEditingAndVisibility)
{
    auto entry = parameterEntry (0, 2, 1);
    const PluginParamKey key { "GainPlugin gain", 0, 2, 1 };
    ChangeCounter changes;
    document.addChangeListener (&changes);

    // (stored editable, editable, visible) -> stored editable flag, stored visibility
    struct Case { int storedEditable; bool editable, visible; int flag, shown; };
    // When the editable flag changes, visibility follows it; when the flag stays the same, the
    // visible argument is stored. Flags are stored as 1 or 2 and compared as text.
    const Case cases[] = {
        { 1, true, false, 2, 2 },   // switching editing on shows the curve
        { 2, false, true, 1, 1 },   // switching it off hides it
        { 2, true, false, 2, 1 },   // visibility alone
        { 2, true, true, 2, 2 },
        { 1, false, true, 1, 2 },
        { 1, false, false, 1, 1 },
    };
    for (auto& c : cases)
    {
        entry.setProperty (Keys::PluginParamIsEditableByCurve, juce::String (c.storedEditable), nullptr);
        document.setParameterCurveState (key, 0.5f, c.editable, c.visible, 1, {});
        EXPECT_EQ (entry[Keys::PluginParamIsEditableByCurve].toString(), juce::String (c.flag));
        EXPECT_EQ (entry[Keys::PluginParamCurveIsVisible].toString(), juce::String (c.shown));
    }

    pumpMessages (30);
    EXPECT_GE (changes.count, 1); // editing switched on for a parameter without a curve

    // A discrete parameter keeps its values; a continuous one leaves them alone.
    document.setParameterCurveState (key, 0.0f, true, true, 0, { 0.0, 0.5, 1.0 });
    document.setParameterCurveState (key, 0.0f, true, true, 0, { 0.25, 0.75 });
    document.setParameterCurveState (key, 0.0f, true, true, 1, { 0.1 });
    auto values = entry.getChildWithName (Keys::DiscretValues);
    ASSERT_EQ (values.getNumChildren(), 2);
    EXPECT_EQ ((double) values.getChild (1)[Keys::value], 0.75);
    EXPECT_EQ (entry.getNumChildren(), 1);

    // No entry: nothing is stored anywhere.
    const auto before = document.getProjectTree().toXmlString();
    document.setParameterCurveState ({ "x", 0, 99, 1 }, 0.0f, true, true, 0, { 1.0 });
    document.setParameterCurveState ({ "x", -1, 2, 1 }, 0.0f, true, true, 0, { 1.0 });
    EXPECT_EQ (document.getProjectTree().toXmlString(), before);
    EXPECT_FALSE (document.getUndoManager().canUndo());
    document.removeChangeListener (&changes);
}

TEST_F (Operations, SettingsEntriesAndAutomatonSettingsFiles)
{
    // Settings are written under ProjectSettings children named DisplaySettings and
    // AutomataSettings, and outside the undo history.
    document.setDisplaySetting ("vertLinesPerSec", 4);
    document.setAutomataSetting ("HowManyElements", 12);
    auto settings = document.getProjectTree().getChildWithName ("ProjectSettings");
    EXPECT_EQ ((int) settings.getChildWithName ("DisplaySettings")["vertLinesPerSec"], 4);
    EXPECT_EQ ((int) settings.getChildWithName ("AutomataSettings")["HowManyElements"], 12);
    EXPECT_FALSE (document.getUndoManager().canUndo());

    juce::TemporaryFile file (".ayarvxml");
    struct Case { const char* text; bool loads; };
    // The error string is empty exactly when a tree loads. A nested child of the same type is
    // kept. Text that is not XML, has the wrong root, declares an external entity in a DOCTYPE, or
    // is empty gives no tree.
    const Case cases[] = {
        { "<?xml version=\"1.0\"?><AutomataSettings ChoosenLine=\"3\"/>", true },
        { "<?xml version=\"1.0\"?><AutomataSettings ChoosenLine=\"3\"><AutomataSettings/></AutomataSettings>", true },
        { "not xml at all", false },
        { "<?xml version=\"1.0\"?><Sondrel/>", false },
        { "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x SYSTEM \"/etc/passwd\">]><AutomataSettings a=\"&x;\"/>", false },
        { "", false },
    };
    for (auto& c : cases)
    {
        // The same temporary file is rewritten for each case.
        ASSERT_TRUE (file.getFile().replaceWithText (c.text));
        juce::String error;
        auto tree = document.loadAutomataSettings (file.getFile(), error);
        EXPECT_EQ (tree.isValid(), c.loads) << c.text;
        EXPECT_EQ (error.isEmpty(), c.loads) << c.text;
        if (c.loads)
        {
            EXPECT_EQ ((int) tree["ChoosenLine"], 3);
            EXPECT_EQ (tree.getNumChildren(), 1);
            EXPECT_TRUE (tree.getChild (0).hasType ("AutomataSettings"));
        }
    }
    juce::String error;
    EXPECT_FALSE (document.loadAutomataSettings (file.getFile().getSiblingFile ("absent.ayarvxml"), error).isValid());
    EXPECT_FALSE (error.isEmpty());
}

TEST_F (Operations, ProjectFilesRoundTripAndBadFilesChangeNothing)
{
    draw (1.0f, 2.0f);
    draw (5.0f, 1.0f);
    document.setDisplaySetting ("pitchStyle", "PitchMidics");

    juce::TemporaryFile file (".yarvxml");
    juce::String error;
    ASSERT_TRUE (document.saveProject (file.getFile(), error)) << error;
    // The saved project is expected to be XML text with a declaration.
    EXPECT_TRUE (file.getFile().loadFileAsString().startsWith ("<?xml"));

    document.clearGestures();
    document.setDisplaySetting ("pitchStyle", "PitchNames");
    // Loading restores the display setting changed after the save, and it leaves no undo history.
    ASSERT_TRUE (document.loadProject (file.getFile(), error)) << error;
    ASSERT_EQ (document.getGestures().size(), 2);
    EXPECT_NEAR (document.getGestures()[1]->getCueTime(), 5.0, 1e-6);
    EXPECT_EQ (document.getDisplaySettingsTree()["pitchStyle"].toString(), "PitchMidics");
    EXPECT_FALSE (document.getUndoManager().canUndo());

    // Files that do not load leave the open project as it is.
    juce::TemporaryFile bad (".yarvxml");
    // An unclosed document, a wrong root element and plain text are each refused.
    for (auto* text : { "<Sondrel><Gestures>", "<?xml version=\"1.0\"?><Other/>", "not xml" })
    {
        ASSERT_TRUE (bad.getFile().replaceWithText (text));
        EXPECT_FALSE (document.loadProject (bad.getFile(), error)) << text;
        EXPECT_FALSE (error.isEmpty());
        EXPECT_EQ (document.getGestures().size(), 2) << text;
    }

    // A failed save leaves the old file whole.
    const auto saved = file.getFile().loadFileAsString();
    // The target's parent is the saved file itself, a regular file, so the new file cannot be
    // created there.
    EXPECT_FALSE (document.saveProject (file.getFile().getChildFile ("inside-a-file.yarvxml"), error));
    EXPECT_FALSE (error.isEmpty());
    EXPECT_EQ (file.getFile().loadFileAsString(), saved);
}

TEST_F (Operations, LoadedGesturesWithBadIdsAreStillOneObjectEachAndDeletable)
{
    draw (1.0f, 2.0f);
    juce::TemporaryFile file (".yarvxml");
    juce::String error;
    ASSERT_TRUE (document.saveProject (file.getFile(), error)) << error;
    const auto text = file.getFile().loadFileAsString();
    const auto id = document.getGestures()[0]->getUuid();

    // The entry's id missing, written with capitals or dashes, or the same as another entry's.
    auto xml = SafeXml::parse (text, error, "Sondrel");
    ASSERT_NE (xml, nullptr);
    auto* entries = xml->getChildByName ("Gestures");
    // Every copy is made from this single original entry.
    auto* original = entries->getChildElement (0);
    // The four variants are: no id, the id in capitals, the dashed form, and an exact duplicate.
    for (auto written : { juce::String(), id.toString().toUpperCase(), id.toDashedString(), id.toString() })
    {
        // addChildElement below takes ownership of the copy.
        auto* copy = new juce::XmlElement (*original);
        if (written.isEmpty())
            copy->removeAttribute ("UUID");
        else
            copy->setAttribute ("UUID", written);
        entries->addChildElement (copy);
    }
    ASSERT_TRUE (file.getFile().replaceWithText (xml->toString()));

    ASSERT_TRUE (document.loadProject (file.getFile(), error)) << error;
    const int count = document.getGesturesTree().getNumChildren();
    // The original entry plus the four copies.
    ASSERT_EQ (count, 5);
    ASSERT_EQ (document.getGestures().size(), count);

    // Every gesture takes its own entry with it, and undo brings each back.
    for (int left = count; left > 0; --left)
    {
        // deleteSelectedGestures with no argument is expected to remove the edited gesture, here
        // always the last one.
        document.setEditedGesture (document.getGestures().getLast());
        document.deleteSelectedGestures();
        ASSERT_EQ (document.getGestures().size(), left - 1);
        ASSERT_EQ (document.getGesturesTree().getNumChildren(), left - 1);
    }
    document.getUndoManager().beginNewTransaction();
    // One undo is expected to restore all five, so the deletions are expected to form a single
    // undo step.
    ASSERT_TRUE (document.getUndoManager().undo());
    EXPECT_EQ (document.getGestures().size(), count);
    EXPECT_EQ (document.getGesturesTree().getNumChildren(), count);
}
