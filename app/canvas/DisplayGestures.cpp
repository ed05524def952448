/*
 * Draws the pitch-over-time view and turns mouse input into view changes, drawn gestures, lasso
 * selections and drops, depending on the application's tool mode. The view range is held by the
 * navigation object. Every change goes through setViewRange, which tells the parent canvas, queues
 * an asynchronous refresh of every gesture's bounds and repaints. Painting takes one of two paths.
 * At a physical pixel scale of 1, the background, grid, labels, playhead and gestures that paint
 * at rest are rasterised into a cached image band by band. Otherwise they are drawn through
 * Graphics. The stroke being drawn is painted over either path.
 */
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
// Shows nothing when there is no application context or it has no dialogs object.
void showInformation (const juce::String& title, const juce::String& message)
{
    if (auto* context = AppContext::current(); context != nullptr && context->dialogs != nullptr)
        context->dialogs->showMessage (Dialogs::Icon::info, title, message);
}
} // namespace

DisplayGestures::DisplayGestures()
    : DropHighlight (static_cast<juce::Component&> (*this)),
      navigation (*this, { minimumPitchMidics, maximumPitchMidics, 5.0f, true })
{
    // A default DisplaySettings is written to the project when the view is created.
    DisplaySettings defaults;
    defaults.writeToProject();
    lasso.setLookAndFeel (&lookAndFeel);
    // It fills its whole area, so the canvas need not paint what lies under it.
    setOpaque (displaySettings.colour (2).isOpaque());
    showWholeProject();
}

DisplayGestures::~DisplayGestures()
{
    // The lasso's look-and-feel pointer is cleared while lookAndFeel still exists.
    lasso.setLookAndFeel (nullptr);
}

//==============================================================================
TimePitchMapping DisplayGestures::getMapping() const
{
    return navigation.getMapping();
}

float DisplayGestures::xToTime (int x) const      { return getMapping().xToTime (x); }
float DisplayGestures::yToPitch (int y) const     { return getMapping().yToValue (y); }
int DisplayGestures::timeToX (float seconds) const { return getMapping().timeToX (seconds); }
int DisplayGestures::pitchToY (float pitch) const  { return getMapping().valueToY (pitch); }

void DisplayGestures::setViewRange (float start, float lowestPitch, float timeSpan, float pitchSpan)
{
    // The range is set first, so the canvas reads the new values when it is told of the change.
    navigation.setRange (start, lowestPitch, timeSpan, pitchSpan);

    if (auto* area = dynamic_cast<DisplayArea*> (getParentComponent()))
        area->viewRangeChanged();

    postBoundsRefresh();
    repaint();
}

void DisplayGestures::setTimeRange (float start, float timeSpan)
{
    setViewRange (start, getViewLowestPitch(), timeSpan, getViewPitchSpan());
}

void DisplayGestures::navigateTo (const ViewNavigation::Range& target)
{
    setViewRange (target.start, target.lowest, target.timeSpan, target.valueSpan);
}

void DisplayGestures::postBoundsRefresh()
{
    // The refresh runs later on the message thread, once the new range is in place. The
    // SafePointer turns the call into a no-op if the view has been deleted in the meantime.
    juce::MessageManager::callAsync ([view = juce::Component::SafePointer<DisplayGestures> (this)]
    {
        if (view != nullptr)
            view->refreshGestureBounds();
    });
}

void DisplayGestures::panView (juce::Point<float> anchorValue, juce::Point<int> position)
{
    // panned gives an optional range; when it is empty, the view stays where it is.
    if (const auto target = navigation.panned (anchorValue, position))
        navigateTo (*target);
}

void DisplayGestures::showWholeProject()
{
    navigateTo (navigation.wholeProject (DocumentContext::getAudioMediator()));
}

void DisplayGestures::showGesture (Gesture* gesture)
{
    if (gesture == nullptr)
        return;

    const float start = (float) gesture->getCueTime();
    const float length = (float) gesture->getCueLength();
    const float low = (float) gesture->getMinMidics();
    const float high = (float) gesture->getMaxMidics();
    const auto& range = navigation.getRange();
    const float top = range.lowest + range.valueSpan;

    // The gesture counts as in view if its time and pitch extents both overlap the current range,
    // even partly.
    const bool overlaps = range.start + range.timeSpan > start && low < top && range.start < start + length
                          && range.lowest < high;
    // An empty view range or a gesture with no length or no pitch extent also forces a new range.
    const bool positive = range.timeSpan > 0 && range.valueSpan > 0 && length > 0 && high - low > 0;

    // The new range is three times the gesture's size, with the gesture in the middle third. For
    // example, a cue at 10 s of length 2 from pitch 60 to 64 gives start 8, lowest 56, time span 6
    // and pitch span 12. The start is clamped at 0.
    if (! (overlaps && positive))
        setViewRange (juce::jmax (start - length, 0.0f), low - (high - low),
                      length > 0 ? 3.0f * length : 0.0f, high - low > 0 ? 3.0f * (high - low) : 0.0f);

    // The gesture is raised among its siblings whether or not the view moved.
    gesture->toFront (false);
}

