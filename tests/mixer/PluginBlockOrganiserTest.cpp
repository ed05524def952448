#include "MixerFixture.h"

#include "common/DeviceThread.h"
#include "model/Gesture.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
struct PluginBlockOrganiserTest : MixerFixture
{
    // A drag of the block over its row, the block's left edge at x (pressed at its left edge).
    void dragOver (Block& block, int x)
    {
        const juce::DragAndDropTarget::SourceDetails details (PluginBlockOrganiser::dragDescription, &block, { x, 20 });
        organiser (0).itemDragMove (details);
    }

    void dragOut (Block& block)
    {
        const juce::DragAndDropTarget::SourceDetails details (PluginBlockOrganiser::dragDescription, &block, { -50, 20 });
        organiser (0).itemDragExit (details);
    }

    // The pointer at a point of track 0's row, through the mixer window's own
    // mouse handling: pressing and dragging a block there starts the program's
    // own drag and drop, which finds the row under the pointer.
    void pointerAt (juce::Point<int> inRow, juce::ModifierKeys buttons)
    {
        time += 100;
        const auto position = mixer->getLocalPoint (&organiser (0), inRow).toFloat();
        mixer->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, time);
    }

    // Presses a block at its middle, drags the pointer through the xs and releases it there.
    void dragWithMouse (Block& block, std::initializer_list<int> xs)
    {
        auto& animator = juce::Desktop::getInstance().getAnimator();
        for (int i = 0; i < 200 && animator.isAnimating(); ++i)
            pumpMessages (10);

        const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        const auto start = block.getBounds().getCentre();
        time += 1000; // no double click
        pointerAt (start, {});
        pointerAt (start, left);
        for (int x : xs)
            pointerAt ({ x, start.y }, left);
        pointerAt ({ *(xs.end() - 1), start.y }, {});
        pumpMessages (20);
    }

    juce::int64 time = juce::Time::currentTimeMillis();

    juce::String itemIds (int track)
    {
        juce::StringArray ids;
        for (int i = 0; i < organiser (track).getNumBlocks(); ++i)
            ids.add (juce::String (organiser (track).getBlock (i)->getItemId()));
        return ids.joinIntoString (" ");
    }
};
} // namespace

TEST_F (PluginBlockOrganiserTest, ANewTrackShowsItsChainAsBlocksSideBySide)
{
    auto& row = organiser (0);
    ASSERT_EQ (row.getNumBlocks(), 4);
    const int expectedX[] = { 0, 30, 230, 430 }, expectedWidth[] = { 30, 200, 200, 30 };
    auto& animator = juce::Desktop::getInstance().getAnimator();
    for (int i = 0; i < 4; ++i)
    {
        const auto bounds = animator.getComponentDestination (row.getBlock (i));
        EXPECT_EQ (bounds, juce::Rectangle<int> (expectedX[i], 0, expectedWidth[i], row.getHeight())) << i;
    }
    EXPECT_EQ (row.getNumConnectors(), 6); // three links on two channels

    juce::StringArray texts;
    const auto menu = row.getBlock (1)->createBlockMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().text);
    EXPECT_FALSE (texts.contains ("Delete this filter")); // the gain is part of every track
    EXPECT_TRUE (texts.contains ("Toggle Bypass"));
}

TEST_F (PluginBlockOrganiserTest, DraggingABlockReordersTheChainTheConnectionsAndTheEntries)
{
    const auto reverb = addInternal (0, "Reverb");
    ASSERT_EQ (chain (0), "Audio Input, GainPlugin, PanPlugin, Reverb, Audio Output");
    ASSERT_EQ (series (0), "1>2 2>3 3>5 5>4");

    // Over the pan block's place: before the pan.
    auto* block = blockNamed (0, "Reverb");
    dragOver (*block, 150);
    EXPECT_EQ (chain (0), "Audio Input, GainPlugin, Reverb, PanPlugin, Audio Output");
    EXPECT_EQ (blocks (0), chain (0));
    EXPECT_EQ (series (0), "1>2 2>5 3>4 5>3");
    EXPECT_EQ (itemIds (0), "0 1 2 3 4");
    EXPECT_EQ (entries (0), "1:0:Audio Input 2:1:GainPlugin 3:3:PanPlugin 4:4:Audio Output 5:2:Reverb");

    // Never before the gain, never after the output.
    dragOver (*block, -300);
    EXPECT_EQ (chain (0), "Audio Input, GainPlugin, Reverb, PanPlugin, Audio Output");
    dragOver (*block, 5000);
    EXPECT_EQ (chain (0), "Audio Input, GainPlugin, PanPlugin, Reverb, Audio Output");
    EXPECT_EQ (series (0), "1>2 2>3 3>5 5>4");
    EXPECT_EQ (entries (0), "1:0:Audio Input 2:1:GainPlugin 3:2:PanPlugin 4:4:Audio Output 5:3:Reverb");

    // The gain and the graph's ends stay where they are.
    dragOver (*blockNamed (0, "GainPlugin"), 600);
    dragOver (*blockNamed (0, "Audio Input"), 600);
    dragOver (*blockNamed (0, "Audio Output"), 0);
    EXPECT_EQ (chain (0), "Audio Input, GainPlugin, PanPlugin, Reverb, Audio Output");

    // The order survives the graph's file.
    const auto file = scratchFile ("order.filtergraph");
    dragOver (*block, 150);
    ASSERT_TRUE (graph (0).toXml (0)->writeTo (file));
    ASSERT_TRUE (graph (0).loadFrom (file, false, false).wasOk());
    settle();
    EXPECT_EQ (chain (0), "Audio Input, GainPlugin, Reverb, PanPlugin, Audio Output");
    EXPECT_EQ (blocks (0), chain (0));
    (void) reverb;
}

