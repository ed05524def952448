/*
 * Works out the grid lines and labels of the canvas views and paints the time grid, drawing label
 * text from cached images. timeGridStep picks a spacing from the lines-per-second setting and the
 * view width; timeGridLines and pitchGridLines list the whole multiples of a step within a range.
 * timeLabels thins those lines to a stride wide enough for the text and settles collisions between
 * neighbours. LabelCache groups rendered text into families by box size, justification, scale,
 * colour and font, and empties itself at its limits, so its memory stays bounded.
 */
#include "app/canvas/GridPainter.h"
#include "model/DisplaySettings.h"
#include "model/Pitch.h"

#include <cmath>
#include <limits>

namespace
{
// No grid is drawn with more lines than this, whatever the range.
constexpr int maximumLines = 20000;
} // namespace

double GridPainter::timeGridStep (const DisplaySettings& settings, float span, int width)
{
    // With a width under 40 pixels, w is 0 and any positive span picks the widest step.
    const int n = settings.timeLinesPerSecond();
    const int w = width / 40;
    // One step holds 1, 5 or 30 base lines, by how the span's base lines compare with one slot per
    // 40 pixels. Example: 10 lines per second, span 20 s, width 800: w is 20 and 200 exceeds 100,
    // so e is 30 and the step is 3 s.
    const float e = (float) n * span > 5.0f * (float) w ? 30.0f : ((float) n * span > (float) w ? 5.0f : 1.0f);
    return (double) e / (double) n;
}

juce::Array<float> GridPainter::timeGridLines (const DisplaySettings& settings, float start, float span, int width)
{
    juce::Array<float> lines;
    const double step = timeGridStep (settings, span, width);

    // Starts at the first whole multiple of the step at or after start: step 3 and start 7.5 give
    // index 3 and a first line at 9 s.
    const double firstIndex = std::ceil ((double) start / step);
    for (int k = 0; k < maximumLines; ++k)
    {
        const double t = (firstIndex + k) * step;
        // The negated test also ends the loop when the bound is NaN.
        if (! (t < (double) start + (double) span) || t > 3600.0)
            break;
        lines.add ((float) t);
    }
    return lines;
}

juce::Array<float> GridPainter::pitchGridLines (const DisplaySettings& settings, float lowest, float span)
{
    juce::Array<float> lines;
    // Step in semitones: 4 lines per octave give a line every 3 semitones.
    const double step = 12.0 / (double) settings.pitchLinesPerOctave();
    const double firstIndex = std::ceil ((double) lowest / step);
    for (int k = 0; k < maximumLines; ++k)
    {
        const double pitch = (firstIndex + k) * step;
        if (! (pitch < (double) lowest + (double) span))
            break;
        lines.add ((float) pitch);
    }
    return lines;
}

juce::Array<GridPainter::Label> GridPainter::pitchLabels (const DisplaySettings& settings, float lowest, float span)
{
    juce::Array<Label> labels;
    if (! settings.showPitchGrid)
        return labels;

    if (settings.pitchStyle == "PitchFrequency")
    {
        for (auto pitch : pitchGridLines (settings, lowest, span))
        {
            const double f = midiToFrequency (pitch);
            // Frequencies from 1000 Hz up are written in kHz with one decimal, so 1500 Hz reads
            // 1.5 kHz.
            labels.add ({ pitch, f >= 1000.0 ? juce::String (f / 1000.0, 1) + " kHz-" : juce::String (f, 1) + " Hz-" });
        }
    }
    else if (settings.pitchStyle == "PitchMidics")
    {
        for (auto pitch : pitchGridLines (settings, lowest, span))
            labels.add ({ pitch, juce::String (pitch, 2) + "-" });
    }
    else if (settings.pitchStyle == "PitchNames")
    {
        static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
        const double top = (double) lowest + (double) span;
        // Names ignore the grid step and label every whole semitone from the lowest upward.
        const double first = std::ceil ((double) lowest);
        for (int k = 0; k < maximumLines && first + k < top; ++k)
        {
            const int note = (int) std::floor (first + k);
            // The double modulo keeps the class in 0..11 for negative notes as well.
            const int pitchClass = ((note % 12) + 12) % 12;
            const juce::String name (names[pitchClass]);
            // With two octaves or more in view, sharps are left out and only natural notes are
            // labelled.
            if (span >= 24.0f && name.length() > 1)
                continue;
            // Note 60 gives floor(60 / 12) - 1 = 4, so it is written C4.
            const int octave = (int) std::floor ((double) note / 12.0) - 1;
            labels.add ({ (float) (first + k), name + juce::String (octave) + "-" });
        }
    }
    return labels;
}

