#include "app/canvas/DisplayGestures.h"
#include "app/canvas/DisplayArea.h"
#include "app/canvas/GridPainter.h"
#include "model/DocumentContext.h"
#include "base/Dialogs.h"
#include "model/DisplaySettings.h"
#include "audio/SoundsPlayer.h"
#include "model/AudioMediator.h"
#include "model/CurveRaster.h"
#include "model/Gesture.h"
#include "model/Pitch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
int signOf (int value)
{
    return (value > 0) - (value < 0);
}

void showInformation (const juce::String& title, const juce::String& message)
{
    if (auto* context = AppContext::current(); context != nullptr && context->dialogs != nullptr)
        context->dialogs->showMessage (Dialogs::Icon::info, title, message);
}
} // namespace

DisplayGestures::DisplayGestures()
{
    DisplaySettings defaults;
    defaults.writeToProject();
    lasso.setLookAndFeel (&lookAndFeel);
    // It fills its whole area, so the canvas need not paint what lies under it.
    setOpaque (displaySettings.colour (2).isOpaque());
    showWholeProject();
}

DisplayGestures::~DisplayGestures()
{
    lasso.setLookAndFeel (nullptr);
}

//==============================================================================
TimePitchMapping DisplayGestures::getMapping() const
{
    auto current = range;
    current.width = getWidth();
    current.height = getHeight();
    return current;
}

float DisplayGestures::xToTime (int x) const      { return getMapping().xToTime (x); }
float DisplayGestures::yToPitch (int y) const     { return getMapping().yToValue (y); }
int DisplayGestures::timeToX (float seconds) const { return getMapping().timeToX (seconds); }
int DisplayGestures::pitchToY (float pitch) const  { return getMapping().valueToY (pitch); }

void DisplayGestures::setViewRange (float start, float lowestPitch, float timeSpan, float pitchSpan)
{
    auto valid = [] (float value, float fallback) { return std::isfinite (value) ? value : fallback; };
    range.start = juce::jmax (0.0f, valid (start, 0.0f));
    range.lowest = juce::jmax (0.0f, valid (lowestPitch, minimumPitchMidics));
    range.timeSpan = juce::jlimit (3.0f, 3600.0f, valid (timeSpan, 25.0f));
    range.valueSpan = juce::jmax (5.0f, valid (pitchSpan, maximumPitchMidics - minimumPitchMidics));

    if (auto* area = dynamic_cast<DisplayArea*> (getParentComponent()))
        area->viewRangeChanged();

    postBoundsRefresh();
    repaint();
}

void DisplayGestures::setTimeRange (float start, float timeSpan)
{
    setViewRange (start, range.lowest, timeSpan, range.valueSpan);
}

void DisplayGestures::postBoundsRefresh()
{
    juce::MessageManager::callAsync ([view = juce::Component::SafePointer<DisplayGestures> (this)]
    {
        if (view != nullptr)
            view->refreshGestureBounds();
    });
}

void DisplayGestures::panView (juce::Point<float> anchorValue, juce::Point<int> position)
{
    if (getWidth() <= 0 || getHeight() <= 0 || ! (range.timeSpan > 0.0f) || ! (range.valueSpan > 0.0f))
        return;

    const float dt = anchorValue.x - xToTime (position.x);
    const float dp = anchorValue.y - yToPitch (position.y);
    if (dt == 0.0f && dp == 0.0f)
        return;

    const float start = juce::jlimit (0.0f, juce::jmax (0.0f, 3600.0f - range.timeSpan), range.start + dt);
    float lowest = juce::jmin (range.lowest + dp, maximumPitchMidics - range.valueSpan);
    lowest = juce::jlimit (minimumPitchMidics, maximumPitchMidics, juce::jmax (lowest, minimumPitchMidics));
    setViewRange (start, lowest, range.timeSpan, range.valueSpan);
}