TEST_F (PluginBlockOrganiserTest, AMouseDragMovesABlockPastThePanBothWays)
{
    addInternal (0, "Reverb");
    ASSERT_NE (mixer->getPeer(), nullptr);
    mixer->setTopLeftPosition (0, 0);

    // The row: input 0-30, gain 30-230, pan 230-430, reverb 430-630, output 630-660.
    dragWithMouse (*blockNamed (0, "Reverb"), { 520, 450, 380, 300, 250 });
    EXPECT_EQ (chain (0), "Audio Input, GainPlugin, Reverb, PanPlugin, Audio Output");
    EXPECT_EQ (blocks (0), chain (0));
    EXPECT_EQ (series (0), "1>2 2>5 3>4 5>3");

    // Back to the right, past the pan, which now lies at 430-630.
    dragWithMouse (*blockNamed (0, "Reverb"), { 340, 420, 500, 560, 600 });
    EXPECT_EQ (chain (0), "Audio Input, GainPlugin, PanPlugin, Reverb, Audio Output");
    EXPECT_EQ (blocks (0), chain (0));
    EXPECT_EQ (series (0), "1>2 2>3 3>5 5>4");
    EXPECT_EQ (entries (0), "1:0:Audio Input 2:1:GainPlugin 3:2:PanPlugin 4:4:Audio Output 5:3:Reverb");
    EXPECT_TRUE (blockNamed (0, "Reverb")->isVisible());
}

TEST_F (PluginBlockOrganiserTest, DeletingABlockTakesItsNodeEntryAndCurves)
{
    const auto gate = addInternal (0, "NoiseGate");
    ASSERT_NE (gate.uid, 0u);
    ASSERT_TRUE (entryOf (0, gate).isValid());
    ASSERT_EQ (entryOf (0, gate).getNumChildren(), 2); // threshold and alpha

    // A curve of the gate's threshold.
    PluginParamKey key { "NoiseGate Threshold", 0, (int) gate.uid, 0 };
    document.setParameterCurveState (key, 0.5f, true, true, 1, {});
    EXPECT_EQ (document.getParameterTree (key)[Keys::PluginParamIsEditableByCurve].toString(), "2");
    const bool documentKeepsCurves = document.findParamEnvelopeEditor (key) >= 0;

    blockNamed (0, "NoiseGate")->performMenuItem (Block::deleteItem);
    EXPECT_EQ (graph (0).getTrack().getNodeForId (gate), nullptr);
    EXPECT_EQ (chain (0), "Audio Input, GainPlugin, PanPlugin, Audio Output");
    EXPECT_EQ (blocks (0), chain (0));
    EXPECT_EQ (series (0), "1>2 2>3 3>4");
    EXPECT_FALSE (entryOf (0, gate).isValid());
    if (documentKeepsCurves)
        EXPECT_EQ (document.findParamEnvelopeEditor (key), -1);

    // Dragged out of the row: a plug-in goes, the default chain's blocks stay.
    const auto reverb = addInternal (0, "Reverb");
    dragOut (*blockNamed (0, "Reverb"));
    EXPECT_EQ (graph (0).getTrack().getNodeForId (reverb), nullptr);
    EXPECT_FALSE (entryOf (0, reverb).isValid());
    EXPECT_TRUE (ctx.dialogs.shown.isEmpty());

    dragOut (*blockNamed (0, "PanPlugin"));
    EXPECT_EQ (chain (0), "Audio Input, GainPlugin, PanPlugin, Audio Output");
    EXPECT_EQ (ctx.dialogs.shown.joinIntoString ("\n"), "Oops!: This default plugin can not be deleted");
}