juce::Font GridPainter::labelFont()
{
#if JUCE_LINUX
    // DejaVu Sans runs wider than Seravek: a smaller height gives labels of the same width.
    return juce::Font ("DejaVu Sans", 15.0f, juce::Font::plain);
#else
    return juce::Font ("Seravek", 18.0f, juce::Font::plain);
#endif
}

juce::String GridPainter::timeLabel (float seconds)
{
    return juce::String (seconds, 2) + " s";
}

juce::Array<GridPainter::TimeLabel> GridPainter::timeLabels (const juce::Array<float>& lines, double step,
                                                             const std::function<int (float)>& toX, int width, int height,
                                                             const juce::Font& font, juce::Range<int> keepClear)
{
    juce::Array<TimeLabel> labels;
    // Nothing is labelled without lines or with a step that is not positive, NaN included.
    if (lines.isEmpty() || ! (step > 0.0))
        return labels;

    // The latest time's label has the most digits.
    const float widest = juce::jmax (font.getStringWidthFloat (timeLabel (lines.getFirst())),
                                     font.getStringWidthFloat (timeLabel (lines.getLast())));
    // Measured over many lines, where each line's rounding to a pixel does not count.
    constexpr int measuredLines = 100;
    const double perLine = (toX ((float) (lines.getFirst() + measuredLines * step)) - toX (lines.getFirst()))
                           / (double) measuredLines;
    // Tries strides 1, 2, 5, 10, 20, 50 and so on, taking the first that fits; with 25 pixels per
    // line and 70 pixels needed, 1 and 2 give 24 and 49, so every fifth line is labelled.
    juce::int64 stride = maximumLines;
    for (juce::int64 decade = 1; decade < maximumLines && stride == maximumLines; decade *= 10)
        for (juce::int64 factor : { 1, 2, 5 })
            // A pixel less for the rounding of the two lines.
            if ((double) (factor * decade) * perLine - 1.0 >= (double) widest + timeLabelGap)
            {
                stride = factor * decade;
                break;
            }

    // Starts far to the left so the first label cannot collide; the halving keeps the sum with the
    // gap from overflowing.
    int lastRight = std::numeric_limits<int>::min() / 2;
    bool lastPushedIn = false;
    for (auto time : lines)
    {
        // The index counts from time 0, not from the view's start, so the labelled times stay put
        // while panning.
        if (std::llround ((double) time / step) % stride != 0)
            continue;

        const int x = toX (time);
        // A label starts 12 pixels left of its line, moved right to labelIndent near the left
        // edge.
        const int left = juce::jmax (x - 12, labelIndent);
        const auto text = timeLabel (time);
        const float natural = font.getStringWidthFloat (text);
        // A pixel to spare: the text is laid out from its glyphs.
        const int whole = (int) std::ceil (natural) + 1;
        const int squeezed = (int) std::ceil (natural * minimumTimeLabelScale) + 1;
        const int labelWidth = juce::jmin (whole, width - left);
        // Trimmed at the right edge, a label is skipped if it would need more squeezing than
        // minimumTimeLabelScale allows, or if it touches the kept-clear pixels.
        if (labelWidth < squeezed || juce::Range<int> (left, left + labelWidth).intersects (keepClear))
            continue;

        // On a collision the new label wins only when the indent had moved the previous one right;
        // that one is then removed.
        if (left < lastRight + timeLabelGap)
        {
            if (! lastPushedIn)
                continue;
            labels.removeLast();
        }
        // The box's middle lies 5 pixels above the bottom, where timeLinesBottom expects the text.
        labels.add ({ time, text, { left, height - 20, labelWidth, 30 } });
        lastRight = left + labelWidth - 1;
        lastPushedIn = left > x - 12;
    }
    return labels;
}

int GridPainter::timeLinesBottom (int height, const juce::Font& font)
{
    // The text is centred 5 pixels above the bottom; two pixels stay free above it.
    return height - 5 - (int) std::ceil (font.getHeight() / 2.0f) - 2;
}

