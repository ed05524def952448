#pragma once

#include <juce_core/juce_core.h>

// What a track graph's element ("FILTERGRAPH<track>", from a ".filtergraph" file
// or a project's "FilterGraphs") may hold, checked before anything of it is built.
struct GraphFileCheck
{
    // The most nodes ("FILTER" elements) a graph may have.
    static constexpr int maximumNodes = 256;

    // Fails, with a message for the user, when the element holds more nodes than a graph may have.
    static juce::Result check (const juce::XmlElement& graph);
};
