// One 512-sample stereo block through a track's chain: the default chain of
// input, the compiled Gain and Pan plug-ins and output, against input straight
// to output. The difference is what the compiled plug-ins cost a track.
#include "SynthesisSupport.h"

namespace
{
void trackBlock (benchmark::State& state, bool withPlugins)
{
    BenchSetup setup;
    auto* graph = setup.player->getTrackGraphs()[0];
    if (graph == nullptr || graph->getTrack().getNodes().size() != 4)
    {
        state.SkipWithError ("the compiled plug-ins did not load");
        return;
    }
    if (! withPlugins)
    {
        graph->removePluginNode (AudioTrackGraph::NodeID (2));
        graph->removePluginNode (AudioTrackGraph::NodeID (3));
        graph->rebuildChain();
    }

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.25f, 512);
        graph->getTrack().juce::AudioProcessorGraph::processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

void defaultChain (benchmark::State& state) { trackBlock (state, true); }
void inputToOutput (benchmark::State& state) { trackBlock (state, false); }
} // namespace

BENCHMARK (defaultChain)->Unit (benchmark::kMicrosecond);
BENCHMARK (inputToOutput)->Unit (benchmark::kMicrosecond);

SONDREL_BENCHMARK_MAIN()