void GridPainter::paintTimeGrid (juce::Graphics& g, LabelCache& labels, const juce::Array<float>& lines, double step,
                                 const std::function<int (float)>& toX, int width, int height, juce::Colour lineColour,
                                 juce::Colour labelColour, juce::Range<int> keepClear)
{
    const auto& font = g.getCurrentFont();
    g.setColour (lineColour);
    // Lines end above the label row so the text is not crossed.
    const int bottom = timeLinesBottom (height, font);
    for (auto t : lines)
        g.fillRect (toX (t), 0, 1, bottom);
    // Labels are measured with the same current font they are drawn with.
    for (auto& label : timeLabels (lines, step, toX, width, height, font, keepClear))
        labels.drawFittedText (g, label.text, label.box, juce::Justification::centredLeft, minimumTimeLabelScale, labelColour);
}

//==============================================================================
GridPainter::LabelCache::Family& GridPainter::LabelCache::familyFor (bool fitted, int width, int height,
                                                                     juce::Justification justification,
                                                                     float minimumHorizontalScale, juce::Colour colour,
                                                                     const juce::Font& font)
{
    // Each family holds one box size and style; its images are keyed by their text.
    for (auto& family : families)
        if (family->fitted == fitted && family->width == width && family->height == height
            && family->justification == justification.getFlags()
            && family->minimumHorizontalScale == minimumHorizontalScale && family->colour == colour
            && family->font == font)
            return *family;

    // At the family limit, every family and image is dropped and the image count starts again.
    if ((int) families.size() >= largestFamilyCount)
    {
        families.clear();
        count = 0;
    }

    auto family = std::make_unique<Family>();
    family->fitted = fitted;
    family->width = width;
    family->height = height;
    family->justification = justification.getFlags();
    family->minimumHorizontalScale = minimumHorizontalScale;
    family->colour = colour;
    family->font = font;
    families.push_back (std::move (family));
    return *families.back();
}

juce::Image GridPainter::LabelCache::imageFor (Family& family, const juce::String& text)
{
    // An empty box yields a null image and caches nothing.
    if (family.width <= 0 || family.height <= 0)
        return {};

    if (family.images.contains (text))
        return family.images[text];

    // At the image limit, every family's images are cleared but the families are kept.
    if (count >= largestCount)
    {
        for (auto& other : families)
            other->images.clear();
        count = 0;
    }

    // A software ARGB image the size of the box, cleared to transparent.
    juce::Image image (juce::Image::ARGB, family.width, family.height, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.setFont (family.font);
        g.setColour (family.colour);
        const juce::Justification justification (family.justification);
        if (family.fitted)
            g.drawFittedText (text, image.getBounds(), justification, 1, family.minimumHorizontalScale);
        else
            g.drawText (text, image.getBounds(), justification, true);
    }
    family.images.set (text, image);
    ++count;
    return image;
}

juce::Image GridPainter::LabelCache::fittedTextImage (const juce::String& text, int width, int height,
                                                      juce::Justification justification, float minimumHorizontalScale,
                                                      juce::Colour colour, const juce::Font& font)
{
    return imageFor (familyFor (true, width, height, justification, minimumHorizontalScale, colour, font), text);
}

juce::Image GridPainter::LabelCache::textImage (const juce::String& text, int width, int height,
                                                juce::Justification justification, juce::Colour colour,
                                                const juce::Font& font)
{
    return imageFor (familyFor (false, width, height, justification, 0.0f, colour, font), text);
}

void GridPainter::LabelCache::drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                                              juce::Justification justification, float minimumHorizontalScale,
                                              juce::Colour colour)
{
    g.setColour (colour);
    // Labels outside the clip are neither drawn nor cached.
    if (! g.clipRegionIntersects (area))
        return;
    // Scaled contexts draw the text itself, sharp at their resolution.
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
        g.drawFittedText (text, area, justification, 1, minimumHorizontalScale);
    else
        draw (g, area, fittedTextImage (text, area.getWidth(), area.getHeight(), justification, minimumHorizontalScale,
                                        colour, g.getCurrentFont()));
}

void GridPainter::LabelCache::drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                                        juce::Justification justification, juce::Colour colour)
{
    g.setColour (colour);
    if (! g.clipRegionIntersects (area))
        return;
    // Same rule as for fitted text: scaled contexts draw the text itself.
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
        g.drawText (text, area, justification, true);
    else
        draw (g, area, textImage (text, area.getWidth(), area.getHeight(), justification, colour, g.getCurrentFont()));
}

void GridPainter::LabelCache::draw (juce::Graphics& g, juce::Rectangle<int> area, const juce::Image& image)
{
    if (image.isNull())
        return;
    // The colour is already in the image, so the opacity is set to 1 to keep the context's alpha
    // from fading it a second time.
    g.setOpacity (1.0f);
    g.drawImageAt (image, area.getX(), area.getY());
}
