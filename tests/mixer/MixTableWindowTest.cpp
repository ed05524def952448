#include "MixerFixture.h"
#include "common/LoadLimits.h"

#include "audio/tracks/GraphFileCheck.h"
#include "mixer/AvailablePluginListWindow.h"
#include "model/Gesture.h"

namespace
{
struct MixTableWindowTest : MixerFixture
{
    // Every graph of the player has exactly one editor, in the player's order.
    void expectEditorsFollowThePlayer()
    {
        ASSERT_EQ (mixer->getNumTrackEditors(), player.getTrackGraphs().size());
        for (int i = 0; i < player.getTrackGraphs().size(); ++i)
        {
            EXPECT_EQ (&graph (i), player.getTrackGraphs()[i]);
            EXPECT_EQ (mixer->getTrackEditor (i)->getTrackNumber(), player.getTrackGraphs()[i]->getTrackId());
        }
        EXPECT_EQ (mixer->getContainer().getNumItems(), mixer->getNumTrackEditors());
    }

    juce::PluginDescription vst3 (const juce::String& name, const juce::String& maker, int id, bool instrument = false)
    {
        juce::PluginDescription d;
        d.name = name;
        d.manufacturerName = maker;
        d.pluginFormatName = "VST3";
        d.fileOrIdentifier = "/usr/lib/vst3/" + name + ".vst3";
        d.uniqueId = id;
        d.isInstrument = instrument;
        return d;
    }
};
} // namespace

TEST_F (MixTableWindowTest, FollowsThePlayersTracksThroughNewProjectsAndLoads)
{
    EXPECT_EQ (mixer->getName(), "Plugin Tracks");
    EXPECT_EQ (mixer->getSelectedTrack(), 0);
    expectEditorsFollowThePlayer();
    EXPECT_EQ (blocks (0), "Audio Input, GainPlugin, PanPlugin, Audio Output");
    EXPECT_EQ (entries (1), "1:0:Audio Input 2:1:GainPlugin 3:2:PanPlugin 4:3:Audio Output");

    // A third track and back: the editors share the height.
    auto* extra = player.createTrack (2);
    expectEditorsFollowThePlayer();
    mixer->getContainer().resized();
    EXPECT_NEAR (mixer->getTrackEditor (0)->getHeight(), mixer->getContainer().getHeight() / 3, 1);
    player.removeTrackGraph (extra);
    expectEditorsFollowThePlayer();

    // A new project replaces the graphs; the window listens to the new ones.
    juce::WeakReference<AudioTrackGraph> oldGraph (&graph (0));
    document.newProject();
    settle();
    expectEditorsFollowThePlayer();
    EXPECT_EQ (oldGraph.get(), nullptr); // a new graph may take the old one's address
    EXPECT_EQ (blocks (0), "Audio Input, GainPlugin, PanPlugin, Audio Output");
    EXPECT_EQ (entries (0), "1:0:Audio Input 2:1:GainPlugin 3:2:PanPlugin 4:3:Audio Output");

    const auto graphFile = scratchFile ("mix.filtergraph");
    ASSERT_TRUE (graph (0).toXml (0)->writeTo (graphFile));
    ASSERT_TRUE (graph (0).loadFrom (graphFile, false, false).wasOk());
    settle();
    EXPECT_EQ (mixer->getName(), "mix.filtergraph - Plugin Tracks");

    // A project's graphs load through temporary files, whose names never show.
    const auto project = scratchFile ("piece.yarvxml");
    juce::String error;
    ASSERT_TRUE (document.saveProject (project, error)) << error;
    ASSERT_TRUE (document.loadProject (project, error)) << error;
    settle();
    expectEditorsFollowThePlayer();
    EXPECT_TRUE (graph (0).hasTemporaryFile());
    EXPECT_EQ (mixer->getName(), "Plugin Tracks");
    EXPECT_EQ (entries (0), "1:0:Audio Input 2:1:GainPlugin 3:2:PanPlugin 4:3:Audio Output");

    // An old project (no "Version") starts again from two new tracks.
    auto xml = juce::parseXML (project);
    xml->getChildByName ("ProjectSettings")->removeAttribute ("Version");
    ASSERT_TRUE (xml->writeTo (project));
    juce::WeakReference<AudioTrackGraph> beforeOld (&graph (1));
    ASSERT_TRUE (document.loadProject (project, error)) << error;
    settle();
    expectEditorsFollowThePlayer();
    EXPECT_EQ (beforeOld.get(), nullptr);
    EXPECT_EQ (blocks (1), "Audio Input, GainPlugin, PanPlugin, Audio Output");
    EXPECT_EQ (entries (1), "1:0:Audio Input 2:1:GainPlugin 3:2:PanPlugin 4:3:Audio Output");
    EXPECT_TRUE (ctx.dialogs.shown.isEmpty()) << ctx.dialogs.shown.joinIntoString ("\n");
}

