#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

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

    // Labels drawn once into images of their boxes and copied from then on:
    // laying out and filling the glyphs costs most of a grid's painting. The
    // images hold what the Graphics call of the same name draws into a box of
    // that size at its origin; the draw calls copy them in the context's font.
    class LabelCache
    {
    public:
        juce::Image fittedTextImage (const juce::String& text, int width, int height, juce::Justification justification,
                                     float minimumHorizontalScale, juce::Colour colour, const juce::Font& font);
        juce::Image textImage (const juce::String& text, int width, int height, juce::Justification justification,
                               juce::Colour colour, const juce::Font& font);

        void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                             juce::Justification justification, float minimumHorizontalScale, juce::Colour colour);
        void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                       juce::Justification justification, juce::Colour colour);

    private:
        // The labels drawn with one set of box, colour, font and layout.
        struct Family
        {
            bool fitted = false;
            int width = 0, height = 0, justification = 0;
            float minimumHorizontalScale = 0.0f;
            juce::Colour colour;
            juce::Font font;
            juce::HashMap<juce::String, juce::Image> images;
        };

        juce::Image imageFor (Family& family, const juce::String& text);
        Family& familyFor (bool fitted, int width, int height, juce::Justification justification,
                           float minimumHorizontalScale, juce::Colour colour, const juce::Font& font);
        void draw (juce::Graphics& g, juce::Rectangle<int> area, const juce::Image& image);

        // Enough for every label of the widest range; beyond it the cache starts again.
        static constexpr int largestCount = 2048;
        int count = 0;
        std::vector<std::unique_ptr<Family>> families;
    };

    static void paintTimeGrid (juce::Graphics& g, LabelCache& labels, const juce::Array<float>& lines,
                               std::function<int (float)> toX, int height, juce::Colour lineColour,
                               juce::Colour labelColour);
};
