#include "TrackGraphFixture.h"
#include "common/GraphXml.h"

#include "audio/tracks/AudioTrackGraph.h"
#include "audio/tracks/GraphFileCheck.h"
#include "base/Folders.h"

#include <functional>

using namespace audiotest;
using graphxml::chainGains;
using graphxml::filterNamed;

namespace
{
// Graph files that are damaged or cost too much, read as a ".filtergraph" file and
// as a project's element, into a track graph at the fallback rate.
struct GraphFileTest : TrackGraphFixture
{
};

float gainValue (AudioTrackGraph& graph)
{
    auto* node = graph.getTrack().getNodeForId (AudioTrackGraph::NodeID (2));
    return node != nullptr ? node->getProcessor()->getParameters()[0]->getValue() : -1.0f;
}

const juce::String defaultChain { "Audio Input:1 GainPlugin:2 PanPlugin:3 Audio Output:4" };
const juce::String tooLarge { "The graph has more nodes than a track can hold (at most 256)." };
} // namespace

TEST (GraphFileCheck, CountsTheNodesOfAGraphOnly)
{
    struct Case { int filters, others; bool ok; };
    const Case cases[] = { { 0, 0, true }, { 256, 1000, true }, { 257, 0, false }, { 5000, 0, false } };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.filters);
        juce::XmlElement graph ("FILTERGRAPH0");
        for (int i = 0; i < c.filters; ++i)
            graph.createNewChildElement ("FILTER");
        for (int i = 0; i < c.others; ++i)
            graph.createNewChildElement ("CONNECTION");
        const auto result = GraphFileCheck::check (graph);
        EXPECT_EQ (result.wasOk(), c.ok);
        EXPECT_EQ (result.getErrorMessage(), c.ok ? juce::String() : tooLarge);
    }
}

