#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

struct DisplaySettings;

// The canvas grids: where the time and pitch lines of a range fall, their
// labels, the labels' font, and the time grid as painted. Shared by the canvas,
// the drawing view and the parameter-curve strip.
struct GridPainter
{
    struct Label
    {
        float value;
        juce::String text;
    };

    static juce::Array<float> timeGridLines (const DisplaySettings& settings, float start, float span, int width);
    static juce::Array<float> pitchGridLines (const DisplaySettings& settings, float lowest, float span);
    static juce::Array<Label> pitchLabels (const DisplaySettings& settings, float lowest, float span);
    static juce::String timeLabel (float seconds);
    // The labels' font: Seravek where it exists, DejaVu Sans on Linux.
    static juce::Font labelFont();
    static void paintTimeGrid (juce::Graphics& g, const juce::Array<float>& lines, std::function<int (float)> toX,
                               int height, juce::Colour lineColour, juce::Colour labelColour);
};
