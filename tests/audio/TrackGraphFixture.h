#pragma once

#include "AudioTestSupport.h"
#include "audio/tracks/AudioTrackGraph.h"

namespace audiotest
{
// Track graphs at the fallback rate, with the compiled plug-ins arrived.
struct TrackGraphFixture : ::testing::Test
{
    TestContext ctx;
    juce::KnownPluginList known;

    std::unique_ptr<AudioTrackGraph> makeGraph (int trackId = 0)
    {
        auto graph = std::make_unique<AudioTrackGraph> (ctx.pluginFormatManager, known, trackId);
        graph->getTrack().prepareToPlay (rate, blockSize);
        pumpMessages (50);
        return graph;
    }

    // The chain as "name:id" in order.
    static juce::String names (AudioTrackGraph& graph)
    {
        juce::StringArray result;
        for (auto id : graph.getChainOrder())
            if (auto* node = graph.getTrack().getNodeForId (id))
                result.add (node->getProcessor()->getName() + ":" + juce::String (id.uid));
        return result.joinIntoString (" ");
    }

    // One block of a constant 0.5 through the chain alone, fed through the input
    // node (the track would mix its sources in first).
    static float passThrough (AudioTrackGraph& graph)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, blockSize);
        graph.getTrack().juce::AudioProcessorGraph::processBlock (buffer, midi);
        return buffer.getSample (1, blockSize / 2);
    }
};
} // namespace audiotest
