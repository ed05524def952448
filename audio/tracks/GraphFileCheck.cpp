/*
 * Counts the element's direct FILTER children and fails as soon as the count passes maximumNodes,
 * so at most maximumNodes + 1 children are visited.
 */
#include "audio/tracks/GraphFileCheck.h"

juce::Result GraphFileCheck::check (const juce::XmlElement& graph)
{
    int nodes = 0;
    for (auto* filter : graph.getChildWithTagNameIterator ("FILTER"))
    {
        juce::ignoreUnused (filter);
        if (++nodes > maximumNodes)
            return juce::Result::fail (TRANS ("The graph has more nodes than a track can hold (at most XYZ).")
                                           .replace ("XYZ", juce::String (maximumNodes)));
    }
    return juce::Result::ok();
}
