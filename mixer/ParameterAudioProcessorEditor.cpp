/*
 * Wraps the parameter rows of a block's processor in a vertical viewport to form its editor. The
 * editor is as wide as the panel plus a scroll bar, and as high as the panel but no more than 400.
 */
#include "mixer/ParameterAudioProcessorEditor.h"

ParameterAudioProcessorEditor::ParameterAudioProcessorEditor (juce::AudioProcessorGraph::Node::Ptr n, juce::ValueTree entry)
    : juce::AudioProcessorEditor (n->getProcessor()), node (std::move (n)), blockEntry (std::move (entry))
{
    setOpaque (true);
    panel = std::make_unique<ParametersPanel> (node, node->getProcessor()->getParameters(), blockEntry);
    // Passing false leaves ownership with the unique_ptr, so the viewport never deletes the panel.
    viewport.setViewedComponent (panel.get(), false);
    viewport.setScrollBarsShown (true, false, false, false);
    addAndMakeVisible (viewport);
    setSize (panel->getWidth() + viewport.getScrollBarThickness(), juce::jmin (panel->getHeight(), 400));
}

ParameterAudioProcessorEditor::~ParameterAudioProcessorEditor()
{
    // Detaches the panel before destroying it, so the viewport never points at a deleted
    // component.
    viewport.setViewedComponent (nullptr, false);
    panel = nullptr;
}

void ParameterAudioProcessorEditor::refreshCurveToggles()
{
    for (int i = 0; i < panel->getNumRows(); ++i)
        panel->getRow (i)->refreshCurveToggles();
}

void ParameterAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void ParameterAudioProcessorEditor::resized()
{
    viewport.setBounds (getLocalBounds());
    // The panel takes the visible width so that the rows stretch across it. Its height stays the
    // rows' total, which the viewport scrolls.
    panel->setSize (viewport.getMaximumVisibleWidth(), panel->getHeight());
}
