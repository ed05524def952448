/*
 * Works out new visible ranges for a view without applying them. A pan keeps an anchored (seconds,
 * value) under the pointer, the wheel scales the range about the point under the pointer, and a
 * Ctrl-drag zooms step by step about the pressed point. press records the anchor. drag turns each
 * move into a pan, or into a zoom step once modifierKeysChanged has set the zoom flag. release, or
 * letting go of every key, clears the anchors. Only setRange changes the held range, and
 * getMapping adds the view's current size to it.
 */
#include "app/canvas/ViewNavigation.h"
#include "model/AudioMediator.h"

#include <cmath>

namespace
{
int signOf (int value)
{
    return (value > 0) - (value < 0);
}
} // namespace

ViewNavigation::ViewNavigation (const juce::Component& viewToMap, ValueAxis valueAxis)
    : view (viewToMap), axis (valueAxis)
{
}

TimePitchMapping ViewNavigation::getMapping() const
{
    auto current = range;
    current.width = view.getWidth();
    current.height = view.getHeight();
    return current;
}

void ViewNavigation::setRange (float start, float lowest, float timeSpan, float valueSpan)
{
    // NaN and infinite values fall back to defaults before clamping: setRange (-5, NaN, 1, v)
    // holds start 0, lowest max (0, axis lowest) and a 3 s span.
    auto valid = [] (float value, float fallback) { return std::isfinite (value) ? value : fallback; };
    range.start = juce::jmax (0.0f, valid (start, 0.0f));
    range.lowest = juce::jmax (0.0f, valid (lowest, axis.lowest));
    range.timeSpan = juce::jlimit (3.0f, 3600.0f, valid (timeSpan, 25.0f));
    range.valueSpan = juce::jmax (axis.minimumSpan, valid (valueSpan, axis.highest - axis.lowest));
}

ViewNavigation::Range ViewNavigation::wholeProject (const AudioMediator* document) const
{
    double first = 0.0, last = 0.0;
    if (document != nullptr)
        document->getProjectTimeSpan (first, last);
    // A project from 2 s to 40 s gives start 1 s and span 41 s; a missing or empty document gives
    // start -1 s and span 25 s.
    return { (float) juce::jmax (first, 0.0) - 1.0f, axis.lowest, (float) juce::jmax (last + 1.0, 25.0), axis.highest - axis.lowest };
}

std::optional<ViewNavigation::Range> ViewNavigation::panned (juce::Point<float> anchorValue, juce::Point<int> position) const
{
    const auto mapping = getMapping();
    if (mapping.width <= 0 || mapping.height <= 0 || ! (range.timeSpan > 0.0f) || ! (range.valueSpan > 0.0f))
        return {};

    // dt and dv are how far the anchored point lies from the point now under the pointer; adding
    // them to the range brings the anchored point under the pointer.
    const float dt = anchorValue.x - mapping.xToTime (position.x);
    const float dv = anchorValue.y - mapping.yToValue (position.y);
    if (dt == 0.0f && dv == 0.0f)
        return {};

    // start is kept within 0 .. 3600 - span, so the range never ends past 3600 s.
    const float start = juce::jlimit (0.0f, juce::jmax (0.0f, 3600.0f - range.timeSpan), range.start + dt);
    // The bottom is first capped so that the top stays within the axis, then raised to the axis's
    // lowest; the raise wins when the span is wider than the axis.
    float lowest = juce::jmin (range.lowest + dv, axis.highest - range.valueSpan);
    lowest = juce::jlimit (axis.lowest, axis.highest, juce::jmax (lowest, axis.lowest));
    return Range { start, lowest, range.timeSpan, range.valueSpan };
}

ViewNavigation::Range ViewNavigation::wheelZoomed (juce::Point<int> position, float deltaY) const
{
    const auto mapping = getMapping();
    // Each edge keeps f times its distance from the anchor point: deltaY 0.1 gives f 0.9, so 0..20
    // s about 10 s becomes 1..19 s.
    const float f = (float) (1.0 - (double) deltaY);
    auto scaled = [f] (float edge, float about) { return f * edge + (1.0f - f) * about; };

    const float tm = mapping.xToTime (position.x);
    const float start = scaled (range.start, tm);
    const float end = scaled (range.start + range.timeSpan, tm);

    float low = juce::jlimit (axis.lowest, axis.highest, range.lowest);
    float top = juce::jlimit (axis.lowest, axis.highest, range.lowest + range.valueSpan);
    if (axis.zooms)
    {
        const float vm = mapping.yToValue (position.y);
        low = scaled (low, vm);
        top = scaled (top, vm);
    }
    // jmin and abs keep the range ordered if a deltaY above 1 makes f negative and swaps the
    // edges.
    return { juce::jmin (start, end), juce::jmin (low, top), std::abs (end - start), std::abs (top - low) };
}