void DisplayGestures::showWholeProject()
{
    double first = 0.0, last = 0.0;
    if (auto* document = DocumentContext::getAudioMediator())
        document->getProjectTimeSpan (first, last);

    setViewRange ((float) juce::jmax (first, 0.0) - 1.0f, minimumPitchMidics,
                  (float) juce::jmax (last + 1.0, 25.0), maximumPitchMidics - minimumPitchMidics);
}

void DisplayGestures::showGesture (Gesture* gesture)
{
    if (gesture == nullptr)
        return;

    const float start = (float) gesture->getCueTime();
    const float length = (float) gesture->getCueLength();
    const float low = (float) gesture->getMinMidics();
    const float high = (float) gesture->getMaxMidics();
    const float top = range.lowest + range.valueSpan;

    const bool overlaps = range.start + range.timeSpan > start && low < top && range.start < start + length
                          && range.lowest < high;
    const bool positive = range.timeSpan > 0 && range.valueSpan > 0 && length > 0 && high - low > 0;

    if (! (overlaps && positive))
        setViewRange (juce::jmax (start - length, 0.0f), low - (high - low),
                      length > 0 ? 3.0f * length : 0.0f, high - low > 0 ? 3.0f * (high - low) : 0.0f);

    gesture->toFront (false);
}

void DisplayGestures::refreshGestureBounds()
{
    if (auto* document = DocumentContext::getAudioMediator())
        for (auto* gesture : document->getGestures())
            gesture->updateBounds();
}

void DisplayGestures::showNewGesture (Gesture* gesture)
{
    if (gesture == nullptr)
        return;
    addAndMakeVisible (gesture);
    gesture->updateBounds();
}

void DisplayGestures::forgetGesture (Gesture* gesture)
{
    selection.deselect (gesture);
}

void DisplayGestures::gestureAdded (Gesture& gesture)
{
    showNewGesture (&gesture);
}

void DisplayGestures::gestureRemoved (Gesture& gesture)
{
    forgetGesture (&gesture);
}

juce::Rectangle<int> DisplayGestures::getGestureArea (const Gesture& gesture) const
{
    return gesture.areaOn (*this);
}

juce::Array<GridPainter::Label> DisplayGestures::getPaintedPitchLabels() const
{
    const auto all = GridPainter::pitchLabels (displaySettings, range.lowest, range.valueSpan);
    const int gap = juce::roundToInt (GridPainter::labelFont().getHeight());

    // A label is centred on its line; the time labels are centred 5 pixels above the bottom edge.
    const int highestY = (gap + 1) / 2;
    const int lowestY = displaySettings.showTimeGrid ? getHeight() - 5 - gap : getHeight() - (gap + 1) / 2;

    // From the top down, so that of E and F, or B and C, the upper name stays.
    // A label cut by the top or bottom edge is left out.
    juce::Array<GridPainter::Label> painted;
    int lastY = 0;
    for (int i = all.size(); --i >= 0;)
    {
        const int y = pitchToY (all.getReference (i).value);
        if (y > lowestY)
            break;
        if (y < highestY)
            continue;
        if (painted.isEmpty() || y - lastY >= gap)
        {
            painted.add (all.getReference (i));
            lastY = y;
        }
    }
    std::reverse (painted.begin(), painted.end());
    return painted;
}

void DisplayGestures::paint (juce::Graphics& g)
{
    // At the screen's own resolution the view and its gestures at rest are
    // drawn into one image; a scaled context draws them through Graphics.
    drawingGesturesAtRest = g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;
    if (drawingGesturesAtRest)
        paintIntoLayer (g);
    else
        paintThroughGraphics (g);

    stroke.paint (g, displaySettings.colour (5));
}

void DisplayGestures::paintOverChildren (juce::Graphics&)
{
    drawingGesturesAtRest = false;
}

juce::Colour DisplayGestures::pitchLabelColour() const
{
    return displaySettings.onlyPitchCurvesAreDisplayed ? juce::Colour (0xff000000) : juce::Colours::white;
}

