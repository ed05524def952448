/*
 * Maps envelope points to component pixels and back, draws the curve from a kept line, and turns
 * presses, drags and double-clicks into edits made through the envelope's own methods. The editor
 * listens to the envelope and repaints on each of its changes. paint and getCurveLine both go
 * through updateCurve, which rebuilds the line only when the points, the size, the range or the
 * interpolation differ from what it last drew. The editor broadcasts its own change message at
 * each release and double-click, so that its owner can write the points back.
 */
#include "model/EnvelopeEditor.h"

#include <cmath>
#include <vector>

EnvelopeEditor::EnvelopeEditor (int pointColourToUse)
    : EnvelopeEditor (pointColourToUse, false)
{
}

EnvelopeEditor::EnvelopeEditor (int pointColourToUse, bool parameterForm)
    : pointColour ((juce::uint32) pointColourToUse)
{
    // Margin 0 makes the drawing area the full component, and xOffset -10 shifts every drawn and
    // hit-tested x 10 pixels to the left.
    if (parameterForm)
    {
        margin = 0;
        xOffset = -10;
    }
}

EnvelopeEditor::~EnvelopeEditor()
{
    // The reference is weak, so an envelope already deleted reads as null and is not unsubscribed.
    if (auto* env = envelope.get())
        env->removeChangeListener (this);
}

void EnvelopeEditor::setEnvelope (CurveType* newEnvelope)
{
    // Unsubscribes from the old envelope first, so that its later changes stop repainting this
    // editor.
    if (auto* previous = envelope.get())
        previous->removeChangeListener (this);

    envelope = newEnvelope;

    if (newEnvelope != nullptr)
        newEnvelope->addChangeListener (this);

    // A dragged index belongs to the old envelope, so it is dropped.
    draggedPoint = -1;
    repaint();
}

void EnvelopeEditor::setRange (float min, float max)
{
    minValue = min;
    maxValue = max;
    repaint();
}

void EnvelopeEditor::setLocked (bool shouldBeLocked)
{
    locked = shouldBeLocked;
    repaint();
}

void EnvelopeEditor::setCurveColour (int argb)
{
    curveColour = juce::Colour ((juce::uint32) argb);
    repaint();
}

bool EnvelopeEditor::hasDrawingArea() const
{
    return getWidth() - 2 * margin > 0 && getHeight() - 2 * margin > 0;
}

bool EnvelopeEditor::canEdit() const
{
    return ! locked && envelope != nullptr && hasDrawingArea();
}

double EnvelopeEditor::timeToPixel (double x) const
{
    auto* env = envelope.get();
    const auto lastX = env != nullptr ? env->getLastX() : 0.0;
    const auto drawingWidth = getWidth() - 2 * margin;

    // With no envelope, no points, a last x that is not positive or is NaN, or no width, every x
    // maps to the left margin.
    if (env == nullptr || env->getNumPoints() == 0 || ! (lastX > 0.0) || drawingWidth <= 0)
        return margin;

    // Worked example: width 220, margin 10, lastX 4, x 1 gives 10 + 200 * 0.25 = 60. An x beyond
    // lastX is clamped to the right margin.
    const auto px = margin + drawingWidth * (x / lastX);
    return std::isnan (px) ? (double) margin : juce::jlimit ((double) margin, (double) (getWidth() - margin), px);
}

double EnvelopeEditor::pixelToTime (double pixelX) const
{
    auto* env = envelope.get();
    const auto lastX = env != nullptr ? env->getLastX() : 0.0;
    const auto drawingWidth = getWidth() - 2 * margin;

    if (env == nullptr || env->getNumPoints() == 0 || ! (lastX > 0.0) || drawingWidth <= 0)
        return 0.0;

    // This is the inverse of timeToPixel: with the same numbers, pixel 60 gives 4 * 50 / 200 =
    // 1.0. The result is kept within 0..lastX.
    return juce::jlimit (0.0, lastX, lastX * (pixelX - margin) / drawingWidth);
}

double EnvelopeEditor::valueToPixel (double v) const
{
    const auto drawingHeight = getHeight() - 2 * margin;

    // Equal min and max would divide by zero, so every value is drawn at the top margin.
    if (minValue == maxValue || drawingHeight <= 0)
        return margin;

    // Larger values are drawn higher: height 120, margin 10, range 0..1 and v 0.25 give 110 - 100
    // * 0.25 = 85.
    const auto py = (getHeight() - margin) - drawingHeight * (v - minValue) / (maxValue - minValue);
    return std::isnan (py) ? (double) margin : juce::jlimit ((double) margin, (double) (getHeight() - margin), py);
}