void DisplayGestures::refreshGestureBounds()
{
    // Gesture bounds depend on the current mapping, so each gesture recomputes them after any
    // range or size change.
    if (auto* document = DocumentContext::getAudioMediator())
        for (auto* gesture : document->getGestures())
            gesture->updateBounds();
}

void DisplayGestures::showNewGesture (Gesture* gesture)
{
    if (gesture == nullptr)
        return;
    // The gesture becomes a child of this view, so it paints and hit-tests inside it.
    addAndMakeVisible (gesture);
    gesture->updateBounds();
}

void DisplayGestures::forgetGesture (Gesture* gesture)
{
    // Only the lasso selection is updated here; the gesture component itself is not removed.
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
    const auto all = GridPainter::pitchLabels (displaySettings, getViewLowestPitch(), getViewPitchSpan());
    // gap is the minimum vertical distance between two painted labels, the label font's height
    // rounded.
    const int gap = juce::roundToInt (GridPainter::labelFont().getHeight());

    // A label is centred on its line; the time labels are centred 5 pixels above the bottom edge.
    const int highestY = (gap + 1) / 2;
    // With the time grid shown, the lowest label must stay above the time labels at the bottom.
    // Otherwise only half a gap is kept clear there.
    const int lowestY = displaySettings.showTimeGrid ? getHeight() - 5 - gap : getHeight() - (gap + 1) / 2;

    // From the top down, so that of E and F, or B and C, the upper name stays.
    // A label cut by the top or bottom edge is left out.
    juce::Array<GridPainter::Label> painted;
    int lastY = 0;
    // Walking from the last label down, y grows, so the first label below lowestY ends the walk.
    for (int i = all.size(); --i >= 0;)
    {
        const int y = pitchToY (all.getReference (i).value);
        if (y > lowestY)
            break;
        if (y < highestY)
            continue;
        // A label closer than gap to the last one kept is skipped. For example, with a gap of 14,
        // labels at y = 100 and y = 108 keep only the one at 100.
        if (painted.isEmpty() || y - lastY >= gap)
        {
            painted.add (all.getReference (i));
            lastY = y;
        }
    }
    // The list is put back in the order pitchLabels gave it.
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
    const auto& range = navigation.getRange();
    g.setColour (displaySettings.colour (2));
    // Only the clip is filled, the part that actually needs repainting.
    g.fillRect (g.getClipBounds());

    paintDropMark (g);

    g.setFont (GridPainter::labelFont());

    // The time labels lie over the pitch lines.
    if (displaySettings.showPitchGrid)
    {
        g.setColour (displaySettings.colour (4));
        for (auto pitch : GridPainter::pitchGridLines (displaySettings, range.lowest, range.valueSpan))
            g.fillRect (0, pitchToY (pitch), getWidth(), 1);
    }

    if (displaySettings.showTimeGrid)
        GridPainter::paintTimeGrid (g, gridLabels, GridPainter::timeGridLines (displaySettings, range.start, range.timeSpan, getWidth()),
                                    GridPainter::timeGridStep (displaySettings, range.timeSpan, getWidth()),
                                    [this] (float t) { return timeToX (t); }, getWidth(), getHeight(),
                                    displaySettings.colour (4), displaySettings.colour (5));

    if (displaySettings.showPitchGrid)
    {
        for (auto& label : getPaintedPitchLabels())
            gridLabels.drawText (g, label.text, juce::Rectangle<int> (GridPainter::labelIndent, pitchToY (label.value) - 10, 80, 20),
                                 juce::Justification::centredLeft, pitchLabelColour());
    }

    g.setColour (juce::Colour (0xffffa500));
    g.fillRect (timeToX (playheadTime), 0, 1, getHeight());
}

