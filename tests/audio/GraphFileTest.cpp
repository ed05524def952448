#include "TrackGraphFixture.h"
#include "common/GraphXml.h"
#include "common/LoadLimits.h"
#include "common/SystemCallFaults.h"

#include "audio/tracks/AudioTrackGraph.h"
#include "audio/tracks/GraphFileCheck.h"
#include "base/Folders.h"

#include <cerrno>
#include <cstring>
#include <functional>

using namespace audiotest;
using graphxml::chainGains;
using graphxml::componentState;
using graphxml::filterNamed;
using graphxml::setComponentState;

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
          {}, defaultChain, { "The graph was incomplete", "bus layouts", "GainPlugin" }, { "PanPlugin", "damaged" } },
        { "257 nodes", [] (juce::XmlElement& graph) { chainGains (graph, 255); }, tooLarge, defaultChain, {}, {} },
        { "500 nodes", [] (juce::XmlElement& graph) { chainGains (graph, 498); }, tooLarge, defaultChain, {}, {} },
        { "state cut inside a character",
          [] (juce::XmlElement& graph)
          {
              auto* state = filterNamed (graph, "GainPlugin")->getChildByName ("STATE");
              state->deleteAllTextElements();
              state->addTextElement ("13.VMjLgT.....Og4Cd+C");
          },
          {}, defaultChain, { "The graph was incomplete", "damaged", "GainPlugin" }, { "PanPlugin", "bus layouts" } },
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

    // A project's element loads through a temporary file, or from the element
    // where no temporary folder can be made.
    enum class Read { file, project, projectWithoutTemporaryFolder };
    for (const auto read : { Read::file, Read::project, Read::projectWithoutTemporaryFolder })
    {
        const bool asProject = read != Read::file;
        for (auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + (! asProject ? " as a file"
                                                   : read == Read::project ? " in a project"
                                                                           : " in a project without a temporary folder"));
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
                deleteTempFolder();
                const systemcallfaults::Failing noFolders (systemcallfaults::mkdirError,
                                                           read == Read::project ? 0 : ENOTDIR);
                loaded = graph->loadFromProject (filterGraphs, 0);
                EXPECT_EQ (graph->hasTemporaryFile(), loaded && read == Read::project);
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

            // A project's graph that does not load is said, with its track and why.
            if (asProject && ! loaded)
            {
                ASSERT_EQ (ctx.dialogs.shown.size(), 1);
                EXPECT_TRUE (ctx.dialogs.shown[0].contains ("The graph of track 1 could not be loaded")) << ctx.dialogs.shown[0];
                EXPECT_TRUE (ctx.dialogs.shown[0].contains (c.error)) << ctx.dialogs.shown[0];
            }
            else if (c.warned.isEmpty())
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

// A graph file larger than the program writes is refused unread, naming its
// size and the bound; a graph that runs out of memory while it loads, from a
// file or from a project, is refused too; a file at the bound loads. The track
// keeps its chain, its file and its listening to changes until a load succeeds.
TEST_F (GraphFileTest, FilesTooLargeOrRunningOutOfMemoryLeaveTheTrackAsItWas)
{
    auto graph = makeGraph();
    auto xml = graph->toXml (0);
    chainGains (*xml, 2);
    const auto file = ctx.documents.getFile().getChildFile ("graphs/track0.filtergraph");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // Whether a change of the track marks the graph changed.
    const auto hearsChanges = [&]
    {
        graph->setChangedFlag (false);
        graph->getTrack().sendSynchronousChangeMessage();
        const bool heard = graph->hasChangedSinceSaved();
        graph->setChangedFlag (false);
        return heard;
    };
    ASSERT_TRUE (hearsChanges());
    // Warned: what the one warning shown says; none shown when empty.
    const auto expectUnchanged = [&] (const juce::String& warned)
    {
        pumpMessages (10);
        EXPECT_EQ (names (*graph), defaultChain);
        EXPECT_FLOAT_EQ (passThrough (*graph), 0.5f);
        EXPECT_EQ (graph->getFile(), juce::File());
        EXPECT_TRUE (hearsChanges());
        EXPECT_EQ (ctx.dialogs.shown.size(), warned.isEmpty() ? 0 : 1) << ctx.dialogs.shown.joinIntoString ("\n");
        if (warned.isNotEmpty())
            EXPECT_TRUE (ctx.dialogs.shown.joinIntoString ("\n").contains (warned)) << ctx.dialogs.shown.joinIntoString ("\n");
        ctx.dialogs.shown.clear();
    };

    for (auto size : { GraphFileCheck::maximumFileSize + 1, (juce::int64) 3 << 30 })
    {
        SCOPED_TRACE (size);
        ASSERT_TRUE (xml->writeTo (file));
        ASSERT_TRUE (loadlimits::resize (file, size));
        const auto peak = loadlimits::peakResidentBytes();
        const auto result = graph->loadFrom (file, false, false);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains ("(" + juce::String (size) + " bytes)")) << result.getErrorMessage();
        EXPECT_TRUE (result.getErrorMessage().contains ("at most 256.0 MB (268435456 bytes)")) << result.getErrorMessage();
        EXPECT_LT (loadlimits::peakResidentBytes() - peak, 64 << 20);
        expectUnchanged ({});
    }

    ASSERT_TRUE (xml->writeTo (file));
    juce::XmlElement filterGraphs ("FilterGraphs");
    filterGraphs.addChildElement (new juce::XmlElement (*xml));
    for (int built : { 0, 12 })
    {
        SCOPED_TRACE (built);
        {
            const loadlimits::ScopedOutOfMemory outOfMemory (built);
            const auto result = graph->loadFrom (file, false, false);
            EXPECT_EQ (result.getErrorMessage(), SafeXml::outOfMemoryMessage (file));
        }
        expectUnchanged ({});
        {
            const loadlimits::ScopedOutOfMemory outOfMemory (built);
            EXPECT_FALSE (graph->loadFromProject (filterGraphs, 0));
        }
        expectUnchanged ("There was not enough memory for its plugins.");
    }

    ASSERT_TRUE (loadlimits::resize (file, GraphFileCheck::maximumFileSize));
    const auto result = graph->loadFrom (file, false, false);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    pumpMessages (10);
    EXPECT_EQ (names (*graph), "Audio Input:1 GainPlugin:10 GainPlugin:11 Audio Output:4");
    deleteTempFolder();
}