double EnvelopeEditor::pixelToValue (double pixelY) const
{
    const auto drawingHeight = getHeight() - 2 * margin;

    if (drawingHeight <= 0)
        return minValue;

    const auto v = minValue + (maxValue - minValue) * ((getHeight() - margin) - pixelY) / drawingHeight;
    // The result is clamped to the range whichever order min and max were given in.
    return juce::jlimit (std::min (minValue, maxValue), std::max (minValue, maxValue), v);
}

int EnvelopeEditor::findPointAt (juce::Point<float> position) const
{
    auto* env = envelope.get();
    if (env == nullptr)
        return -1;

    const auto& points = env->points;
    // The first point in index order within the band wins, even when a later point lies closer.
    for (size_t i = 0; i < points.size(); ++i)
    {
        const juce::Point<float> pointPosition ((float) screenXOf (points[i].first),
                                                (float) valueToPixel (points[i].second));
        if (pointPosition.getDistanceFrom (position) < (float) hitBand)
            return (int) i;
    }

    return -1;
}

bool EnvelopeEditor::hitTest (int x, int y)
{
    if (! canEdit())
        return false;

    // Only points within hitBand / 2 pixels (8) of the curve at that column are claimed. Every
    // other press passes to the components beneath.
    const auto curveY = valueToPixel (envelope->getValueAt (timeAtScreenX (x)));
    return std::abs (curveY - y) < hitBand / 2;
}

void EnvelopeEditor::mouseDown (const juce::MouseEvent& e)
{
    if (! canEdit())
        return;

    const auto position = e.position;
    draggedPoint = findPointAt (position);

    // A press off every point adds a point on the curve, inside the same 8-pixel band as hitTest.
    // The index that addPoint returns becomes the dragged point, so the same press can drag it.
    if (draggedPoint < 0)
    {
        // Only a curve with points can take a new one on it.
        if (envelope->getNumPoints() > 0)
        {
            const auto x = timeAtScreenX (position.x);
            const auto value = envelope->getValueAt (x);

            if (std::abs (valueToPixel (value) - position.y) < hitBand / 2)
                draggedPoint = envelope->addPoint (x, value);
        }
    }
    else
    {
        // Ctrl on a point deletes it instead of dragging it.
        if (e.mods.isCtrlDown())
        {
            envelope->removePoint (draggedPoint);
            draggedPoint = -1;
        }

        // Raises this editor above its sibling editor without taking focus.
        toFront (false);
    }

    repaint();
}

void EnvelopeEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (! canEdit() || draggedPoint < 0)
        return;

    // The new time is clamped to 0..lastX as it stands at each drag step, and the new value is
    // clamped to the range.
    const auto value = pixelToValue (e.position.y);
    const auto x = timeAtScreenX (e.position.x);
    envelope->movePoint (draggedPoint, x, value);
    repaint();
}

void EnvelopeEditor::mouseUp (const juce::MouseEvent&)
{
    draggedPoint = -1;
    // Sent on every release that reaches the editor, even when nothing moved.
    sendChangeMessage();
}

void EnvelopeEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! canEdit())
        return;

    const auto index = findPointAt (e.position);
    if (index >= 0)
    {
        envelope->removePoint (index);
        repaint();
    }

    // Sent even when the double-click hit no point.
    sendChangeMessage();
}