void DisplayGestures::paintThroughGraphics (juce::Graphics& g)
{
    g.setColour (displaySettings.colour (2));
    g.fillRect (g.getClipBounds());

    if (dragOver)
    {
        g.setColour (juce::Colour (0xffff0000));
        g.drawRect (getLocalBounds(), 3);
    }

    g.setFont (GridPainter::labelFont());

    if (displaySettings.showTimeGrid)
        GridPainter::paintTimeGrid (g, gridLabels, GridPainter::timeGridLines (displaySettings, range.start, range.timeSpan, getWidth()),
                       [this] (float t) { return timeToX (t); }, getWidth(), getHeight(),
                       displaySettings.colour (4), displaySettings.colour (5));

    if (displaySettings.showPitchGrid)
    {
        g.setColour (displaySettings.colour (4));
        for (auto pitch : GridPainter::pitchGridLines (displaySettings, range.lowest, range.valueSpan))
            g.fillRect (0, pitchToY (pitch), getWidth(), 1);

        for (auto& label : getPaintedPitchLabels())
            gridLabels.drawText (g, label.text, juce::Rectangle<int> (GridPainter::labelIndent, pitchToY (label.value) - 10, 80, 20),
                                 juce::Justification::centredLeft, pitchLabelColour());
    }

    g.setColour (juce::Colour (0xffffa500));
    g.fillRect (timeToX (playheadTime), 0, 1, getHeight());
}

void DisplayGestures::paintIntoLayer (juce::Graphics& g)
{
    const auto clip = g.getClipBounds().getIntersection (getLocalBounds());
    if (clip.isEmpty())
        return;

    // Opaque when the background is, which makes copying it to the screen cheaper.
    const auto background = displaySettings.colour (2);
    const auto format = background.isOpaque() ? juce::Image::RGB : juce::Image::ARGB;
    if (layer.getFormat() != format || layer.getWidth() != getWidth() || layer.getHeight() != getHeight())
        layer = juce::Image (format, getWidth(), getHeight(), false, juce::SoftwareImageType());
    if (format == juce::Image::ARGB)
        layer.clear (clip);

    // The gestures at rest in view, in their order on the view; the others
    // paint themselves over these.
    restingGestures.clearQuick();
    for (auto* child : getChildren())
        if (child->isVisible() && child->getBounds().intersects (clip))
            if (auto* gesture = dynamic_cast<Gesture*> (child); gesture != nullptr && gesture->paintsAtRest())
            {
                gesture->prepareToPaintAtRest();
                restingGestures.add (gesture);
            }

    // Everything else made ready here, so that the bands only draw.
    struct Placed
    {
        juce::Image image;
        juce::Point<int> position;
    };
    const auto font = GridPainter::labelFont();
    const auto gridColour = displaySettings.colour (4);
    juce::Array<int> timeLineXs, pitchLineYs;
    juce::Array<Placed> labels;
    if (displaySettings.showTimeGrid)
    {
        // As GridPainter::paintTimeGrid draws them.
        const auto lines = GridPainter::timeGridLines (displaySettings, range.start, range.timeSpan, getWidth());
        const auto toX = [this] (float t) { return timeToX (t); };
        for (auto t : lines)
            timeLineXs.add (toX (t));
        for (auto& label : GridPainter::timeLabels (lines, toX, getWidth(), getHeight(), font))
            labels.add ({ gridLabels.fittedTextImage (label.text, label.box.getWidth(), label.box.getHeight(),
                                                      juce::Justification::centredLeft, GridPainter::minimumTimeLabelScale,
                                                      displaySettings.colour (5), font),
                          label.box.getPosition() });
    }
    const int pitchLabelsFrom = labels.size();
    if (displaySettings.showPitchGrid)
    {
        for (auto pitch : GridPainter::pitchGridLines (displaySettings, range.lowest, range.valueSpan))
            pitchLineYs.add (pitchToY (pitch));
        for (auto& label : getPaintedPitchLabels())
            labels.add ({ gridLabels.textImage (label.text, 80, 20, juce::Justification::centredLeft, pitchLabelColour(), font),
                          { GridPainter::labelIndent, pitchToY (label.value) - 10 } });
    }
    const int playheadX = timeToX (playheadTime);

    juce::Image::BitmapData pixels (layer, juce::Image::BitmapData::readWrite);
    auto paintBand = [&] (juce::Rectangle<int> band)
    {
        CurveRaster::fillRect (pixels, band, background, band);

        if (dragOver)
            for (auto edge : { juce::Rectangle<int> (0, 0, getWidth(), 3), juce::Rectangle<int> (0, getHeight() - 3, getWidth(), 3),
                               juce::Rectangle<int> (0, 0, 3, getHeight()), juce::Rectangle<int> (getWidth() - 3, 0, 3, getHeight()) })
                CurveRaster::fillRect (pixels, edge, juce::Colour (0xffff0000), band);

        for (auto x : timeLineXs)
            CurveRaster::fillRect (pixels, { x, 0, 1, getHeight() }, gridColour, band);
        for (int i = 0; i < pitchLabelsFrom; ++i)
            CurveRaster::drawImage (pixels, labels.getReference (i).image, labels.getReference (i).position.x, labels.getReference (i).position.y, band);

        for (auto y : pitchLineYs)
            CurveRaster::fillRect (pixels, { 0, y, getWidth(), 1 }, gridColour, band);

        for (int i = pitchLabelsFrom; i < labels.size(); ++i)
            CurveRaster::drawImage (pixels, labels.getReference (i).image, labels.getReference (i).position.x, labels.getReference (i).position.y, band);

        CurveRaster::fillRect (pixels, { playheadX, 0, 1, getHeight() }, juce::Colour (0xffffa500), band);

        for (auto* gesture : restingGestures)
            if (gesture->getBounds().intersects (band))
                gesture->paintAtRest (pixels, band);
    };

    // A band is copied to the screen while the next is drawn.
    g.setOpacity (1.0f);
    bands.paintAndCopy (clip, paintBand, [&] (juce::Rectangle<int> band)
                        {
                            g.drawImage (layer, band.getX(), band.getY(), band.getWidth(), band.getHeight(), band.getX(),
                                         band.getY(), band.getWidth(), band.getHeight());
                        });
}