TEST_F (PluginBlockOrganiserTest, BypassAndTheLoudspeakerSurviveAProjectRoundTrip)
{
    const auto reverb = addInternal (0, "Reverb");
    blockNamed (0, "Reverb")->performMenuItem (Block::bypassItem);
    EXPECT_TRUE (graph (0).getTrack().getNodeForId (reverb)->isBypassed());
    EXPECT_TRUE ((bool) entryOf (0, reverb)[Keys::PluginBypass]);

    auto* second = mixer->getTrackEditor (1);
    second->getLoudSpeaker().setToggleState (false, juce::sendNotificationSync);
    EXPECT_TRUE (graph (1).getTrack().getInputNode()->isBypassed());
    EXPECT_FALSE ((bool) document.getTrackTree (1)[Keys::TrackOnOff]);
    EXPECT_TRUE ((bool) document.getTrackTree (0)[Keys::TrackOnOff]); // the other track's own entry is untouched

    const auto project = scratchFile ("bypass.yarvxml");
    juce::String error;
    ASSERT_TRUE (document.saveProject (project, error)) << error;

    document.newProject();
    settle();
    ASSERT_EQ (chain (0), "Audio Input, GainPlugin, PanPlugin, Audio Output");
    ASSERT_TRUE (mixer->getTrackEditor (1)->isTrackOn());
    ASSERT_FALSE (graph (1).getTrack().getInputNode()->isBypassed());

    ASSERT_TRUE (document.loadProject (project, error)) << error;
    settle();
    EXPECT_EQ (chain (0), "Audio Input, GainPlugin, PanPlugin, Reverb, Audio Output");
    EXPECT_EQ (blocks (0), chain (0));
    auto* node = graph (0).getTrack().getNodeForId (reverb);
    ASSERT_NE (node, nullptr);
    EXPECT_TRUE (node->isBypassed());
    // The loaded entries are taken over, one per node.
    EXPECT_EQ (entries (0), "1:0:Audio Input 2:1:GainPlugin 3:2:PanPlugin 4:4:Audio Output 5:3:Reverb");
    EXPECT_EQ (blockNamed (0, "Reverb")->getEntry(), entryOf (0, reverb));

    EXPECT_FALSE (mixer->getTrackEditor (1)->isTrackOn());
    EXPECT_TRUE (graph (1).getTrack().getInputNode()->isBypassed());
    EXPECT_FALSE (graph (0).getTrack().getInputNode()->isBypassed());

    // Toggling again is written again.
    blockNamed (0, "Reverb")->performMenuItem (Block::bypassItem);
    EXPECT_FALSE (node->isBypassed());
    EXPECT_FALSE ((bool) entryOf (0, reverb)[Keys::PluginBypass]);
}

// The mixer edits the chain of a track that plays while a device thread renders
// its blocks: a plug-in joins, moves, is bypassed and leaves; the transport stops
// (the mix is reset) and the device changes its block size. Meant for
// ThreadSanitizer as well: no race, every sample finite, the chain whole.
TEST_F (PluginBlockOrganiserTest, EditsOfAPlayingChainKeepItsBlocksWhole)
{
    Gesture::DrawnPoints points;
    points.add ({ 0.0f, 60.0f });
    points.add ({ 60.0f, 72.0f });
    auto gesture = Gesture::createFromDrawing ("%SynthesisLib%/Basic\\Sine.txt", points);
    ASSERT_NE (gesture, nullptr);
    document.addGesture (gesture.release());

    constexpr int deviceBlock = 128;
    player.prepareToPlay (deviceBlock, 48000.0);
    player.setTransportState (SoundsPlayer::playing);

    std::atomic<int> blocksRendered { 0 };
    std::atomic<bool> allFinite { true }, heard { false };
    DeviceThread audio ([&] (juce::AudioBuffer<float>& buffer)
    {
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto sample = buffer.getSample (c, i);
                if (! std::isfinite (sample))
                    allFinite = false;
                else if (sample != 0.0f)
                    heard = true;
            }
        ++blocksRendered;
    }, deviceBlock);

    auto letBlocksRender = [&] (int count)
    {
        const int target = blocksRendered.load() + count;
        while (blocksRendered.load() < target)
            std::this_thread::yield();
    };

    for (int round = 0; round < 3; ++round)
    {
        const auto reverb = addInternal (0, "Reverb");
        ASSERT_NE (reverb.uid, 0u) << round;
        letBlocksRender (2);

        graph (0).setChainPosition (reverb, 1);
        graph (0).rebuildChain();
        letBlocksRender (2);

        blockNamed (0, "Reverb")->performMenuItem (Block::bypassItem);
        letBlocksRender (1);
        blockNamed (0, "Reverb")->performMenuItem (Block::bypassItem);

        player.stop (0);
        player.setTransportState (SoundsPlayer::playing);
        player.prepareToPlay (round % 2 == 0 ? 2 * deviceBlock : deviceBlock, 48000.0);
        letBlocksRender (2);

        blockNamed (0, "Reverb")->performMenuItem (Block::deleteItem);
        letBlocksRender (2);
        settle();
        ASSERT_EQ (chain (0), "Audio Input, GainPlugin, PanPlugin, Audio Output") << round;
    }

    audio.stop();
    EXPECT_TRUE (allFinite.load());
    EXPECT_TRUE (heard.load());
    EXPECT_EQ (blocks (0), chain (0));
    EXPECT_EQ (series (0), "1>2 2>3 3>4");
    EXPECT_TRUE (ctx.dialogs.shown.isEmpty());
}
