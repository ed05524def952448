/*
 * Tests that parameter curves drive plug-in parameters through the document and player. The
 * fixture points the test context at its own document and player, resets the tracks and adds gain
 * block entries to track 0. `render` draws a sine gesture once, renders 0–2 s to a file and reads
 * it back; `rms` measures channel 0 over a time window. Each test sets curve state through the
 * document, then checks renders, undo and redo, a project round trip, the parameter table, or
 * repeated loads while an audio thread plays. Teardown removes gestures, editors and graphs before
 * it clears the context pointers.
 */
#include "common/DeviceThread.h"
#include "common/TestContext.h"

#include "audio/SoundsPlayer.h"
#include "mixer/curves/TableParamPluginComponent.h"
#include "model/AudioMediator.h"
#include "model/Gesture.h"
#include "base/Keys.h"

#include <cmath>

namespace
{
const SoundLocation sine { "Basic\\Sine.txt", SoundLocation::synthesisLibrary };
// Node id of track 0's gain block; the block entry, `gainKey` and `gainParameter` all use it.
constexpr int gainNode = 2;

// A document and a player with the program's two tracks (their compiled Gain
// and Pan plug-ins arrived), and the entries of track 0's gain block.
struct Automation : ::testing::Test
{
    TestContext ctx;
    AudioMediator document;
    SoundsPlayer player { ctx.deviceManager, ctx.pluginFormatManager };
    juce::File folder;

    Automation()
    {
        ctx.context.audioMediator = &document;
        ctx.context.soundsPlayer = &player;
        document.resetTracks();
        // Gives the new tracks' plug-ins time to arrive before any block entry is added.
        pumpMessages (50);
        folder = ctx.documents.getFile().getChildFile ("automation");
        folder.createDirectory();
        addBlockEntry (0, gainNode, "GainPlugin", { "gain", "Bypass" });
    }

    ~Automation() override
    {
        // Gestures and envelope editors go before the track graphs, and the context pointers are
        // cleared last.
        document.clearGestures();
        document.deleteAllParamEnvelopeEditors();
        player.removeAllTrackGraphs();
        ctx.context.soundsPlayer = nullptr;
        ctx.context.audioMediator = nullptr;
    }

    // Builds a PluginBlock with one PluginParameter child per name, whose parameterID is its
    // index. Each child is inserted at position 0, so the children end in reverse order: { "gain",
    // "Bypass" } gives Bypass (1) first, then gain (0).
    juce::ValueTree addBlockEntry (int track, int node, const juce::String& type, const juce::StringArray& names)
    {
        juce::ValueTree block (Keys::PluginBlock, { { Keys::NodeUniqueID, node }, { Keys::PluginType, type } });
        for (int i = 0; i < names.size(); ++i)
            block.addChild (juce::ValueTree (Keys::PluginParameter, { { Keys::parameterID, i },
                                                                     { Keys::PluginParamName, names[i] },
                                                                     { Keys::PluginParamValue, 1.0 },
                                                                     { Keys::Interpolation, "linear" },
                                                                     { Keys::PluginParamIsEditableByCurve, 1 },
                                                                     { Keys::PluginParamCurveIsVisible, 1 } }),
                            0, nullptr);
        document.getTrackTree (track).appendChild (block, nullptr);
        return block;
    }

    // Name, track, node and parameter index, in the same order as the keys built in the later
    // tests.
    static PluginParamKey gainKey() { return { "GainPlugin gain", 0, gainNode, 0 }; }

    juce::AudioProcessorParameter* gainParameter()
    {
        auto* node = player.getTrackGraphs()[0]->getTrack().getNodeForId (AudioTrackGraph::NodeID (gainNode));
        // Parameter 0 of the gain node's processor, or null if track 0's graph has no such node.
        return node != nullptr ? node->getProcessor()->getParameters()[0] : nullptr;
    }

    // A sine on track 0 from 0 s to 2 s, and the render of it.
    juce::AudioBuffer<float> render (const juce::String& name)
    {
        // The gesture is drawn only on the first call, so every later render plays the same sine.
        if (document.getGestures().isEmpty())
        {
            juce::Array<juce::Point<float>> points;
            points.add ({ 0.0f, 69.0f });
            points.add ({ 1.0f, 69.0f });
            points.add ({ 2.0f, 69.0f });
            document.createGestureFromDrawing (sine, points);
        }
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (player.renderToFile (file, 0.0, 2.0));
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        juce::AudioBuffer<float> buffer (2, reader != nullptr ? (int) reader->lengthInSamples : 0);
        if (reader != nullptr)
            reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        return buffer;
    }

    static float rms (const juce::AudioBuffer<float>& b, double from, double to)
    {
        // Assumes 48 kHz: 1.1 s to 1.9 s covers samples 52800 to 91200. The end is clamped to the
        // buffer's length.
        const int start = (int) (from * 48000), end = juce::jmin (b.getNumSamples(), (int) (to * 48000));
        return b.getRMSLevel (0, start, end - start);
    }
};
} // namespace