TEST_F (MixTableWindowTest, PluginMenuItemsMapToThePluginsOffered)
{
    auto& known = player.getKnownPluginList();
    known.addType (vst3 ("Zeta Delay", "Beta Audio", 11));
    known.addType (vst3 ("Alpha Chorus", "Alpha Works", 12));
    known.addType (vst3 ("Mid Phaser", "Alpha Works", 13));
    known.addType (vst3 ("Big Synth", "Alpha Works", 14, true));  // an instrument
    known.addType (*InternalPluginFormat().findDescription ("NoiseGate")); // internal

    juce::PopupMenu menu;
    mixer->fillPluginMenu (menu);

    juce::StringArray offered;
    std::function<void (const juce::PopupMenu&)> visit = [&] (const juce::PopupMenu& m)
    {
        for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
        {
            auto& item = it.getItem();
            if (item.subMenu != nullptr)
            {
                visit (*item.subMenu);
                continue;
            }
            if (item.isSeparator)
                continue;
            const auto chosen = mixer->descriptionForMenuItem (item.itemID);
            const auto expected = chosen.pluginFormatName == "Internal" ? chosen.name + " (Internal)" : chosen.name;
            EXPECT_EQ (item.text, expected) << "item " << item.itemID;
            offered.add (chosen.name);
        }
    };
    visit (menu);
    for (auto* name : { "Reverb", "Alpha Chorus", "Mid Phaser", "Zeta Delay" })
        EXPECT_TRUE (offered.contains (name)) << name;
    for (auto* name : { "Big Synth", "NoiseGate", "Audio Input", "Audio Output", "Gain PlugIn", "Surround PlugIn" })
        EXPECT_FALSE (offered.contains (name)) << name;

    for (int id : { 0, -1, 2, 7, (int) 0x324503f4 - 1, (int) 0x324503f4 + 100 })
        EXPECT_TRUE (mixer->descriptionForMenuItem (id).name.isEmpty()) << id;

    // Without a selected track the internal plug-ins are not offered.
    mixer->setSelectedTrack (5);
    juce::PopupMenu withoutTrack;
    mixer->fillPluginMenu (withoutTrack);
    EXPECT_TRUE (mixer->descriptionForMenuItem (1).name.isEmpty());
}

