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

    // A time label as painted: its text in its box, squeezed to the box's width.
    struct TimeLabel
    {
        float time;
        juce::String text;
        juce::Rectangle<int> box;
    };
    // Squeezed no further than this; the pixels kept clear between the texts of
    // two time labels, twice the space inside one; no label starts left of the
    // indent (the pitch labels' own, clear of the playhead start marker's line
    // at the left edge).
    static constexpr float minimumTimeLabelScale = 0.6f;
    static constexpr int timeLabelGap = 12, labelIndent = 3;

    static juce::Array<float> timeGridLines (const DisplaySettings& settings, float start, float span, int width);
    // The seconds between two of those lines.
    static double timeGridStep (const DisplaySettings& settings, float span, int width);
    static juce::Array<float> pitchGridLines (const DisplaySettings& settings, float lowest, float span);
    static juce::Array<Label> pitchLabels (const DisplaySettings& settings, float lowest, float span);
    static juce::String timeLabel (float seconds);
    // The labels of the time lines (step seconds apart, at toX of their time) in
    // a view of that size and the font. Every line is labelled, or where the
    // texts would come closer than the gap, every 2nd, 5th, 10th, 20th ... line,
    // the lines whose time is a multiple of that many steps, so that a label
    // stays on its line while the view pans. Each box starts 12 pixels left of
    // its line, but not left of the indent, so that the first label shows whole;
    // it lies 20 pixels above the bottom, 30 high, as wide as its text, squeezed
    // at the right edge. A label that would still come too close to the one
    // before is left out (the one pushed in from the left edge gives way), and
    // so is one past the right edge even squeezed, or over the pixels kept clear.
    static juce::Array<TimeLabel> timeLabels (const juce::Array<float>& lines, double step,
                                              const std::function<int (float)>& toX, int width, int height,
                                              const juce::Font& font, juce::Range<int> keepClear = {});
    // Where the time lines end, above the row of their labels in the font.
    static int timeLinesBottom (int height, const juce::Font& font);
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
        // Squeezed labels come in boxes of many widths while a view zooms.
        static constexpr int largestFamilyCount = 64;
        int count = 0;
        std::vector<std::unique_ptr<Family>> families;
    };

    // The lines down to the row of their labels, and the labels, in the context's font.
    static void paintTimeGrid (juce::Graphics& g, LabelCache& labels, const juce::Array<float>& lines, double step,
                               const std::function<int (float)>& toX, int width, int height, juce::Colour lineColour,
                               juce::Colour labelColour, juce::Range<int> keepClear = {});
};
