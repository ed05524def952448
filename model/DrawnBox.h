#pragma once

#include <juce_graphics/juce_graphics.h>
#include <cmath>

// The time span and pitch box of drawn points (seconds, fractional MIDI) in
// drawing order; the pitch box is widened to at least 3 semitones around its middle.
struct DrawnBox
{
    double x0, span, lo, hi;

    explicit DrawnBox (const juce::Array<juce::Point<float>>& points)
        : x0 (points.getFirst().x), span ((double) points.getLast().x - x0), lo (points.getFirst().y), hi (lo)
    {
        for (const auto& p : points)
        {
            lo = juce::jmin (lo, (double) p.y);
            hi = juce::jmax (hi, (double) p.y);
        }

        if (std::abs (hi - lo) < 3.0)
        {
            const auto middle = (lo + hi) / 2.0;
            lo = middle - 1.5;
            hi = middle + 1.5;
        }
    }
};
