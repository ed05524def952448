/*
 * Lays out its added components in one column with a FlexBox, laying them out again on each add,
 * remove and resize.
 */
#include "mixer/FlexBoxContainer.h"

FlexBoxContainer::FlexBoxContainer()
{
    flexBox.flexDirection = juce::FlexBox::Direction::column;
}

void FlexBoxContainer::addItem (juce::Component& component)
{
    // Each item has the same flex of 0.5, so all of them get equal shares of the height.
    flexBox.items.add (juce::FlexItem (component).withFlex (0.5f));
    addAndMakeVisible (component);
    resized();
}

void FlexBoxContainer::removeItem (juce::Component& component)
{
    // Runs backwards so removing an entry never skips the next one, and a component added twice
    // loses every entry.
    for (int i = flexBox.items.size(); --i >= 0;)
        if (flexBox.items.getReference (i).associatedComponent == &component)
            flexBox.items.remove (i);
    removeChildComponent (&component);
    resized();
}

void FlexBoxContainer::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xffe0ffff));
}

void FlexBoxContainer::resized()
{
    flexBox.performLayout (getLocalBounds().toFloat());
}
