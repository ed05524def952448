#pragma once

#include <juce_core/juce_core.h>

// Names one parameter of one plug-in block of one track. Entries and curves are
// found by the three numbers; the name (processor name, a space, parameter
// name) is only carried along as the curve's label.
struct PluginParamKey
{
    juce::String name;
    int trackId = -1;
    int nodeId = 0;
    int paramIndex = -1; // -1 names the whole block

    bool sameParameterAs (const PluginParamKey& other) const
    {
        return trackId == other.trackId && nodeId == other.nodeId && paramIndex == other.paramIndex;
    }
};
