/*
 * Builds one row per automatable parameter, matches each row to its child of the block's entry by
 * parameter index, and stacks the rows from the top. The panel is as wide as the widest row, 400
 * at least, and as high as all the rows together, 125 at least.
 */
#include "mixer/ParametersPanel.h"
#include "base/Keys.h"

namespace
{
juce::ValueTree entryOf (const juce::ValueTree& blockEntry, int parameterIndex)
{
    for (auto child : blockEntry)
        if (child.hasProperty (Keys::parameterID) && child[Keys::parameterID].toString().getIntValue() == parameterIndex)
            return child;
    return {};
}
} // namespace

ParametersPanel::ParametersPanel (juce::AudioProcessorGraph::Node::Ptr node,
                                  const juce::Array<juce::AudioProcessorParameter*>& parameters,
                                  const juce::ValueTree& blockEntry)
{
    int width = 400, height = 0;
    for (auto* parameter : parameters)
    {
        // Non-automatable parameters get no row, so row i need not be parameter i.
        if (! parameter->isAutomatable())
            continue;

        auto* row = rows.add (new ParameterDisplayComponent (node, *parameter, entryOf (blockEntry, parameter->getParameterIndex())));
        addAndMakeVisible (row);
        width = juce::jmax (width, row->getWidth());
        height += row->getHeight();
    }
    // Example: five 40-high rows give 200, while two rows give 80, which is raised to 125.
    setSize (width, juce::jmax (125, height));
}

void ParametersPanel::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void ParametersPanel::resized()
{
    auto area = getLocalBounds();
    for (auto* row : rows)
        row->setBounds (area.removeFromTop (juce::jmin (area.getHeight(), row->getHeight())));
}
