#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The mixer window's content: the track editors stacked from top to bottom,
// sharing the height equally, each at the full width.
class FlexBoxContainer : public juce::Component
{
public:
    FlexBoxContainer();

    void addItem (juce::Component& component);
    void removeItem (juce::Component& component);
    int getNumItems() const { return flexBox.items.size(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::FlexBox flexBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlexBoxContainer)
};
