#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "mixer/ParametersPanel.h"

// The generic editor of a plug-in block: every automatable parameter as a row
// (name, control, units) in a vertically scrolling view at most 400 high. The
// rows' curve toggles follow the parameters' entries by themselves.
class ParameterAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    // blockEntry: the node's "PluginBlock" entry (may be invalid).
    ParameterAudioProcessorEditor (juce::AudioProcessorGraph::Node::Ptr node, juce::ValueTree blockEntry);
    ~ParameterAudioProcessorEditor() override;

    ParametersPanel& getPanel() { return *panel; }
    juce::Viewport& getViewport() { return viewport; }
    void refreshCurveToggles();

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::AudioProcessorGraph::Node::Ptr node;
    juce::ValueTree blockEntry;
    juce::Viewport viewport;
    std::unique_ptr<ParametersPanel> panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterAudioProcessorEditor)
};
