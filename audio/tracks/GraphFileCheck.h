#pragma once

#include <juce_core/juce_core.h>

// What a track graph's element ("FILTERGRAPH<track>", from a ".filtergraph" file
// or a project's "FilterGraphs") may hold, checked before anything of it is built.
struct GraphFileCheck
{
    // The most nodes ("FILTER" elements) a graph may have.
    static constexpr int maximumNodes = 256;

    // The largest graph file that is read. A node's description, layout,
    // position and connections take under 2 KB of text, so even 256 nodes take
    // about half a MB; the rest is plug-in states, saved as text of 4 characters
    // for 3 bytes. Most states are a few KB of parameters; plug-ins that keep
    // samples, impulse responses or analysed audio in their state (third-party
    // VST3 ones may) reach tens of MB. The bound holds 190 MB of states: a few
    // such plug-ins, with more than twice their size to spare.
    static constexpr juce::int64 maximumFileSize = (juce::int64) 256 << 20;

    // Fails, with a message for the user, when the element holds more nodes than a graph may have.
    static juce::Result check (const juce::XmlElement& graph);
};