TEST_F (Automation, AGainCurveFadesTheRenderAndFollowsUndoAndRedo)
{
    document.setParameterCurveState (gainKey(), 1.0f, true, true, 1, {});
    pumpMessages (20);
    ASSERT_EQ (document.getParamEnvelopeEditors().size(), 1);
    ASSERT_EQ (player.getNumAutomatedParameters(), 1);

    const auto flat = render ("flat.wav");
    // Before any edit the gain is constant, so both halves are equally loud.
    EXPECT_NEAR (rms (flat, 0.1, 0.9), rms (flat, 1.1, 1.9), 0.01f);

    // The curve from 1 at 0 s down to 0 at 2 s, as the editor would move its points.
    auto* parameterCurve = document.getParamEnvelopeEditors()[0];
    auto& curve = parameterCurve->getCurve();
    document.getUndoManager().beginNewTransaction();
    // These three edits turn the flat curve into a linear ramp from 1 at 0 s to 0 at 2 s.
    curve.movePoint (1, ParameterCurve::extentSeconds, 0.0);
    curve.addPoint (2.0, 0.0);
    curve.movePoint (0, 0.0, 1.0);
    // Reports the edits so the player picks up the new curve once messages are pumped.
    parameterCurve->pointsEdited();
    pumpMessages (20);
    const auto fade = render ("fade.wav");
    // For a linear ramp, the first second's RMS gain is sqrt((1+0.5+0.25)/3) ≈ 0.76 and the
    // second's is sqrt(0.25/3) ≈ 0.29. That is a ratio of about 2.6.
    EXPECT_GT (rms (fade, 0.0, 1.0), 2.0f * rms (fade, 1.0, 2.0));
    // Over the last 0.1 s the gain falls from 0.05 to 0, about 0.03 of full, which is well under
    // 0.1.
    EXPECT_LT (rms (fade, 1.9, 2.0), 0.1f * rms (flat, 1.9, 2.0));

    // Undone, the curve shown and played is flat again; redone, the fade is back.
    document.getUndoManager().beginNewTransaction();
    ASSERT_TRUE (document.getUndoManager().undo());
    pumpMessages (20);
    EXPECT_NEAR (rms (render ("undone.wav"), 1.1, 1.9), rms (flat, 1.1, 1.9), 0.01f);
    ASSERT_TRUE (document.getUndoManager().redo());
    pumpMessages (20);
    EXPECT_LT (rms (render ("redone.wav"), 1.9, 2.0), 0.1f * rms (flat, 1.9, 2.0));

    // Switched off, the curve stays but no longer drives the gain.
    document.setParameterCurveState (gainKey(), 1.0f, false, false, 1, {});
    // Turning the curve off leaves the parameter where the curve last put it, so it is set back to
    // 1 by hand.
    gainParameter()->setValue (1.0f);
    EXPECT_NEAR (rms (render ("off.wav"), 1.1, 1.9), rms (flat, 1.1, 1.9), 0.01f);
}

TEST_F (Automation, CurvesComeBackFromAProjectWithTheirInterpolationAndDiscreteValues)
{
    // The entry's children are reversed, so child 0 is depth (index 1) and child 1 is mode (index
    // 0). The next lines therefore make mode discrete and depth smooth.
    auto block = addBlockEntry (1, 5, "Stepper", { "mode", "depth" });
    PluginParamKey mode { "Stepper mode", 1, 5, 0 }, depth { "Stepper depth", 1, 5, 1 };
    block.getChild (1).setProperty (Keys::Interpolation, "discrete", nullptr);
    block.getChild (0).setProperty (Keys::Interpolation, "smooth", nullptr);

    document.setParameterCurveState (mode, 0.5f, true, true, 0, { 0.0, 0.5, 1.0 });
    document.setParameterCurveState (depth, 0.25f, true, true, 2, {});
    document.getParamEnvelopeEditors()[1]->pointsEdited();
    auto* modeCurve = document.getParamEnvelopeEditors()[0];
    // The nearest of the discrete values { 0, 0.5, 1 } to 0.9 is 1.
    modeCurve->getCurve().movePoint (0, 0.0, 0.9); // snaps to 1
    modeCurve->pointsEdited();
    document.setParameterCurveState (depth, 0.25f, true, false, 2, {}); // hidden, still editable
    pumpMessages (20);

    const auto file = folder.getChildFile ("curves.yarvxml");
    juce::String error;
    ASSERT_TRUE (document.saveProject (file, error)) << error;
    document.newProject();
    pumpMessages (20);
    // A new project drops every envelope editor, so any editor found after the load comes from the
    // file.
    ASSERT_TRUE (document.getParamEnvelopeEditors().isEmpty());

    ASSERT_TRUE (document.loadProject (file, error)) << error;
    ASSERT_EQ (document.getParamEnvelopeEditors().size(), 2);
    auto* loadedMode = document.getParamEnvelopeEditors()[document.findParamEnvelopeEditor (mode)];
    auto* loadedDepth = document.getParamEnvelopeEditors()[document.findParamEnvelopeEditor (depth)];
    ASSERT_NE (loadedMode, nullptr);
    ASSERT_NE (loadedDepth, nullptr);
    // Mode was stored as "discrete" and comes back as hold; depth, stored as "smooth", comes back
    // as cubic.
    EXPECT_EQ (loadedMode->getCurve().getInterpolation(), (int) ParameterCurve::Curve::hold);
    const juce::Array<double> steps { 0.0, 0.5, 1.0 };
    EXPECT_EQ (loadedMode->getCurve().discreteValues, steps);
    EXPECT_DOUBLE_EQ (loadedMode->getValueAt (0.0), 1.0);
    // A moved point still snaps to a value of the parameter, not to 0.
    loadedMode->getCurve().movePoint (0, 0.0, 0.45);
    EXPECT_DOUBLE_EQ (loadedMode->getValueAt (0.0), 0.5);
    EXPECT_EQ (loadedDepth->getCurve().getInterpolation(), (int) ParameterCurve::Curve::cubic);
    EXPECT_TRUE (loadedMode->isActive());
    EXPECT_FALSE (loadedDepth->isActive()); // hidden curves do not play
}

