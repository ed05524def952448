#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "audio/tracks/AudioTrackGraph.h"

// A window showing one node of a track's graph in one of five views: the
// plug-in's own editor (Normal; the generic editor when it has none), the
// generic editor (Generic), its programs (Programs), nothing (IO) or a log of
// its parameter changes (Debug). The graph owns and lists its windows
// (AudioTrackGraph::openPluginWindow); the mixer installs the factory that makes
// these. Each window keeps its last position and whether it is open in the
// node's properties "uiLastX_", "uiLastY_" and "uiopen_" followed by the view's
// name, which the graph file saves.
class PluginWindow : public juce::DocumentWindow,
                     public AudioTrackGraph::NodeWindow
{
public:
    using Node = juce::AudioProcessorGraph::Node;

    PluginWindow (AudioTrackGraph& graph, Node::Ptr node, int windowType);
    ~PluginWindow() override;

    // The factory a graph needs to open these windows.
    static AudioTrackGraph::WindowFactory makeFactory();

    // The editor of a view, or null for IO and unknown types. Normal gives the
    // plug-in's own editor (made on the message thread, outside the processor's
    // callback lock), or the generic one when the plug-in has none.
    static std::unique_ptr<juce::AudioProcessorEditor> createEditorForType (Node& node, int windowType);

    static juce::String windowTypeName (int type) { return AudioTrackGraph::getWindowTypeName (type); }
    static juce::String lastXPropertyName (int type) { return "uiLastX_" + windowTypeName (type); }
    static juce::String lastYPropertyName (int type) { return "uiLastY_" + windowTypeName (type); }
    static juce::String openPropertyName (int type) { return "uiopen_" + windowTypeName (type); }

    // AudioTrackGraph::NodeWindow
    AudioTrackGraph::NodeID getNodeId() const override { return node->nodeID; }
    int getWindowType() const override { return type; }
    void bringToFront() override { toFront (true); }

    Node* getNode() const { return node.get(); }

    void moved() override;
    void closeButtonPressed() override;
    float getDesktopScaleFactor() const override { return 1.0f; }

    // The programs view: one row per program, named after it ("Unnamed" when
    // its name is empty); 400 wide and 25 high per row, within 25 to 400.
    class ProgramAudioProcessorEditor : public juce::AudioProcessorEditor
    {
    public:
        explicit ProgramAudioProcessorEditor (juce::AudioProcessor& processor);

        juce::PropertyPanel& getPanel() { return panel; }

        void paint (juce::Graphics& g) override;
        void resized() override;

        class PropertyComp : public juce::PropertyComponent
        {
        public:
            explicit PropertyComp (const juce::String& name) : juce::PropertyComponent (name, 25) {}
            void refresh() override {}
        };

    private:
        juce::PropertyPanel panel;
    };

private:
    AudioTrackGraph& graph;
    Node::Ptr node;
    const int type;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginWindow)
};