TEST_F (GraphFileTest, DamagedOrCostlyFilesLoadBoundedOrAreRefusedWithAMessage)
{
    const auto stranger = [] (juce::XmlElement& graph)
    {
        juce::XmlElement foreign (*filterNamed (graph, "GainPlugin"));
        foreign.setAttribute ("uid", 9);
        foreign.getChildByName ("PLUGIN")->setAttribute ("name", "Stranger");
        foreign.getChildByName ("PLUGIN")->setAttribute ("file", "/tmp/elsewhere/Stranger.vst3");
        graph.deleteAllChildElements();
        graph.addChildElement (new juce::XmlElement (foreign));
    };

    struct Case
    {
        const char* what;
        std::function<void (juce::XmlElement&)> change;
        juce::String error;       // the load's message; empty when it loads
        juce::String chain;       // afterwards
        juce::StringArray warned; // in the one warning shown; none shown when empty
        juce::StringArray unsaid; // not in that warning
    };
    const Case cases[] = {
        { "default graph", [] (juce::XmlElement&) {}, {}, defaultChain, {}, {} },
        { "discrete channel 2000000000",
          [] (juce::XmlElement& graph)
          {
              auto* layout = filterNamed (graph, "GainPlugin")->getChildByName ("LAYOUT");
              layout->getChildByName ("INPUTS")->getChildElement (0)->setAttribute ("layout", "2000000000");
          },
          {}, defaultChain, {}, {} },
        { "257 nodes", [] (juce::XmlElement& graph) { chainGains (graph, 255); }, tooLarge, defaultChain, {}, {} },
        { "500 nodes", [] (juce::XmlElement& graph) { chainGains (graph, 498); }, tooLarge, defaultChain, {}, {} },
        { "state cut inside a character",
          [] (juce::XmlElement& graph)
          {
              auto* state = filterNamed (graph, "GainPlugin")->getChildByName ("STATE");
              state->deleteAllTextElements();
              state->addTextElement ("13.VMjLgT.....Og4Cd+C");
          },
          {}, defaultChain, {}, {} },
        { "positions not finite",
          [] (juce::XmlElement& graph)
          {
              filterNamed (graph, "GainPlugin")->setAttribute ("x", "nan");
              filterNamed (graph, "GainPlugin")->setAttribute ("y", "inf");
              filterNamed (graph, "PanPlugin")->setAttribute ("x", "-inf");
              filterNamed (graph, "PanPlugin")->setAttribute ("y", "1e999");
              filterNamed (graph, "PanPlugin")->setAttribute ("DPIAware", "nan");
          },
          {}, defaultChain, {}, {} },
        { "a foreign plug-in only", stranger, {}, "Audio Input:1 Audio Output:4",
          { "Some plugins were not loaded", "Stranger", "Audio Input, Audio Output" }, {} },
        { "no output",
          [] (juce::XmlElement& graph) { graph.removeChildElement (filterNamed (graph, "Audio Output"), true); },
          {}, defaultChain, { "The graph was incomplete", "put back", "Audio Output" }, { "Audio Input", "not loaded" } },
    };

    for (const bool asProject : { false, true })
    {
        for (auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + (asProject ? " in a project" : " as a file"));
            auto graph = makeGraph();
            auto xml = graph->toXml (0);
            c.change (*xml);
            ctx.dialogs.shown.clear();

            bool loaded = false;
            juce::String error;
            if (asProject)
            {
                juce::XmlElement filterGraphs ("FilterGraphs");
                filterGraphs.addChildElement (xml.release());
                loaded = graph->loadFromProject (filterGraphs, 0);
            }
            else
            {
                const auto file = ctx.documents.getFile().getChildFile ("graphs/track0.filtergraph");
                ASSERT_TRUE (file.getParentDirectory().createDirectory());
                ASSERT_TRUE (xml->writeTo (file));
                const auto result = graph->loadFrom (file, false, false);
                loaded = result.wasOk();
                error = result.getErrorMessage();
            }
            pumpMessages (10);

            EXPECT_EQ (loaded, c.error.isEmpty());
            if (! asProject)
                EXPECT_EQ (error, c.error);
            EXPECT_EQ (names (*graph), c.chain);
            EXPECT_FLOAT_EQ (passThrough (*graph), 0.5f);
            if (c.chain == defaultChain)
                EXPECT_FLOAT_EQ (gainValue (*graph), 1.0f);

            if (c.warned.isEmpty())
            {
                EXPECT_TRUE (ctx.dialogs.shown.isEmpty()) << ctx.dialogs.shown.joinIntoString ("\n");
            }
            else
            {
                ASSERT_EQ (ctx.dialogs.shown.size(), 1);
                for (auto& text : c.warned)
                    EXPECT_TRUE (ctx.dialogs.shown[0].contains (text)) << text << " in " << ctx.dialogs.shown[0];
                for (auto& text : c.unsaid)
                    EXPECT_FALSE (ctx.dialogs.shown[0].contains (text)) << text << " in " << ctx.dialogs.shown[0];
            }

            // The input is stereo whatever the file asked for it.
            if (auto* gain = graph->getTrack().getNodeForId (AudioTrackGraph::NodeID (2)))
                EXPECT_EQ (gain->getProcessor()->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());

            // Every place is finite as read, and saved as a finite number.
            for (auto* node : graph->getTrack().getNodes())
            {
                const auto position = graph->getNodePosition (node->nodeID);
                EXPECT_TRUE (std::isfinite (position.x) && std::isfinite (position.y)) << node->nodeID.uid;
            }
            auto saved = graph->toXml (0);
            for (auto* filter : saved->getChildWithTagNameIterator ("FILTER"))
                for (auto* key : { "x", "y" })
                    EXPECT_TRUE (std::isfinite (filter->getStringAttribute (key).getDoubleValue())
                                 && filter->getStringAttribute (key).containsOnly ("-.0123456789e"))
                        << key << "=" << filter->getStringAttribute (key);
            if (juce::String (c.what) == "positions not finite")
            {
                EXPECT_EQ (graph->getNodePosition (AudioTrackGraph::NodeID (2)), juce::Point<double> (0, 0));
                EXPECT_EQ (graph->getNodePosition (AudioTrackGraph::NodeID (3)), juce::Point<double> (0, 0));
            }
        }
    }
    deleteTempFolder();
}