TEST_F (Automation, TheTableBindsByIndexWhenTwoParametersShareAName)
{
    // Both parameters are named "level", so only the parameterID tells the two rows apart.
    addBlockEntry (1, 7, "Twin", { "level", "level" });
    TableParamPluginComponent table (document, document.getTracksTree());
    // Gain's two rows, then Twin's two (stored in reverse order of their indices).
    ASSERT_EQ (table.getNumRows(), 4);
    ASSERT_EQ (table.getRow (2)[Keys::PluginType].toString(), "Twin");
    // The row order between the two Twin rows is not fixed, so the test picks the row whose
    // parameterID is 1.
    const int rowOfSecond = (int) table.getRow (2)[Keys::parameterID] == 1 ? 2 : 3;

    table.setCurveCell (rowOfSecond, TableParamPluginComponent::editableColumn, 2);
    ASSERT_EQ (document.getParamEnvelopeEditors().size(), 1);
    EXPECT_EQ (document.getParamEnvelopeEditors()[0]->getKey().paramIndex, 1);
    // Only index 1 receives the new state; its namesake at index 0 keeps the "1" it was created
    // with.
    EXPECT_EQ (document.getParameterTree ({ "", 1, 7, 1 })[Keys::PluginParamIsEditableByCurve].toString(), "2");
    EXPECT_EQ (document.getParameterTree ({ "", 1, 7, 0 })[Keys::PluginParamIsEditableByCurve].toString(), "1");
    EXPECT_EQ (table.getCellValue (rowOfSecond, TableParamPluginComponent::visibleColumn), 2);

    // Rows whose entries are gone do nothing, and the rows follow the tree.
    document.getTracksTree().removeAllChildren (nullptr);
    table.setCurveCell (0, TableParamPluginComponent::editableColumn, 2);
    EXPECT_EQ (document.getParamEnvelopeEditors().size(), 1);
    pumpMessages (20);
    EXPECT_EQ (table.getNumRows(), 0);
}

TEST_F (Automation, NewProjectsAndLoadsWhilePlayingWithCurves)
{
    document.setParameterCurveState (gainKey(), 1.0f, true, true, 1, {});
    document.getParamEnvelopeEditors()[0]->pointsEdited(); // a curve joins the project at its first edit
    const auto file = folder.getChildFile ("busy.yarvxml");
    juce::String error;
    ASSERT_TRUE (document.saveProject (file, error)) << error;

    // Prepares the player before the device thread starts pulling blocks from it.
    player.prepareToPlay (256, 48000.0);
    DeviceThread audio ([this] (juce::AudioBuffer<float>& buffer)
    {
        // Setting the state on every block keeps the transport playing through each load and new
        // project.
        player.setTransportState (SoundsPlayer::playing);
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));
    }, 256);

    for (int round = 0; round < 8; ++round)
    {
        ASSERT_TRUE (document.loadProject (file, error)) << error;
        pumpMessages (10);
        EXPECT_EQ (document.getParamEnvelopeEditors().size(), 1);
        document.newProject();
        pumpMessages (10);
    }
    // Stopping the thread first means no audio block runs during the final check. After the last
    // newProject, no parameter is left automated.
    audio.stop();
    EXPECT_EQ (player.getNumAutomatedParameters(), 0);
}
