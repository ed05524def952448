#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <limits>

// A view's time grid as painted: where its lines end and where the ink of its
// labels lies, read from the image.
struct PaintedTimeLabels
{
    // Runs of ink nearer than this are taken as one label: labels painted nearer read as one.
    static constexpr int clearGap = 12;

    // The lowest row a line reaches, followed down from the top while it is not the background.
    int lowestLineRow = -1;
    // The highest row of label ink below the lines (the image's height without any),
    // and from there down, the columns of each label's ink.
    int highestInkRow = 0;
    juce::Array<juce::Range<int>> labels;

    // A pixel of text in the ink colour over the background, antialiased: on the
    // way from one colour to the other, at least a third of the way.
    static bool isInk (juce::Colour pixel, juce::Colour background, juce::Colour ink)
    {
        const float d[3] = { (float) (ink.getRed() - background.getRed()), (float) (ink.getGreen() - background.getGreen()),
                             (float) (ink.getBlue() - background.getBlue()) };
        const float p[3] = { (float) (pixel.getRed() - background.getRed()), (float) (pixel.getGreen() - background.getGreen()),
                             (float) (pixel.getBlue() - background.getBlue()) };
        const float length2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        const float along = (p[0] * d[0] + p[1] * d[1] + p[2] * d[2]) / length2;
        float off2 = 0.0f;
        for (int i = 0; i < 3; ++i)
            off2 += (p[i] - along * d[i]) * (p[i] - along * d[i]);
        return along >= 0.33f && std::sqrt (off2) <= 16.0f;
    }

    // The image of a view whose time lines stand at lineXs; the labels lie in its bottom 20 rows.
    PaintedTimeLabels (const juce::Image& image, const juce::Array<int>& lineXs, juce::Colour background, juce::Colour ink)
    {
        const int height = image.getHeight();
        highestInkRow = height;
        for (auto x : lineXs)
        {
            int y = 0;
            while (y < height && image.getPixelAt (x, y) != background)
                ++y;
            lowestLineRow = juce::jmax (lowestLineRow, y - 1);
        }

        for (int y = juce::jmax (lowestLineRow + 1, height - 20); y < height && highestInkRow > y; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (isInk (image.getPixelAt (x, y), background, ink))
                {
                    highestInkRow = y;
                    break;
                }
        int lastInk = std::numeric_limits<int>::min() / 2;
        for (int x = 0; x < image.getWidth(); ++x)
        {
            bool inked = false;
            for (int y = highestInkRow; y < height && ! inked; ++y)
                inked = isInk (image.getPixelAt (x, y), background, ink);
            if (! inked)
                continue;
            if (x - lastInk - 1 < clearGap && ! labels.isEmpty())
                labels.getReference (labels.size() - 1).setEnd (x + 1);
            else
                labels.add ({ x, x + 1 });
            lastInk = x;
        }
    }
};