void DisplayGestures::resized()
{
    refreshGestureBounds();
}

//==============================================================================
void DisplayGestures::mouseDown (const juce::MouseEvent& e)
{
    const auto position = e.getPosition();
    const float t = xToTime (position.x);
    const float p = yToPitch (position.y);
    anchors.clearQuick();
    anchors.add ({ juce::Point<int> (timeToX (t), pitchToY (p)).toFloat(), { t, p } });
    spanAtPress = range.timeSpan;

    auto* document = DocumentContext::getAudioMediator();

    switch (AppContext::getToolMode())
    {
        case drawTool:
            if (document != nullptr && document->getSelectedSound().exists())
                stroke.start (position);
            else
                showInformation (TRANS ("No valid sound selected"), TRANS ("Please select a sound before drawing!"));
            break;

        case selectTool:
            addChildComponent (lasso);
            if (document != nullptr)
            {
                for (auto* gesture : document->getGestures())
                {
                    gesture->setSelected (false);
                    gesture->stopEditing();
                }
                // Nothing stays highlighted, so nothing stays the target of Delete.
                document->setEditedGesture (nullptr);
            }
            selection.deselectAll();
            lasso.beginLasso (e, this);
            break;

        default:
            break;
    }
}

void DisplayGestures::mouseDrag (const juce::MouseEvent& e)
{
    const auto position = e.getPosition();

    switch (AppContext::getToolMode())
    {
        case navigateTool:
        {
            const auto offset = e.position - e.mouseDownPosition;
            const int distance = juce::roundToInt (std::hypot ((double) offset.x, (double) offset.y));
            if (distance <= 2)
                break;

            if (zoomModifier)
                zoomStep (position, juce::roundToInt (offset.x), juce::roundToInt (offset.y));
            else if (anchors.size() == 1)
            {
                anchors.getReference (0).pixel = position.toFloat();
                panView (anchors[0].value, position);
                if (auto* area = dynamic_cast<DisplayArea*> (getParentComponent()))
                    area->updatePlayheadDragger();
            }
            break;
        }

        case drawTool:
        {
            if (auto* player = DocumentContext::getSoundsPlayer(); player != nullptr && ! player->isMuted())
                player->startTestTone (midiToFrequency (yToPitch (position.y)), 0.1);

            if (stroke.active)
            {
                const float t = xToTime (position.x);
                const float t0 = xToTime (stroke.points.isEmpty() ? 0 : stroke.points.getFirst().x);
                if (t - t0 < 65.0f)
                    stroke.addPoint (position);
            }
            break;
        }

        case selectTool:
            if (lasso.getParentComponent() == this)
                lasso.dragLasso (e);
            break;

        default:
            break;
    }

    repaint();
}

