#pragma once

#include <juce_core/juce_core.h>

// The mapping between the pixels of a view and (seconds, value): time across
// from `start` over `timeSpan`, the value upwards from `lowest` over
// `valueSpan` (a pitch on the drawing view, a parameter value on the curve
// strip). Far-off times and values map to pixels saturated at +-2^24, so boxes
// built from them still fit in an int.
struct TimePitchMapping
{
    float start = 0, lowest = 0, timeSpan = 0, valueSpan = 0;
    int width = 0, height = 0;

    float xToTime (int x) const;
    float yToValue (int y) const;
    int timeToX (float seconds) const;
    int valueToY (float value) const;

    // A position in pixels as a whole pixel, saturated.
    static int toPixel (float position);
};