// updateCurve ensures the preconditions. The line starts at the left edge, at the curve's value at
// time 0.
std::vector<juce::Point<float>> EnvelopeEditor::buildCurveLine (const std::vector<CurveType::Point>& points) const
{
    auto* env = envelope.get();
    const auto lastX = points.back().first;
    std::vector<juce::Point<float>> line;
    const auto startX = (float) (margin + xOffset);
    // From the copy of the points: no lock per value, one scan for the sweep.
    const auto interpolation = env->getInterpolation();
    const auto startY = valueToPixel (CurveType::valueOf (points, interpolation, 0.0));

    switch (interpolation)
    {
        case Envelope<double, double>::linear:
            line.push_back ({ startX, (float) startY });
            for (const auto& p : points)
                line.push_back ({ (float) screenXOf (p.first), (float) valueToPixel (p.second) });
            break;

        case Envelope<double, double>::cubic:
        {
            line.push_back ({ startX, (float) startY });
            const auto drawingWidth = getWidth() - 2 * margin;
            // Every 3 pixels, counted in pixels so that a tiny lastX cannot make a step of 0.
            const int steps = drawingWidth / 3;
            size_t segment = 0;
            line.reserve ((size_t) steps + 1);
            for (int k = 1; k <= steps; ++k)
            {
                const auto u = lastX * (k * 3.0 / drawingWidth);
                line.push_back ({ (float) screenXOf (u), (float) valueToPixel (CurveType::valueOf (points, interpolation, u, &segment)) });
            }
            break;
        }

        case Envelope<double, double>::hold:
        {
            // Levels are truncated to whole pixels so that each horizontal run stays on one pixel
            // row. Each point adds a run at the previous level to its x, then a rise to its own
            // level.
            auto previousY = (float) (int) startY;
            line.push_back ({ startX, previousY });
            for (const auto& p : points)
            {
                const auto px = (float) screenXOf (p.first);
                const auto py = (float) (int) valueToPixel (p.second);
                line.push_back ({ px, previousY });
                line.push_back ({ px, py });
                previousY = py;
            }
            // The last level runs on to the right edge, shifted by xOffset like every other x.
            line.push_back ({ (float) (getWidth() - margin + xOffset), previousY });
            break;
        }

        // Any other interpolation gives an empty line, so paint strokes nothing; the points are
        // still drawn when unlocked.
        default:
            break;
    }
    return line;
}

bool EnvelopeEditor::updateCurve()
{
    auto* env = envelope.get();
    if (env == nullptr || ! hasDrawingArea())
        return forgetCurve();

    // A copy taken under the curve's lock, which edits hold, so the lock is
    // not kept while the curve is built.
    std::vector<CurveType::Point> points;
    {
        const juce::ScopedLock sl (env->lock);
        points = env->points;
    }

    // This mirrors the guard of timeToPixel: with no points or no positive last x there is no
    // curve.
    if (points.empty() || ! (points.back().first > 0.0))
        return forgetCurve();

    // The curve is kept until the points, the size or the range change, so
    // that moving the view only fills it again.
    if (points != cachedPoints || getLocalBounds() != cachedArea || minValue != cachedMin || maxValue != cachedMax
        || env->getInterpolation() != cachedInterpolation)
    {
        // Clearing the stroked path makes paint stroke the new line once, on its next call.
        cachedLine = buildCurveLine (points);
        cachedCurve.clear();
        cachedPoints = std::move (points);
        cachedArea = getLocalBounds();
        cachedMin = minValue;
        cachedMax = maxValue;
        cachedInterpolation = env->getInterpolation();
    }
    return true;
}

bool EnvelopeEditor::forgetCurve()
{
    cachedPoints.clear();
    cachedLine.clear();
    cachedCurve.clear();
    cachedArea = {};
    return false;
}

const std::vector<juce::Point<float>>& EnvelopeEditor::getCurveLine()
{
    // Brings the kept line up to date before returning it.
    updateCurve();
    return cachedLine;
}

void EnvelopeEditor::paint (juce::Graphics& g)
{
    if (! updateCurve())
        return;

    // The stroke is made only after a rebuild, so repaints without changes reuse cachedCurve.
    if (cachedCurve.isEmpty() && cachedLine.size() > 1)
    {
        juce::Path path;
        path.startNewSubPath (cachedLine.front());
        for (size_t i = 1; i < cachedLine.size(); ++i)
            path.lineTo (cachedLine[i]);
        juce::PathStrokeType (1.0f).createStrokedPath (cachedCurve, path);
    }

    g.setColour (curveColour);
    g.fillPath (cachedCurve);

    // A locked editor shows no point handles.
    if (locked)
        return;

    for (const auto& p : cachedPoints)
    {
        // Each point gets a 10-pixel disc in the point colour with a green outline, centred where
        // the point maps on screen.
        const auto area = juce::Rectangle<float> (10.0f, 10.0f)
                              .withCentre ({ (float) screenXOf (p.first), (float) valueToPixel (p.second) });
        g.setColour (pointColour);
        g.fillEllipse (area);
        g.setColour (juce::Colour (0xff008000));
        g.drawEllipse (area, 1.0f);
    }
}

juce::String EnvelopeEditor::getTooltip()
{
    // Only the direct parent is asked.
    if (auto* client = dynamic_cast<juce::TooltipClient*> (getParentComponent()))
        return client->getTooltip();

    return "null";
}

// Every envelope change repaints; updateCurve then decides whether the line must be rebuilt.
void EnvelopeEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}
