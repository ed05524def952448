/*
 * Creates and places the windows the track graph opens for a node. makeFactory gives the graph a
 * factory that builds a PluginWindow. The window picks its content for the window type through
 * createEditorForType and restores its last position from the node's properties. It records in
 * those properties whether it is open. Moving the window stores its position, and closing it
 * clears the open flag and asks the graph to delete it.
 */
#include "mixer/PluginWindow.h"
#include "mixer/ParameterAudioProcessorEditor.h"
#include "mixer/PluginDebugWindow.h"
#include "model/DocumentContext.h"
#include "model/AudioMediator.h"

AudioTrackGraph::WindowFactory PluginWindow::makeFactory()
{
    return [] (Node::Ptr node, int windowType, AudioTrackGraph& graph) -> std::unique_ptr<AudioTrackGraph::NodeWindow>
    {
        return std::make_unique<PluginWindow> (graph, std::move (node), windowType);
    };
}

std::unique_ptr<juce::AudioProcessorEditor> PluginWindow::createEditorForType (Node& node, int windowType)
{
    auto* processor = node.getProcessor();
    if (processor == nullptr)
        return {};

    // A normal window falls back to the generic parameter editor when the processor has no editor
    // or creates none.
    if (windowType == AudioTrackGraph::normal)
    {
        if (processor->hasEditor())
            if (auto* editor = processor->createEditorIfNeeded())
                return std::unique_ptr<juce::AudioProcessorEditor> (editor);
        windowType = AudioTrackGraph::generic;
    }

    switch (windowType)
    {
        case AudioTrackGraph::generic:
        {
            // A key with paramIndex -1, the node's "TrackID" and its uid asks the document for the
            // node's parameter tree; without a mediator the editor gets an invalid tree.
            PluginParamKey key;
            key.trackId = (int) node.properties.getWithDefault ("TrackID", 0);
            key.nodeId = (int) node.nodeID.uid;
            key.paramIndex = -1;
            juce::ValueTree entry;
            if (auto* document = DocumentContext::getAudioMediator())
                entry = document->getParameterTree (key);
            return std::make_unique<ParameterAudioProcessorEditor> (&node, entry);
        }
        case AudioTrackGraph::programs: return std::make_unique<ProgramAudioProcessorEditor> (*processor);
        case AudioTrackGraph::debug: return std::make_unique<PluginDebugWindow> (*processor);
        // Any other type gets no editor, and the window then opens empty at 400 by 300.
        default: return {};
    }
}

PluginWindow::PluginWindow (AudioTrackGraph& g, Node::Ptr n, int windowType)
    : juce::DocumentWindow (n->getProcessor()->getName(),
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      graph (g), node (std::move (n)), type (windowType)
{
    setSize (400, 300);

    if (auto editor = createEditorForType (*node, type))
        setContentOwned (editor.release(), true);

    auto& random = juce::Random::getSystemRandom();
    // Position keys depend on the type, so each window type of a node keeps its own place; a
    // coordinate never stored is random in 0 to 499.
    const auto y = node->properties.getWithDefault (lastYPropertyName (type), random.nextInt (500));
    const auto x = node->properties.getWithDefault (lastXPropertyName (type), random.nextInt (500));
    setTopLeftPosition ((int) x, (int) y);

    node->properties.set (openPropertyName (type), true);
    setVisible (true);
}

PluginWindow::~PluginWindow()
{
    // The editor tells the node's processor it goes: that is the processor that
    // made it, also when the editor belongs to a processor wrapped inside it.
    if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (getContentComponent()))
        if (auto* processor = node->getProcessor())
            processor->editorBeingDeleted (editor);
    // The owned content is deleted here, after the processor has been told about it.
    clearContentComponent();
}

void PluginWindow::moved()
{
    juce::DocumentWindow::moved();
    node->properties.set (lastXPropertyName (type), getX());
    node->properties.set (lastYPropertyName (type), getY());
}

void PluginWindow::closeButtonPressed()
{
    // The flag is written first because the window no longer exists once closeWindow returns.
    node->properties.set (openPropertyName (type), false);
    graph.closeWindow (this); // deletes this window
}

//==============================================================================
PluginWindow::ProgramAudioProcessorEditor::ProgramAudioProcessorEditor (juce::AudioProcessor& p)
    : juce::AudioProcessorEditor (p)
{
    setOpaque (true);
    addAndMakeVisible (panel);

    juce::Array<juce::PropertyComponent*> rows;
    int height = 0;
    // Each program gets one row, and a blank name shows as "Unnamed". The summed row heights are
    // clamped to 25..400, so a processor with no programs gets a 25-pixel-high editor.
    for (int i = 0; i < processor.getNumPrograms(); ++i)
    {
        auto name = processor.getProgramName (i).trim();
        if (name.isEmpty())
            name = "Unnamed";
        auto* row = new PropertyComp (name);
        rows.add (row);
        height += row->getPreferredHeight();
    }
    panel.addProperties (rows);
    setSize (400, juce::jlimit (25, 400, height));
}

void PluginWindow::ProgramAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff808080));
}

void PluginWindow::ProgramAudioProcessorEditor::resized()
{
    panel.setBounds (getLocalBounds());
}
