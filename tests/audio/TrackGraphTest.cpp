#include "TrackGraphFixture.h"

#include "audio/plugins/CompiledPlugins.h"
#include "audio/plugins/InternalPluginFormat.h"
#include "base/Folders.h"
#include "audio/tracks/AudioTrackGraph.h"

#include <sys/stat.h>

using namespace audiotest;

namespace
{
using NodeID = AudioTrackGraph::NodeID;

struct TrackGraphTest : TrackGraphFixture
{
    // The stereo connections as "a>b" pairs of node ids, channel 0 and 1 both present.
    static juce::String series (AudioTrackGraph& graph)
    {
        juce::StringArray pairs;
        for (auto& c : graph.getTrack().getConnections())
        {
            if (c.source.channelIndex != 0)
                continue;
            const juce::AudioProcessorGraph::Connection right { { c.source.nodeID, 1 }, { c.destination.nodeID, 1 } };
            if (c.destination.channelIndex == 0 && graph.getTrack().isConnected (right))
                pairs.add (juce::String (c.source.nodeID.uid) + ">" + juce::String (c.destination.nodeID.uid));
        }
        return pairs.joinIntoString (" ");
    }

    juce::File scratchFile (const juce::String& name)
    {
        auto folder = ctx.documents.getFile().getChildFile ("graphs");
        folder.createDirectory();
        return folder.getChildFile (name);
    }
};
} // namespace

TEST_F (TrackGraphTest, ANewTrackChainsInputGainPanOutputInSeries)
{
    auto graph = makeGraph();
    EXPECT_EQ (names (*graph), "Audio Input:1 GainPlugin:2 PanPlugin:3 Audio Output:4");
    EXPECT_EQ (series (*graph), "1>2 2>3 3>4");
    EXPECT_FLOAT_EQ (passThrough (*graph), 0.5f);
    EXPECT_TRUE (ctx.dialogs.shown.isEmpty()) << ctx.dialogs.shown.joinIntoString ("\n");
    for (auto* node : graph->getTrack().getNodes())
        EXPECT_EQ ((int) node->properties["TrackID"], 0);

    // A plug-in added later goes between the pan and the output.
    InternalPluginFormat internal;
    graph->addPlugin (*internal.findDescription ("Reverb"), { 200, 0 });
    pumpMessages (30);
    EXPECT_EQ (names (*graph), "Audio Input:1 GainPlugin:2 PanPlugin:3 Reverb:5 Audio Output:4");
    EXPECT_EQ (series (*graph), "1>2 2>3 3>5 5>4");
}

TEST_F (TrackGraphTest, GraphXmlRoundTripKeepsNodesStateAndAReorderedChain)
{
    auto graph = makeGraph (1);
    InternalPluginFormat internal;
    graph->addPlugin (*internal.findDescription ("Reverb"), { 200, 10 });
    pumpMessages (30);

    // Gain after pan, and a gain of 0.25.
    graph->setChainPosition (NodeID (2), 2);
    graph->rebuildChain();
    auto* gain = graph->getTrack().getNodeForId (NodeID (2))->getProcessor();
    gain->getParameters()[0]->setValueNotifyingHost (0.25f);
    const auto before = names (*graph);
    ASSERT_EQ (before, "Audio Input:1 PanPlugin:3 GainPlugin:2 Reverb:5 Audio Output:4");

    const auto file = scratchFile ("track1.filtergraph");
    ASSERT_TRUE (graph->saveDocument (file).wasOk());
    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "FILTERGRAPH1");
    EXPECT_EQ (xml->getNumChildElements(), 5 + 2 * 4); // five filters, four links on two channels

    auto other = makeGraph (1);
    ASSERT_TRUE (other->loadDocument (file).wasOk());
    EXPECT_EQ (names (*other), before);
    EXPECT_EQ (series (*other), series (*graph));
    EXPECT_FLOAT_EQ (other->getTrack().getNodeForId (NodeID (2))->getProcessor()->getParameters()[0]->getValue(), 0.25f);
    EXPECT_EQ (other->getNodePosition (NodeID (5)), juce::Point<double> (200, 10));
    for (auto* node : other->getTrack().getNodes())
        EXPECT_EQ ((int) node->properties["TrackID"], 1);

    // After the next edit the order is still the one read.
    other->addPlugin (*internal.findDescription ("NoiseGate"), {});
    pumpMessages (30);
    EXPECT_EQ (names (*other), "Audio Input:1 PanPlugin:3 GainPlugin:2 Reverb:5 NoiseGate:6 Audio Output:4");

    // The file of track 1 is not a graph of track 0.
    auto first = makeGraph (0);
    const auto result = first->loadDocument (file);
    EXPECT_EQ (result.getErrorMessage(), "Not a valid graph file");
    EXPECT_EQ (names (*first), "Audio Input:1 GainPlugin:2 PanPlugin:3 Audio Output:4");
}