namespace
{
// A component state as a plug-in built with the framework writes it: its own
// state, 8 zero bytes, a private section, the section's length (here any claim)
// in 8 bytes and "JUCEPrivateData".
juce::MemoryBlock withTrailer (const juce::MemoryBlock& own, const juce::MemoryBlock& section, juce::uint64 claimedLength)
{
    juce::MemoryOutputStream out;
    out.write (own.getData(), own.getSize());
    out.writeInt64 (0);
    out.write (section.getData(), section.getSize());
    out.writeInt64 ((juce::int64) claimedLength);
    out << "JUCEPrivateData";
    return out.getMemoryBlock();
}

juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (auto v : values)
        block.append (&v, 1);
    return block;
}

juce::MemoryBlock operator+ (juce::MemoryBlock a, const juce::MemoryBlock& b)
{
    a.append (b.getData(), b.getSize());
    return a;
}

juce::MemoryBlock text (const char* t)
{
    return juce::MemoryBlock (t, std::strlen (t) + 1);
}
} // namespace

// A state read from a file reaches a plug-in only when every length it claims
// lies within its bytes; otherwise the node keeps its defaults and the user is
// told once, with the node named. The saved fixture is a GainPlugin at 0.25
// whose trailer claims a private section of 2^40 + 29 bytes (the framework's
// wrapper subtracted that from the size and read from a wild pointer).
TEST_F (GraphFileTest, DamagedPluginStatesAreNotHandedOn)
{
    const auto fixtures = juce::File (SONDREL_FUZZ_GRAPHS);
    auto saved = juce::parseXML (fixtures.getChildFile ("gain-quarter.filtergraph"));
    ASSERT_NE (saved, nullptr);
    const auto state = componentState (*filterNamed (*saved, "GainPlugin"));
    ASSERT_GT (state.getSize(), 31u);
    // The plug-in's own state and its private section, as saved.
    const auto* end = static_cast<const juce::uint8*> (state.getData()) + state.getSize();
    const auto sectionLength = (size_t) juce::ByteOrder::littleEndianInt64 (end - 15 - 8);
    const juce::MemoryBlock own (state.getData(), state.getSize() - 31 - sectionLength);
    const juce::MemoryBlock section (static_cast<const char*> (state.getData()) + own.getSize() + 8, sectionLength);

    // A value tree "JUCEPrivateData" with no property, then counts and lengths.
    const auto tree = text ("JUCEPrivateData") + bytes ({ 0 });
    // One property "Bypass" whose binary value claims 4096 bytes.
    const auto longProperty = text ("JUCEPrivateData") + bytes ({ 1, 1 }) + text ("Bypass") + bytes ({ 4, 0x00, 0x10, 0, 0, 8 });
    struct Case
    {
        const char* what;
        juce::MemoryBlock component; // empty: the fixture file as it is
        float gain;
    };
    const Case cases[] = {
        { "the saved fixture", {}, 1.0f },
        { "as saved", state, 0.25f },
        { "a section one byte longer than the state holds", withTrailer (own, section, own.getSize() + sectionLength + 1), 1.0f },
        { "a section of 2^64 - 1 bytes", withTrailer (own, section, ~juce::uint64 (0)), 1.0f },
        { "a state of the trailer alone, shorter than it", bytes ({ 0, 0, 0, 0, 0, 0, 0, 0 }) + juce::MemoryBlock ("JUCEPrivateData", 15), 1.0f },
        { "2^31 - 1 children claimed", withTrailer (own, tree + bytes ({ 4, 0xff, 0xff, 0xff, 0x7f }), tree.getSize() + 5), 1.0f },
        { "a property claiming more bytes than follow", withTrailer (own, longProperty, longProperty.getSize()), 1.0f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto graph = makeGraph();
        auto file = fixtures.getChildFile ("private-section-too-long.filtergraph");
        if (c.component.getSize() > 0)
        {
            auto xml = juce::parseXML (fixtures.getChildFile ("gain-quarter.filtergraph"));
            graphxml::setComponentState (*filterNamed (*xml, "GainPlugin"), c.component);
            file = ctx.documents.getFile().getChildFile ("track0.filtergraph");
            ASSERT_TRUE (xml->writeTo (file));
        }
        ctx.dialogs.shown.clear();
        EXPECT_TRUE (graph->loadFrom (file, false, false).wasOk());
        pumpMessages (10);

        EXPECT_EQ (names (*graph), defaultChain);
        EXPECT_FLOAT_EQ (gainValue (*graph), c.gain);
        if (c.gain == 1.0f)
        {
            EXPECT_FLOAT_EQ (passThrough (*graph), 0.5f);
            ASSERT_EQ (ctx.dialogs.shown.size(), 1) << ctx.dialogs.shown.joinIntoString ("\n");
            EXPECT_TRUE (ctx.dialogs.shown[0].contains ("saved settings are damaged") && ctx.dialogs.shown[0].contains ("GainPlugin")
                         && ! ctx.dialogs.shown[0].contains ("PanPlugin"))
                << ctx.dialogs.shown[0];
        }
        else
        {
            EXPECT_TRUE (ctx.dialogs.shown.isEmpty()) << ctx.dialogs.shown.joinIntoString ("\n");
        }
    }
    deleteTempFolder();
}

// Every bus layout word is one the framework's VST3 speaker conversion can
// represent there and back (discrete channels 1 to 36 among them; 37 takes the
// sign bit, and from 38 on it would shift past 64 bits), or the layout is
// refused and said, and the node keeps its own. Run under
// UndefinedBehaviorSanitizer, a channel the conversion cannot hold stops the test.
TEST_F (GraphFileTest, LayoutsTheHostCannotConvertAreSaidAndLeaveTheNodesOwn)
{
    juce::StringArray layouts;
    for (int channel = 0; channel <= 70; ++channel)
        layouts.add (juce::String (channel));
    layouts.addArray ({ "-1", "1000", "L R 36", "L R 37", "Wl Wr", "ACN20", "L R nonsense" });

    auto graph = makeGraph();
    for (auto& layout : layouts)
    {
        SCOPED_TRACE (layout);
        auto xml = graph->toXml (0);
        filterNamed (*xml, "GainPlugin")->getChildByName ("LAYOUT")->getChildByName ("INPUTS")->getChildElement (0)
            ->setAttribute ("layout", layout);
        const auto file = ctx.documents.getFile().getChildFile ("track0.filtergraph");
        ASSERT_TRUE (xml->writeTo (file));
        ctx.dialogs.shown.clear();
        EXPECT_TRUE (graph->loadFrom (file, false, false).wasOk());
        pumpMessages (10);

        EXPECT_EQ (names (*graph), defaultChain);
        auto* gain = graph->getTrack().getNodeForId (AudioTrackGraph::NodeID (2));
        ASSERT_NE (gain, nullptr);
        EXPECT_EQ (gain->getProcessor()->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
        ASSERT_EQ (ctx.dialogs.shown.size(), 1);
        EXPECT_TRUE (ctx.dialogs.shown[0].contains ("bus layouts cannot be used") && ctx.dialogs.shown[0].contains ("GainPlugin"))
            << ctx.dialogs.shown[0];
    }
    deleteTempFolder();
}