void ViewNavigation::press (juce::Point<int> position)
{
    const auto mapping = getMapping();
    const float t = mapping.xToTime (position.x);
    const float v = mapping.yToValue (position.y);
    anchors.clearQuick();
    anchors.add ({ juce::Point<int> (mapping.timeToX (t), mapping.valueToY (v)).toFloat(), { t, v } });
    // A Ctrl-drag can widen the time span to at most ten times this value.
    spanAtPress = range.timeSpan;
}

std::optional<ViewNavigation::Range> ViewNavigation::drag (const juce::MouseEvent& e)
{
    const auto offset = e.position - e.mouseDownPosition;
    // Moves whose rounded distance from the press is 2 pixels or less return nothing, so a click
    // does not nudge the range.
    if (juce::roundToInt (std::hypot ((double) offset.x, (double) offset.y)) <= 2)
        return {};

    const auto position = e.getPosition();
    if (zoomModifier)
        return zoomStep (position, juce::roundToInt (offset.x), juce::roundToInt (offset.y));

    // Panning needs exactly the press anchor; with no anchor, as after release, nothing pans.
    if (anchors.size() != 1)
        return {};
    anchors.getReference (0).pixel = position.toFloat();
    return panned (anchors[0].value, position);
}

std::optional<ViewNavigation::Range> ViewNavigation::zoomStep (juce::Point<int> position, int dx, int dy)
{
    const auto mapping = getMapping();
    // The first zoom move only records a second anchor and the sign of the offset on each axis;
    // later moves scale from there.
    if (anchors.size() == 1)
    {
        anchors.add ({ position.toFloat(), { mapping.xToTime (position.x), mapping.yToValue (position.y) } });
        dragSignX = signOf (dx);
        dragSignY = signOf (dy);
        return {};
    }

    // A move that takes the pointer back across the press point horizontally flips the sign of the
    // offset and returns nothing.
    if (anchors.size() != 2 || signOf (dx) != dragSignX)
        return {};

    auto& last = anchors.getReference (1);
    // The direction follows the latest movement on each axis, not the offset; a coordinate that
    // did not change keeps the previous direction.
    if ((float) position.x > last.pixel.x)
        zoomDirectionX = 1;
    else if ((float) position.x < last.pixel.x)
        zoomDirectionX = 0;
    if ((float) position.y > last.pixel.y)
        zoomDirectionY = 1;
    else if ((float) position.y < last.pixel.y)
        zoomDirectionY = 0;
    last.pixel = position.toFloat();

    const float t0 = anchors[0].value.x;
    const float v0 = anchors[0].value.y;

    // Time: a step of the drag scales the span, up to ten times the span at the press.
    const float timeChange = (float) dragSignX * 0.002f * (float) dx / range.timeSpan;
    float u = zoomDirectionX == 1 ? (1.0f - timeChange) * range.timeSpan : (timeChange + 1.0f) * range.timeSpan;
    // The time span stays between 1 s and ten times the span at the press.
    u = u < 1.0f ? 1.0f : juce::jmin (u, 10.0f * spanAtPress);

    // Value: likewise within the whole axis, or the whole axis where the value does not zoom.
    float a = axis.highest - axis.lowest;
    if (axis.zooms)
    {
        const float valueChange = (float) dragSignY * 0.002f * (float) dy / range.valueSpan;
        // The value axis runs the other way: moving down (direction 1) widens the span and moving
        // up narrows it.
        a = zoomDirectionY == 0 ? (1.0f - valueChange) * range.valueSpan : (valueChange + 1.0f) * range.valueSpan;
        a = a < 1.0f ? 1.0f : juce::jmin (a, axis.highest - axis.lowest);
    }

    // The anchor's time stays at the same fraction across the range: with start 0, span 20 and the
    // anchor at 10 s, a new span of 10 gives start 5.
    const float start = juce::jlimit (0.0f, 3600.0f, t0 - (t0 - range.start) / range.timeSpan * u);
    const float lowest = juce::jlimit (axis.lowest, axis.highest, v0 - (v0 - range.lowest) / range.valueSpan * a);
    return Range { start, lowest, u, a };
}

void ViewNavigation::release()
{
    zoomModifier = false;
    anchors.clearQuick();
}

void ViewNavigation::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    // Only Ctrl with no other raw flag starts zooming; any other mix leaves the mode unchanged
    // until every flag is gone.
    if (modifiers.getRawFlags() == juce::ModifierKeys::ctrlModifier)
        zoomModifier = true;
    else if (modifiers.getRawFlags() == 0)
        release();
}
