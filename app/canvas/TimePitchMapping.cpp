/*
 * Converts linearly between pixels and (seconds, value), with y growing downwards while the value
 * grows upwards. Each conversion returns 0 when its size or span is not positive.
 */
#include "app/canvas/TimePitchMapping.h"

#include <cmath>

int TimePitchMapping::toPixel (float position)
{
    constexpr float limit = (float) (1 << 24);
    if (std::isnan (position))
        return 0;
    return (int) juce::jlimit (-limit, limit, position);
}

float TimePitchMapping::xToTime (int x) const
{
    if (width <= 0)
        return 0.0f;
    return start + timeSpan * (float) x / (float) width;
}

float TimePitchMapping::yToValue (int y) const
{
    if (height <= 0)
        return 0.0f;
    // y 0 maps to the top value, lowest + valueSpan, and y equal to height maps to lowest.
    return lowest + valueSpan - valueSpan * (float) y / (float) height;
}

int TimePitchMapping::timeToX (float seconds) const
{
    if (! (timeSpan > 0.0f))
        return 0;
    return toPixel ((float) width * (seconds - start) / timeSpan);
}

int TimePitchMapping::valueToY (float value) const
{
    if (! (valueSpan > 0.0f))
        return 0;
    return toPixel ((float) height * (lowest + valueSpan - value) / valueSpan);
}
