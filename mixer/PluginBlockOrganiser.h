#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "audio/tracks/AudioTrackGraph.h"

// One track's plug-in chain as a row of blocks, left to right in chain order:
// the audio input, the track's plug-ins, the audio output. It follows the
// graph's change broadcasts; a right click offers the mixer window's plug-in
// menu; a plug-in block dragged along the row moves in the chain, dragged out of
// the row it is deleted; each block has a menu (delete, bypass, windows, state test).
//
// Each block keeps its node's "PluginBlock" entry, with one "PluginParameter" per
// automatable parameter, in the project's "Track" entry of the track. A block
// whose node arrives with an entry of the same id and plug-in already there (a
// loaded project) takes that entry over and restores a plug-in's bypass from it
// (the input's bypass is the track editor's loudspeaker); otherwise it adds a
// fresh one. A deleted block removes its entry.
//
// Message thread only.
class PluginBlockOrganiser : public juce::Component,
                             public juce::DragAndDropContainer,
                             public juce::DragAndDropTarget,
                             public juce::ChangeListener,
                             private juce::AsyncUpdater
{
public:
    using NodeID = AudioTrackGraph::NodeID;
    using Node = AudioTrackGraph::Node;

    class PluginBlock;
    class ConnectorComponent;

    static constexpr const char* dragDescription = "_toolbarItem_";

    PluginBlockOrganiser (AudioTrackGraph& graph, int trackNumber);
    ~PluginBlockOrganiser() override;

    AudioTrackGraph& getGraph() const { return graph; }
    int getTrackNumber() const { return trackNumber; }

    // Blocks in chain order.
    int getNumBlocks() const { return blocks.size(); }
    PluginBlock* getBlock (int index) const { return blocks[index]; }
    PluginBlock* findBlock (NodeID id) const;
    int getNumConnectors() const { return connectors.size(); }

    // Brings the blocks and connectors in step with the graph's nodes, chain and connections.
    void syncWithGraph();
    // Places the blocks side by side from the left (animated over 300 ms); a block
    // beyond the row's width, or being dragged, is hidden.
    void layoutBlocks();
    // Deletes every block and its entry, leaving the graph alone.
    void removeAllBlocks();

    // Requests the plug-in; its block comes when the node arrives.
    void createPluginAt (const juce::PluginDescription& description, juce::Point<int> position);
    void showPluginMenu (juce::Point<int> position);
    // What a choice of the plug-in menu does: item 0 (dismissed) or an id the
    // mixer maps to no plug-in does nothing.
    void pluginMenuItemChosen (int itemId, juce::Point<int> position);

    // Deletes a deletable block: its curves, its node and its entry. The default
    // chain's blocks say "This default plugin can not be deleted" instead.
    void deleteBlock (NodeID id);

    // juce::ChangeListener: the graph (or the device manager) changed.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { syncWithGraph(); }

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // juce::DragAndDropTarget: plug-in blocks of this row.
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails&) override {}

    // The track's entry in the project, or an invalid tree.
    juce::ValueTree getTrackEntry() const;

private:
    void handleAsyncUpdate() override { syncWithGraph(); }
    // The chain index a dragged block should take, with its centre at that x.
    int reorderTarget (const PluginBlock& dragged, int centreX) const;
    void moveBlock (PluginBlock& block, int newIndex);

    AudioTrackGraph& graph;
    juce::OwnedArray<PluginBlock> blocks;
    juce::OwnedArray<ConnectorComponent> connectors;
    std::unique_ptr<juce::PopupMenu> pluginMenu;
    const int trackNumber;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginBlockOrganiser)
};

//==============================================================================
// One node of the chain. Plug-in blocks are 200 wide, the audio input and output 30.
class PluginBlockOrganiser::PluginBlock : public juce::Component,
                                          private juce::AudioProcessorParameter::Listener,
                                          private juce::AsyncUpdater
{
public:
    enum MenuItems { deleteItem = 1, bypassItem = 3, showEditorItem = 10, showProgramsItem = 11, showParametersItem = 12,
                     dpiAwareItem = 13, showDebugItem = 14, testStateItem = 21 };

    PluginBlock (PluginBlockOrganiser& organiser, Node::Ptr node, int chainIndex);
    ~PluginBlock() override;

    NodeID getNodeId() const { return node->nodeID; }
    Node* getNode() const { return node.get(); }
    juce::AudioProcessor* getProcessor() const { return node->getProcessor(); }
    // Not the audio input nor output.
    bool isPluginBlock() const { return pluginBlock; }
    // Not one of the default chain's blocks (audio input and output, GainPlugin, PanPlugin).
    bool isDeletable() const;
    int getBlockWidth() const { return pluginBlock ? 200 : 30; }
    bool isBeingDragged() const { return beingDragged; }
    int getPressX() const { return pressX; }

    juce::ValueTree getEntry() const { return entry; }
    // Takes over the track's entry of this node, or adds its own, once the track has an entry.
    void attachEntry();
    // The chain index, also written to the entry's "NodeItemID".
    void setItemId (int index);
    int getItemId() const { return itemId; }

    // Counts the channels again and takes the processor's name.
    void update();

    // Inverts the node's bypass and writes it to the entry's "PluginBypass".
    void toggleBypass();
    juce::PopupMenu createBlockMenu() const;
    void showBlockMenu();
    void performMenuItem (int itemId);
    void openWindow (int windowType);

    void paint (juce::Graphics& g) override;
    bool hitTest (int, int) override { return true; }
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    juce::ValueTree makeEntry() const;
    void completeEntry();
    void parameterValueChanged (int, float) override { triggerAsyncUpdate(); }
    void parameterGestureChanged (int, bool) override {}
    void handleAsyncUpdate() override { repaint(); }

    PluginBlockOrganiser& organiser;
    Node::Ptr node;
    juce::AudioProcessorParameter* bypassParameter = nullptr;
    juce::ValueTree entry;
    int numInputs = 0, numOutputs = 0;
    juce::DropShadow glow { juce::Colour (0xffd3d3d3), 20, {} };
    std::unique_ptr<juce::PopupMenu> blockMenu;
    bool beingDragged = false, dragStarted = false;
    int pressX = 0;
    int itemId = 0;
    const bool pluginBlock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginBlock)
};

//==============================================================================
// Stands for one connection of the graph; never shown.
class PluginBlockOrganiser::ConnectorComponent : public juce::Component,
                                                 public juce::SettableTooltipClient
{
public:
    explicit ConnectorComponent (const juce::AudioProcessorGraph::Connection& c) : connection (c) { setAlwaysOnTop (true); }

    const juce::AudioProcessorGraph::Connection connection;
};