void DisplayGestures::zoomStep (juce::Point<int> position, int dx, int dy)
{
    if (anchors.size() == 1)
    {
        anchors.add ({ position.toFloat(), { xToTime (position.x), yToPitch (position.y) } });
        dragSignX = signOf (dx);
        dragSignY = signOf (dy);
        return;
    }

    if (anchors.size() != 2 || signOf (dx) != dragSignX)
        return;

    auto& last = anchors.getReference (1);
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
    const float p0 = anchors[0].value.y;

    const float timeChange = (float) dragSignX * 0.002f * (float) dx / range.timeSpan;
    float u = zoomDirectionX == 1 ? (1.0f - timeChange) * range.timeSpan : (timeChange + 1.0f) * range.timeSpan;
    u = u < 1.0f ? 1.0f : juce::jmin (u, 10.0f * spanAtPress);

    const float pitchChange = (float) dragSignY * 0.002f * (float) dy / range.valueSpan;
    float a = zoomDirectionY == 0 ? (1.0f - pitchChange) * range.valueSpan : (pitchChange + 1.0f) * range.valueSpan;
    a = a < 1.0f ? 1.0f : juce::jmin (a, maximumPitchMidics - minimumPitchMidics);

    const float start = juce::jlimit (0.0f, 3600.0f, t0 - (t0 - range.start) / range.timeSpan * u);
    const float lowest = juce::jlimit (minimumPitchMidics, maximumPitchMidics,
                                       p0 - (p0 - range.lowest) / range.valueSpan * a);
    setViewRange (start, lowest, u, a);
}

void DisplayGestures::mouseUp (const juce::MouseEvent&)
{
    zoomModifier = false;
    anchors.clearQuick();

    switch (AppContext::getToolMode())
    {
        case drawTool:
        {
            const bool wasDrawing = stroke.active;
            stroke.stop();
            if (auto* player = DocumentContext::getSoundsPlayer())
                player->setStopped();

            auto* document = DocumentContext::getAudioMediator();
            if (wasDrawing && document != nullptr && stroke.points.size() > 2)
            {
                juce::Array<juce::Point<float>> points;
                for (auto point : stroke.points)
                    points.add ({ xToTime (point.x), yToPitch (point.y) });

                document->createGestureFromDrawing (document->getSelectedSound(), points);
            }
            break;
        }

        case selectTool:
            lasso.endLasso();
            removeChildComponent (&lasso);
            break;

        default:
            break;
    }

    repaint();
}

