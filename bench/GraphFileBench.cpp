// Loading a track graph from a file into a track that has its default chain
// (48000 Hz, blocks of 512): the default graph; the same with
// layout="2000000000" on the GainPlugin's input bus; input, 254 GainPlugin nodes
// and output chained (256 nodes); the same with 498 GainPlugin nodes (500 nodes,
// refused); the default graph whose GainPlugin state is 13 bytes ending inside a
// character. Argument 0 picks the file, argument 1 whether it is read as a
// ".filtergraph" file (0) or as the graph of a project file opened whole (1).
// "allocated_MB" is the memory in use after the load minus before (glibc's
// mallinfo2); "peak_rss_MB" is the process's peak resident size so far (run
// one case per process for a per-file figure).
#include "SynthesisSupport.h"
#include "base/Folders.h"
#include "base/SafeXml.h"
#include "model/project/ProjectFile.h"
#include "tests/common/GraphXml.h"

#include <malloc.h>
#include <sys/resource.h>

namespace
{
using graphxml::chainGains;
using graphxml::filterNamed;

enum GraphCase { defaultGraph, hugeDiscreteChannel, nodes256, nodes500, cutState, numCases };
const char* const caseNames[] = { "default", "layout2000000000", "nodes256", "nodes500", "cutState" };

std::unique_ptr<juce::XmlElement> makeGraph (AudioTrackGraph& track, GraphCase which)
{
    auto graph = track.toXml (0);
    switch (which)
    {
        case hugeDiscreteChannel:
            filterNamed (*graph, "GainPlugin")->getChildByName ("LAYOUT")->getChildByName ("INPUTS")
                ->getChildElement (0)->setAttribute ("layout", "2000000000");
            break;
        case nodes256: chainGains (*graph, 254); break;
        case nodes500: chainGains (*graph, 498); break;
        case cutState:
        {
            auto* state = filterNamed (*graph, "GainPlugin")->getChildByName ("STATE");
            state->deleteAllTextElements();
            state->addTextElement ("13.VMjLgT.....Og4Cd+C");
            break;
        }
        case defaultGraph:
        case numCases:
            break;
    }
    return graph;
}

double allocatedMegabytes()
{
    const auto info = mallinfo2();
    return (double) (info.uordblks + info.hblkhd) / 1.0e6;
}

double peakResidentMegabytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1024.0;
}

void loadGraphFile (benchmark::State& state)
{
    const auto which = (GraphCase) state.range (0);
    const bool inProject = state.range (1) != 0;
    state.SetLabel ((juce::String (caseNames[which]) + (inProject ? " in a project" : ".filtergraph")).toStdString());

    BenchSetup setup;
    auto* track = setup.player->getTrackGraphs()[0];
    if (track == nullptr || track->getTrack().getNodes().size() != 4)
    {
        state.SkipWithError ("the compiled plug-ins did not load");
        return;
    }

    auto graph = makeGraph (*track, which);
    juce::File file;
    if (inProject)
    {
        file = setup.folder.getFile().getChildFile ("graph.yarvxml");
        juce::String error;
        setup.document->saveProject (file, error);
        juce::String unused;
        auto project = SafeXml::load (file, ProjectFile::maximumFileSize, unused);
        auto* filterGraphs = project != nullptr ? project->getChildByName ("FilterGraphs") : nullptr;
        if (filterGraphs == nullptr)
        {
            state.SkipWithError ("the saved project has no graphs");
            return;
        }
        filterGraphs->deleteAllChildElements();
        filterGraphs->addChildElement (graph.release());
        project->writeTo (file);
    }
    else
    {
        file = setup.folder.getFile().getChildFile ("track0.filtergraph");
        graph->writeTo (file);
    }

    double allocated = 0.0;
    int nodes = 0;
    bool loaded = false;
    for (auto _ : state)
    {
        state.PauseTiming();
        track->createDefaultGraph();
        deliverPendingMessages (50);
        const double before = allocatedMegabytes();
        state.ResumeTiming();

        if (inProject)
        {
            juce::String error;
            loaded = setup.document->loadProject (file, error);
        }
        else
        {
            loaded = track->loadFrom (file, false, false).wasOk();
        }

        state.PauseTiming();
        allocated += allocatedMegabytes() - before;
        nodes = track->getTrack().getNodes().size();
        state.ResumeTiming();
    }

    state.counters["loaded"] = loaded ? 1.0 : 0.0;
    state.counters["nodes"] = nodes;
    state.counters["file_kB"] = (double) file.getSize() / 1.0e3;
    state.counters["allocated_MB"] = allocated / (double) state.iterations();
    state.counters["peak_rss_MB"] = peakResidentMegabytes();
    deleteTempFolder();
}
} // namespace

BENCHMARK (loadGraphFile)
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, numCases - 1, 1), { 0, 1 } })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations (3);

SONDREL_BENCHMARK_MAIN()