TEST_F (MixTableWindowTest, ADroppedGraphFileLoadsIntoTheSelectedTrackOnly)
{
    const auto noiseGate = addInternal (0, "NoiseGate");
    ASSERT_NE (noiseGate.uid, 0u);
    graph (0).getTrack().getNodeForId (noiseGate)->getProcessor()->getParameters()[0]->setValueNotifyingHost (0.2f);
    const auto file = scratchFile ("gate.filtergraph");
    ASSERT_TRUE (graph (0).toXml (0)->writeTo (file));

    document.newProject();
    settle();
    ASSERT_EQ (chain (0), "Audio Input, GainPlugin, PanPlugin, Audio Output");

    // Unsaved changes: "Don't save", then "Discard changes".
    graph (0).changed();
    ctx.dialogs.answers = { false, true };
    mixer->setSelectedTrack (0);
    mixer->filesDropped ({ file.getFullPathName() }, 300, 100);
    settle();

    EXPECT_EQ (chain (0), "Audio Input, GainPlugin, PanPlugin, NoiseGate, Audio Output");
    EXPECT_EQ (blocks (0), chain (0));
    EXPECT_EQ (entries (0), "1:0:Audio Input 2:1:GainPlugin 3:2:PanPlugin 4:4:Audio Output 5:3:NoiseGate");
    EXPECT_FLOAT_EQ (graph (0).getTrack().getNodeForId (noiseGate)->getProcessor()->getParameters()[0]->getValue(), 0.2f);
    EXPECT_EQ (mixer->getName(), "gate.filtergraph - Plugin Tracks");
    ASSERT_EQ (ctx.dialogs.shown.size(), 2);

    // Another track's file is refused and the track keeps its chain.
    ctx.dialogs.shown.clear();
    mixer->setSelectedTrack (1);
    graph (1).setChangedFlag (false);
    mixer->filesDropped ({ file.getFullPathName() }, 300, 300);
    settle();
    ASSERT_EQ (ctx.dialogs.shown.size(), 1);
    EXPECT_TRUE (ctx.dialogs.shown[0].contains ("Not a valid graph file")) << ctx.dialogs.shown[0];
    EXPECT_EQ (chain (1), "Audio Input, GainPlugin, PanPlugin, Audio Output");
    EXPECT_EQ (mixer->getName(), "Plugin Tracks");

    // Cancelling the question leaves the track alone.
    document.newProject();
    settle();
    mixer->setSelectedTrack (0);
    graph (0).changed();
    ctx.dialogs.answers = { false, false };
    mixer->filesDropped ({ file.getFullPathName() }, 300, 100);
    settle();
    EXPECT_EQ (chain (0), "Audio Input, GainPlugin, PanPlugin, Audio Output");
}

// A dropped graph file too large to be one, or one that runs out of memory
// while it loads, is refused with one message that says why; the track keeps
// its chain and blocks, the window its title.
TEST_F (MixTableWindowTest, ADroppedGraphFileTooLargeOrOutOfMemoryIsRefused)
{
    const auto file = scratchFile ("track0.filtergraph");
    const auto large = scratchFile ("large.filtergraph");
    auto xml = graph (0).toXml (0);
    ASSERT_TRUE (xml->writeTo (file));
    ASSERT_TRUE (xml->writeTo (large));
    ASSERT_TRUE (loadlimits::resize (large, GraphFileCheck::maximumFileSize + 1));
    mixer->setSelectedTrack (0);
    const auto blocksBefore = blocks (0);

    struct Case { juce::File file; bool outOfMemory; juce::String said; };
    for (auto& c : { Case { large, false, "at most 256.0 MB (268435456 bytes)" },
                     Case { file, true, SafeXml::outOfMemoryMessage (file) } })
    {
        SCOPED_TRACE (c.file.getFileName());
        ctx.dialogs.shown.clear();
        graph (0).setChangedFlag (false);
        std::unique_ptr<loadlimits::ScopedOutOfMemory> outOfMemory;
        if (c.outOfMemory)
            outOfMemory = std::make_unique<loadlimits::ScopedOutOfMemory>();
        mixer->filesDropped ({ c.file.getFullPathName() }, 300, 100);
        outOfMemory = nullptr;
        settle();
        ASSERT_EQ (ctx.dialogs.shown.size(), 1);
        EXPECT_TRUE (ctx.dialogs.shown[0].contains (c.said)) << ctx.dialogs.shown[0];
        EXPECT_EQ (chain (0), "Audio Input, GainPlugin, PanPlugin, Audio Output");
        EXPECT_EQ (blocks (0), blocksBefore);
        EXPECT_EQ (mixer->getName(), "Plugin Tracks");
    }
}