void DisplayGestures::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const float tm = xToTime (e.getPosition().x);
    const float pm = yToPitch (e.getPosition().y);
    const float f = (float) (1.0 - (double) wheel.deltaY);

    const float low = juce::jlimit (minimumPitchMidics, maximumPitchMidics, range.lowest);
    const float top = range.lowest + range.valueSpan < minimumPitchMidics
                          ? minimumPitchMidics
                          : juce::jmin (maximumPitchMidics, range.lowest + range.valueSpan);

    auto scaled = [f] (float edge, float m) { return f * edge + (1.0f - f) * m; };
    const float start = scaled (range.start, tm);
    const float end = scaled (range.start + range.timeSpan, tm);
    const float newLow = scaled (low, pm);
    const float newTop = scaled (top, pm);

    setViewRange (juce::jmin (start, end), juce::jmin (newLow, newTop), std::abs (end - start), std::abs (newTop - newLow));
}

void DisplayGestures::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    if (modifiers.getRawFlags() == juce::ModifierKeys::ctrlModifier)
    {
        zoomModifier = true;
    }
    else if (modifiers.getRawFlags() == 0)
    {
        zoomModifier = false;
        anchors.clearQuick();
    }
}

//==============================================================================
void DisplayGestures::itemDragEnter (const SourceDetails&)
{
    dragOver = true;
    repaint();
}

void DisplayGestures::itemDragExit (const SourceDetails&)
{
    dragOver = false;
    repaint();
}

void DisplayGestures::itemDropped (const SourceDetails& details)
{
    dragOver = false;
    dropDescription (details.description.toString(), details.localPosition);
    repaint();
}

void DisplayGestures::dropDescription (const juce::String& description, juce::Point<int> position)
{
    auto* document = DocumentContext::getAudioMediator();
    if (document == nullptr)
        return;

    const float t = xToTime (position.x);
    const float p = yToPitch (position.y);

    if (description.startsWith ("%gesture:"))
    {
        const juce::Uuid id (description.fromFirstOccurrenceOf ("%gesture:", false, false).trim());
        if (auto* gesture = document->findGestureByUuid (id))
            document->getGesturesTree().appendChild (gesture->createCopyOfState (t, p), &document->getUndoManager());
    }
    else if (description.startsWith ("%group:"))
    {
        const int group = description.fromFirstOccurrenceOf ("%group:", false, false).getIntValue();
        if (group > 0)
            document->copyGroupTo (group, { t, p });
    }
    else
    {
        showInformation (TRANS ("Oops!"),
                         TRANS ("For using a sound, please select the Pen tool. If you intend to drag & drop something, "
                                "it should be an already created gesture from the gestures list."));
    }
}

void DisplayGestures::fileDragEnter (const juce::StringArray&, int, int)
{
    dragOver = true;
    repaint();
}

void DisplayGestures::fileDragExit (const juce::StringArray&)
{
    dragOver = false;
    repaint();
}

void DisplayGestures::filesDropped (const juce::StringArray&, int, int)
{
    dragOver = false;
    repaint();
}

//==============================================================================
void DisplayGestures::selectOnly (const juce::Array<Gesture*>& gestures)
{
    if (auto* document = DocumentContext::getAudioMediator())
    {
        for (auto* gesture : document->getGestures())
            gesture->setSelected (false);
        document->setEditedGesture (nullptr);
    }
    selection.deselectAll();
    for (auto* gesture : gestures)
    {
        selection.addToSelection (gesture);
        gesture->setSelected (true);
    }
}

void DisplayGestures::findLassoItemsInArea (juce::Array<Gesture*>& results, const juce::Rectangle<int>& area)
{
    auto* document = DocumentContext::getAudioMediator();
    if (document == nullptr)
        return;

    for (auto* gesture : document->getGestures())
    {
        if (area.contains (getGestureArea (*gesture)))
        {
            results.add (gesture);
            gesture->setSelected (true);
        }
    }
}

void DisplayGestures::LassoLookAndFeel::drawLasso (juce::Graphics& g, juce::Component& lassoComp)
{
    g.fillAll (juce::Colour (0xff2e8b57).withAlpha ((juce::uint8) 0x33));
    g.setColour (lassoComp.findColour (juce::LassoComponent<Gesture*>::lassoOutlineColourId));
    g.drawRect (lassoComp.getLocalBounds(), 1);
}