void DisplayGestures::paintIntoLayer (juce::Graphics& g)
{
    const auto& range = navigation.getRange();
    // Only the part of the clip that lies within the view is rasterised; an empty intersection
    // leaves nothing to do.
    const auto clip = g.getClipBounds().getIntersection (getLocalBounds());
    if (clip.isEmpty())
        return;

    // Opaque when the background is, which makes copying it to the screen cheaper.
    const auto background = displaySettings.colour (2);
    const auto format = background.isOpaque() ? juce::Image::RGB : juce::Image::ARGB;
    // The image is made again only when the size or format changes; otherwise its pixels are
    // reused.
    if (layer.getFormat() != format || layer.getWidth() != getWidth() || layer.getHeight() != getHeight())
        layer = juce::Image (format, getWidth(), getHeight(), false, juce::SoftwareImageType());
    // A transparent background would not cover the old pixels, so the clip area is cleared first.
    if (format == juce::Image::ARGB)
        layer.clear (clip);

    // The gestures at rest in view, in their order on the view; the others
    // paint themselves over these.
    restingGestures.clearQuick();
    // Only visible gestures that touch the clip and paint at rest are drawn into the image;
    // prepareToPaintAtRest is called on each before any band is drawn.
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
    // Time lines stop at this height, leaving room for the time labels below them.
    const int timeLinesBottom = GridPainter::timeLinesBottom (getHeight(), font);
    juce::Array<Placed> labels;
    if (displaySettings.showTimeGrid)
    {
        // As GridPainter::paintTimeGrid draws them.
        const auto lines = GridPainter::timeGridLines (displaySettings, range.start, range.timeSpan, getWidth());
        const auto toX = [this] (float t) { return timeToX (t); };
        for (auto t : lines)
            timeLineXs.add (toX (t));
        // Label images come from the cache, already fitted to their boxes and scaled down no
        // further than minimumTimeLabelScale.
        for (auto& label : GridPainter::timeLabels (lines, GridPainter::timeGridStep (displaySettings, range.timeSpan, getWidth()),
                                                    toX, getWidth(), getHeight(), font))
            labels.add ({ gridLabels.fittedTextImage (label.text, label.box.getWidth(), label.box.getHeight(),
                                                      juce::Justification::centredLeft, GridPainter::minimumTimeLabelScale,
                                                      displaySettings.colour (5), font),
                          label.box.getPosition() });
    }
    if (displaySettings.showPitchGrid)
    {
        for (auto pitch : GridPainter::pitchGridLines (displaySettings, range.lowest, range.valueSpan))
            pitchLineYs.add (pitchToY (pitch));
        for (auto& label : getPaintedPitchLabels())
            labels.add ({ gridLabels.textImage (label.text, 80, 20, juce::Justification::centredLeft, pitchLabelColour(), font),
                          { GridPainter::labelIndent, pitchToY (label.value) - 10 } });
    }
    const int playheadX = timeToX (playheadTime);

    // Each band writes directly into the image's pixels through this one BitmapData.
    juce::Image::BitmapData pixels (layer, juce::Image::BitmapData::readWrite);
    auto paintBand = [&] (juce::Rectangle<int> band)
    {
        // Each band is drawn in the same order as paintThroughGraphics, with every fill limited to
        // the band.
        CurveRaster::fillRect (pixels, band, background, band);

        if (isDragOver())
            for (auto edge : { juce::Rectangle<int> (0, 0, getWidth(), 3), juce::Rectangle<int> (0, getHeight() - 3, getWidth(), 3),
                               juce::Rectangle<int> (0, 0, 3, getHeight()), juce::Rectangle<int> (getWidth() - 3, 0, 3, getHeight()) })
                CurveRaster::fillRect (pixels, edge, juce::Colour (markColour), band);

        // The time labels lie over the pitch lines.
        for (auto y : pitchLineYs)
            CurveRaster::fillRect (pixels, { 0, y, getWidth(), 1 }, gridColour, band);
        for (auto x : timeLineXs)
            CurveRaster::fillRect (pixels, { x, 0, 1, timeLinesBottom }, gridColour, band);

        for (auto& label : labels)
            CurveRaster::drawImage (pixels, label.image, label.position.x, label.position.y, band);

        CurveRaster::fillRect (pixels, { playheadX, 0, 1, getHeight() }, juce::Colour (0xffffa500), band);

        for (auto* gesture : restingGestures)
            if (gesture->getBounds().intersects (band))
                gesture->paintAtRest (pixels, band);
    };

    // A band is copied to the screen while the next is drawn.
    g.setOpacity (1.0f);
    // bands splits the clip and calls the first lambda to draw each band and the second to copy it
    // to the screen.
    bands.paintAndCopy (clip, paintBand, [&] (juce::Rectangle<int> band)
                        {
                            g.drawImage (layer, band.getX(), band.getY(), band.getWidth(), band.getHeight(), band.getX(),
                                         band.getY(), band.getWidth(), band.getHeight());
                        });
}