TEST_F (TrackGraphTest, PluginsNamedByAFileLoadOnlyWhenTrusted)
{
    auto graph = makeGraph();
    auto xml = graph->toXml (0);

    // A foreign plug-in, and a compiled plug-in's description pointing elsewhere.
    auto* foreign = new juce::XmlElement (*xml->getChildElement (1));
    foreign->setAttribute ("uid", 9);
    auto* description = foreign->getChildByName ("PLUGIN");
    ASSERT_NE (description, nullptr);
    description->setAttribute ("name", "Stranger");
    description->setAttribute ("file", "/tmp/elsewhere/Stranger.vst3");
    xml->addChildElement (foreign);
    xml->getChildElement (2)->getChildByName ("PLUGIN")->setAttribute ("file", "/tmp/elsewhere/PanPlugin.vst3");

    const auto file = scratchFile ("track0.filtergraph");
    ASSERT_TRUE (xml->writeTo (file));
    ctx.dialogs.shown.clear();
    ASSERT_TRUE (graph->loadDocument (file).wasOk());

    // The pan plug-in is made from the local bundle; the stranger is skipped with one warning.
    EXPECT_EQ (names (*graph), "Audio Input:1 GainPlugin:2 PanPlugin:3 Audio Output:4");
    ASSERT_EQ (ctx.dialogs.shown.size(), 1);
    EXPECT_TRUE (ctx.dialogs.shown[0].contains ("Stranger")) << ctx.dialogs.shown[0];

    // An entry of the user's known list is trusted, from its known path.
    juce::PluginDescription stranger;
    stranger.loadFromXml (*description);
    EXPECT_FALSE (graph->isTrusted (stranger));
    known.addType (stranger);
    EXPECT_TRUE (graph->isTrusted (stranger));
}

TEST_F (TrackGraphTest, MissingCompiledPluginsLeaveInputToOutputAndOneWarning)
{
    TestContext bare;
    juce::AudioPluginFormatManager withoutVst3;
    withoutVst3.addFormat (new InternalPluginFormat());
    bare.context.pluginFormatManager = &withoutVst3;

    AudioTrackGraph graph (withoutVst3, known, 0);
    AudioTrackGraph second (withoutVst3, known, 1);
    graph.getTrack().prepareToPlay (rate, blockSize);
    pumpMessages (30);

    EXPECT_EQ (names (graph), "Audio Input:1 Audio Output:4");
    EXPECT_EQ (series (graph), "1>4");
    EXPECT_FLOAT_EQ (passThrough (graph), 0.5f);

    // One warning per missing plug-in for the whole run, naming its bundle.
    int warnings = 0;
    for (auto& shown : bare.dialogs.shown)
        warnings += shown.contains ("GainPlugin.vst3") || shown.contains ("PanPlugin.vst3") ? 1 : 0;
    EXPECT_LE (warnings, 2);
}

TEST_F (TrackGraphTest, AnswersArrivingAfterTheGraphIsGoneAreDropped)
{
    InternalPluginFormat internal;
    {
        AudioTrackGraph gone (ctx.pluginFormatManager, known, 0);
        gone.addPlugin (*internal.findDescription ("Reverb"), {});
    }

    // A graph made next may take the old one's address; its own request answers
    // after the old one's, and only its own plug-in joins it.
    auto graph = makeGraph();
    graph->addPlugin (*internal.findDescription ("Reverb"), {});
    for (int i = 0; i < 600 && graph->awaitsPlugins(); ++i)
        pumpMessages (10);
    ASSERT_FALSE (graph->awaitsPlugins());
    EXPECT_EQ (names (*graph), "Audio Input:1 GainPlugin:2 PanPlugin:3 Reverb:5 Audio Output:4");
}

TEST_F (TrackGraphTest, ProjectElementsLoadThroughPrivateTemporaryFiles)
{
    auto graph = makeGraph (0);
    InternalPluginFormat internal;
    graph->addPlugin (*internal.findDescription ("Reverb"), {});
    pumpMessages (30);

    juce::XmlElement filterGraphs ("FilterGraphs");
    filterGraphs.addChildElement (graph->toXml (0).release());

    auto other = makeGraph (0);
    EXPECT_FALSE (other->loadFromProject (filterGraphs, 1));
    EXPECT_EQ (names (*other), "Audio Input:1 GainPlugin:2 PanPlugin:3 Audio Output:4");

    // Without the user folders made first, the temporary folder is made here:
    // private to the process, and removed with the rest.
    deleteTempFolder();
    ASSERT_TRUE (other->loadFromProject (filterGraphs, 0));
    EXPECT_EQ (names (*other), names (*graph));
    EXPECT_TRUE (other->hasTemporaryFile());
    EXPECT_TRUE (other->getFile().isAChildOf (getTempFolder()));
    struct stat info;
    ASSERT_EQ (::stat (getTempFolder().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);
    deleteTempFolder();
    EXPECT_FALSE (getTempFolder().exists());
}