TEST_F (MixTableWindowTest, SelectingATrackClearsItsOverlayAndTellsTheDocument)
{
    auto* second = mixer->getTrackEditor (1);
    EXPECT_FALSE (mixer->getTrackEditor (0)->isSelected());
    EXPECT_FALSE (second->isSelected());

    // A press on the block row selects; a press on a block does not.
    auto& row = second->getOrganiser();
    const auto now = juce::Time::getCurrentTime();
    auto press = [&] (juce::Component& c)
    {
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &c, &c, now, {}, now, 1, false);
        second->mouseDown (e);
    };
    press (*row.getBlock (1));
    EXPECT_EQ (mixer->getSelectedTrack(), 0);
    press (row);
    EXPECT_EQ (mixer->getSelectedTrack(), 1);
    EXPECT_TRUE (second->isSelected());
    EXPECT_FALSE (mixer->getTrackEditor (0)->isSelected());
    EXPECT_EQ (document.getTracksTree()[Keys::SelectedTrack].toString(), "1");
}

// The tip bar follows the mouse over the window and rests with it: it shows the
// tip under the mouse, stops looking once the mouse and the tip keep still,
// looks again at the next mouse event and is emptied when the mouse leaves.
TEST_F (MixTableWindowTest, TheTipBarLooksOnlyWhileTheMouseMoves)
{
    // A window of its own, below the screen's middle, where the real pointer
    // never is: its crossings would move the mouse as well. The mixer, which
    // may lie under the real pointer, leaves the screen for the same reason.
    mixer->removeFromDesktop();
    struct TipWindow : juce::Component
    {
        TipWindow()
        {
            button.setTooltip ("the sound");
            addAndMakeVisible (button);
            addAndMakeVisible (bar);
            setBounds (0, 800, 400, 200);
        }
        void resized() override
        {
            button.setBounds (50, 50, 100, 50);
            bar.setBounds (0, 190, 400, 10);
        }
        juce::TextButton button;
        TrackEditor::TooltipBar bar;
    } window;
    window.addToDesktop (0);
    window.setVisible (true);
    auto& bar = window.bar;

    // The pointer at a point of the window, through the window's own mouse handling.
    auto time = juce::Time::currentTimeMillis();
    const auto pointerAt = [&] (juce::Point<int> inWindow)
    {
        time += 100;
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow.toFloat(), {},
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, time);
    };
    const auto waitWhileLooking = [&]
    {
        for (int i = 0; i < 500 && bar.isLooking(); ++i)
            pumpMessages (20);
    };

    pointerAt ({ 100, 75 });
    EXPECT_TRUE (bar.isLooking());
    waitWhileLooking();
    EXPECT_FALSE (bar.isLooking()) << "the bar kept looking with the mouse at rest";
    EXPECT_EQ (bar.getTip(), "the sound");

    pointerAt ({ 102, 75 });
    EXPECT_TRUE (bar.isLooking());
    waitWhileLooking();
    EXPECT_FALSE (bar.isLooking());

    pointerAt ({ -50, -50 });
    EXPECT_FALSE (bar.isLooking());
    EXPECT_EQ (bar.getTip(), "");
}

TEST_F (MixTableWindowTest, ThePluginListWindowKeepsItsPedalAndPlaceBesideTheSettings)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Juce Audio Plugin Host";
    options.filenameSuffix = "settings";
    options.folderName = ctx.documents.getFile().getChildFile ("settings").getFullPathName();
    juce::ApplicationProperties properties;
    properties.setStorageParameters (options);
    ctx.context.properties = &properties;
    const auto settingsFile = properties.getUserSettings()->getFile();

    {
        AvailablePluginListWindow window (ctx.pluginFormatManager, player.getKnownPluginList(), [] {});
        EXPECT_EQ (window.getName(), "Available Plugins");
        ASSERT_NE (window.getList(), nullptr);
        EXPECT_EQ (AvailablePluginListWindow::getDeadMansPedalFile(), settingsFile.getSiblingFile ("RecentlyCrashedPluginsList"));
        EXPECT_EQ (window.getPosition(), juce::Point<int> (60, 60));
        window.setTopLeftPosition (200, 150);
    }
    EXPECT_TRUE (properties.getUserSettings()->containsKey ("listWindowPos"));

    bool closed = false;
    AvailablePluginListWindow again (ctx.pluginFormatManager, player.getKnownPluginList(), [&closed] { closed = true; });
    EXPECT_EQ (again.getPosition(), juce::Point<int> (200, 150));
    again.closeButtonPressed();
    EXPECT_TRUE (closed);
    ctx.context.properties = nullptr;
}
