/*
 * Records a pen stroke as a point list and a matching path, taking a point only when it moves
 * right and far enough from the last one, so x rises strictly along the stroke.
 */
#include "app/canvas/DrawnStroke.h"

#include <cmath>

void DrawnStroke::start (juce::Point<int> point)
{
    path.clear();
    points.clearQuick();
    path.startNewSubPath (point.toFloat());
    points.add (point);
    active = true;
}

bool DrawnStroke::addPoint (juce::Point<int> point)
{
    if (points.isEmpty())
        return false;

    const auto last = points.getLast();
    // The distance is truncated to whole pixels, so a step of 3.9 counts as 3 and is refused.
    const auto distance = (int) std::hypot ((double) (point.x - last.x), (double) (point.y - last.y));
    if (distance < 4 || point.x <= last.x)
        return false;

    points.add (point);
    path.lineTo (point.toFloat());
    return true;
}

void DrawnStroke::paint (juce::Graphics& g, juce::Colour colour) const
{
    if (! active)
        return;

    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
