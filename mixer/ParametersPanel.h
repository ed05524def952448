#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "mixer/ParameterDisplayComponent.h"

// The rows of the generic editor, one per automatable parameter in the
// processor's order, stacked from the top; at least 400 x 125.
class ParametersPanel : public juce::Component
{
public:
    // blockEntry: the node's "PluginBlock" entry, whose children are matched to
    // the parameters by "parameterID" (may be invalid).
    ParametersPanel (juce::AudioProcessorGraph::Node::Ptr node, const juce::Array<juce::AudioProcessorParameter*>& parameters,
                     const juce::ValueTree& blockEntry);

    int getNumRows() const { return rows.size(); }
    ParameterDisplayComponent* getRow (int index) const { return rows[index]; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::OwnedArray<ParameterDisplayComponent> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParametersPanel)
};