void DisplayGestures::resized()
{
    // The mapping depends on the size, so gesture bounds follow a resize.
    refreshGestureBounds();
}

//==============================================================================
void DisplayGestures::mouseDown (const juce::MouseEvent& e)
{
    const auto position = e.getPosition();
    // Navigation is told of every press whatever the tool, so a later drag can be compared with
    // this position.
    navigation.press (position);

    auto* document = DocumentContext::getAudioMediator();

    switch (AppContext::getToolMode())
    {
        case drawTool:
            // A stroke starts only when a selected sound exists on disk; otherwise the user is
            // told to pick one first.
            if (document != nullptr && document->getSelectedSound().exists())
                stroke.start (position);
            else
                showInformation (TRANS ("No valid sound selected"), TRANS ("Please select a sound before drawing!"));
            break;

        case selectTool:
            // The lasso is a child only between a select-tool press and its release.
            addChildComponent (lasso);
            if (document != nullptr)
            {
                // Every gesture is deselected and leaves edit mode before the lasso starts a new
                // selection.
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
            // Every move of the range goes through setViewRange, which also moves the canvas's start marker.
            if (const auto target = navigation.drag (e))
                navigateTo (*target);
            break;

        case drawTool:
        {
            if (auto* player = DocumentContext::getSoundsPlayer(); player != nullptr && ! player->isMuted())
                player->startTestTone (midiToFrequency (yToPitch (position.y)), 0.1);

            if (stroke.active)
            {
                const float t = xToTime (position.x);
                // With no points yet, x = 0 stands in for the stroke's start.
                const float t0 = xToTime (stroke.points.isEmpty() ? 0 : stroke.points.getFirst().x);
                // Points are added only while the stroke spans less than 65 s from its first
                // point; later points are dropped, though the stroke stays active.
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

void DisplayGestures::mouseUp (const juce::MouseEvent&)
{
    navigation.release();

    switch (AppContext::getToolMode())
    {
        case drawTool:
        {
            // Read before stop(), which could clear the flag.
            const bool wasDrawing = stroke.active;
            stroke.stop();
            if (auto* player = DocumentContext::getSoundsPlayer())
                player->setStopped();

            auto* document = DocumentContext::getAudioMediator();
            // More than two points are needed; each is converted from pixels to time and pitch
            // with the current mapping.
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
    // The wheel zooms about the pointer position; the result is applied as a new range.
    navigateTo (navigation.wheelZoomed (e.getPosition(), wheel.deltaY));
}

void DisplayGestures::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    navigation.modifierKeysChanged (modifiers);
}

//==============================================================================
void DisplayGestures::itemDropped (const SourceDetails& details)
{
    setDragOver (false);
    dropDescription (details.description.toString(), details.localPosition);
}

void DisplayGestures::dropDescription (const juce::String& description, juce::Point<int> position)
{
    auto* document = DocumentContext::getAudioMediator();
    if (document == nullptr)
        return;

    const float t = xToTime (position.x);
    const float p = yToPitch (position.y);

    // A description of the form %gesture:<uuid> copies that gesture's state to the drop point as a
    // new child of the gestures tree. The copy goes through the undo manager.
    if (description.startsWith ("%gesture:"))
    {
        const juce::Uuid id (description.fromFirstOccurrenceOf ("%gesture:", false, false).trim());
        if (auto* gesture = document->findGestureByUuid (id))
            document->getGesturesTree().appendChild (gesture->createCopyOfState (t, p), &document->getUndoManager());
    }
    else if (description.startsWith ("%group:"))
    {
        // getIntValue yields 0 for text that is not a number, so the check for a group above 0
        // rejects such descriptions too.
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

//==============================================================================
void DisplayGestures::selectOnly (const juce::Array<Gesture*>& gestures)
{
    // Every gesture in the document is deselected and editing is cleared before only the given
    // gestures are selected.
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
        // Only gestures lying wholly inside the lasso area are selected, and they are marked as
        // selected while the lasso is dragged.
        if (area.contains (getGestureArea (*gesture)))
        {
            results.add (gesture);
            gesture->setSelected (true);
        }
    }
}

void DisplayGestures::LassoLookAndFeel::drawLasso (juce::Graphics& g, juce::Component& lassoComp)
{
    // The fill is a translucent green; the outline takes the lasso's outline colour.
    g.fillAll (juce::Colour (0xff2e8b57).withAlpha ((juce::uint8) 0x33));
    g.setColour (lassoComp.findColour (juce::LassoComponent<Gesture*>::lassoOutlineColourId));
    g.drawRect (lassoComp.getLocalBounds(), 1);
}
