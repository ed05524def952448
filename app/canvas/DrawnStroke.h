#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The stroke of the pen on a view, in that view's pixels.
struct DrawnStroke
{
    juce::Array<juce::Point<int>> points;
    bool active = false;
    juce::Path path;

    void start (juce::Point<int> point);
    // Appends the point only when it lies more than 3 whole pixels from the last
    // point and to its right; returns whether it was appended.
    bool addPoint (juce::Point<int> point);
    void stop() { active = false; }
    void paint (juce::Graphics& g, juce::Colour colour) const;
};
