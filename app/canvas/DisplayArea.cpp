/*
 * Joins the drawing view, the parameter strip and the start marker into one canvas that shares a
 * single time range. A range change in the drawing view calls back into viewRangeChanged, which
 * moves the strip's range and the marker. The player's change messages start and stop a 33 ms
 * timer. Each tick reads the playhead, passes it to both children, pages the view with pageFor
 * and, at the end of the project, stops the player. pageFor and layoutFor are static and pure, so
 * they can be checked without a window.
 */
#include "app/canvas/DisplayArea.h"
#include "app/canvas/GridPainter.h"
#include "model/DocumentContext.h"
#include "model/DisplaySettings.h"
#include "audio/SoundsPlayer.h"
#include "model/Pitch.h"

#include <cmath>

DisplayArea::DisplayArea()
    : DropHighlight (static_cast<juce::Component&> (*this))
{
    addAndMakeVisible (startMarker);
    drawingView = std::make_unique<DisplayGestures>();
    addAndMakeVisible (*drawingView);
    parameterStrip = std::make_unique<DisplayPluginParam> (DocumentContext::getAudioMediator());
    // The strip's navigation only asks the drawing view for a new time range; the answer comes
    // back through viewRangeChanged.
    parameterStrip->onTimeRangeRequested = [this] (float start, float span) { drawingView->setTimeRange (start, span); };
    addAndMakeVisible (*parameterStrip);
    // While the drawing view was being built it had no parent yet, so its own call to
    // viewRangeChanged found no canvas; this call brings the strip and the marker up to date.
    viewRangeChanged();
    // The view range comes from the drawing view, which starts on the whole project.
    displaySettings.writeToProject();
    player = DocumentContext::getSoundsPlayer();
    if (player != nullptr)
        player->addChangeListener (this);
    // The player may already be playing when the canvas is created.
    followTransport();
}

DisplayArea::~DisplayArea()
{
    if (player != nullptr)
        player->removeChangeListener (this);
    stopTimer();
}

void DisplayArea::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Only the player's messages steer the timer; any other broadcaster just causes a repaint.
    if (source != nullptr && source == player)
        followTransport();
    else
        repaint();
}

void DisplayArea::followTransport()
{
    if (player != nullptr && player->isPlaying())
    {
        // The timer is started only when it is stopped, so repeated change messages during
        // playback leave the running timer as it is.
        if (! isTimerRunning())
            startTimer (33);
    }
    else
    {
        stopTimer();
    }
}

void DisplayArea::setViewRange (float start, float lowestPitch, float timeSpan, float pitchSpan)
{
    drawingView->setViewRange (start, lowestPitch, timeSpan, pitchSpan);
}

void DisplayArea::viewRangeChanged()
{
    if (parameterStrip != nullptr)
        parameterStrip->setTimeRange (drawingView->getViewStart(), drawingView->getViewTimeSpan());
    updatePlayheadDragger();
}

float DisplayArea::timeAtX (int x) const
{
    if (getWidth() <= 0)
        return 0.0f;
    // Maps linearly across the width: with start 10, span 20 and width 400, x = 100 gives 10 + 20
    // × 100 / 400 = 15 s.
    return getViewStart() + getViewTimeSpan() * (float) x / (float) getWidth();
}

void DisplayArea::updatePlayheadDragger()
{
    const float start = getViewStart();
    const float span = getViewTimeSpan();

    // The range reaches 1 s before the view start, so a marker just left of the edge is still
    // shown, at a negative x.
    if (playheadStartTime >= start - 1.0f && playheadStartTime <= start + span)
    {
        // For example, with start 10, span 20, width 400 and a start time of 15, the marker's left
        // edge is at x = 100.
        const int x = span > 0.0f ? (int) ((float) getWidth() * (playheadStartTime - start) / span) : 0;
        startMarker.setVisible (true);
        startMarker.setBounds (x, 0, PlayheadStartTimeDragger::markerWidth, getHeight());
        startMarker.toFront (false);
    }
    else
    {
        startMarker.setVisible (false);
    }
    // The marker's handle lies over the strip's bottom edge, where its time labels are.
    if (parameterStrip != nullptr)
        parameterStrip->setLabelsKeptClearOf (startMarker.isVisible()
                                                  ? startMarker.getBounds().getHorizontalRange() - parameterStrip->getX()
                                                  : juce::Range<int>());
    repaint();
}

void DisplayArea::setPlayheadStartTime (float seconds)
{
    playheadStartTime = seconds;
    updatePlayheadDragger();
    repaint();
}

void DisplayArea::startMarkerMoved()
{
    // The marker's left edge is the point read back as the start time, the same point
    // updatePlayheadDragger places it by.
    playheadStartTime = timeAtX (startMarker.getX());
    updatePlayheadDragger();
    repaint();
    if (auto* current = DocumentContext::getSoundsPlayer())
        current->setPlayheadSeconds (playheadStartTime);
}

void DisplayArea::scrollToStart()
{
    setViewRange (0.0f, getViewLowestPitch(), getViewTimeSpan(), getViewPitchSpan());
}

void DisplayArea::showWholeProject()
{
    drawingView->showWholeProject();
}

void DisplayArea::setDisplaySettings (const DisplaySettings& settings)
{
    displaySettings = settings;
    if (parameterStrip != nullptr)
        parameterStrip->setDisplaySettings (settings);
    repaint();
}

DisplayArea::Layout DisplayArea::layoutFor (int width, int height)
{
    // The strip gets at most 250 px and the drawing view the rest: a height of 600 gives 350 and
    // 250, while a height of 200 gives the strip all of it and the drawing view none.
    const int stripHeight = juce::jmin (height, 250);
    return { { 0, 0, width, height - stripHeight }, { 0, height - stripHeight, width, stripHeight } };
}

void DisplayArea::resized()
{
    const auto layout = layoutFor (getWidth(), getHeight());
    drawingView->setBounds (layout.drawingView);
    if (parameterStrip != nullptr)
        parameterStrip->setBounds (layout.parameterStrip);
    updatePlayheadDragger();
}

//==============================================================================
DisplayArea::Paging DisplayArea::pageFor (float t, float viewStart, float viewTimeSpan)
{
    Paging paging;
    // For example, with t = 5 and the view at 10..30 (span 20), s = 0, so the view moves to start
    // 0 with span min(3600 − 0, 20) = 20.
    if (viewStart >= t)
    {
        // At or before the left edge: the playhead goes a quarter of the span in.
        const float s = t - 0.25f * viewTimeSpan;
        paging.moveView = true;
        paging.start = juce::jmax (s, 0.0f);
        // Near the end the span is cut so the view does not run past 3600 s, and it never drops
        // below zero.
        paging.span = juce::jmax (juce::jmin (endOfProject - s, viewTimeSpan), 0.0f);
    }
    else if (t > viewStart + viewTimeSpan && t < endOfProject)
    {
        // Past the right edge: one page on, never beyond the end.
        paging.moveView = true;
        // For example, with t = 35 and the view at 10..30, the view moves to start min(3580, 30) =
        // 30 with the same span 20.
        paging.start = juce::jmin (endOfProject - viewTimeSpan, viewStart + viewTimeSpan);
        paging.span = viewTimeSpan;
    }
    // This is set apart from paging, so a playhead at or past 3600 s stops the player whether or
    // not the view moved.
    paging.stopPlayer = t >= endOfProject;
    return paging;
}

void DisplayArea::timerCallback()
{
    auto* current = DocumentContext::getSoundsPlayer();
    // The timer can still fire after the player has stopped or paused but before followTransport
    // has stopped the timer.
    if (current == nullptr || current->getTransportState() != SoundsPlayer::playing)
        return;

    const float t = (float) current->getPlayheadSeconds();
    playheadTime = t;
    drawingView->setPlayheadTime (t);
    parameterStrip->setPlayheadTime (t);

    const auto paging = pageFor (t, getViewStart(), getViewTimeSpan());
    if (paging.moveView)
        setViewRange (paging.start, getViewLowestPitch(), paging.span, getViewPitchSpan());
    if (paging.stopPlayer)
        current->stop ((int) playheadStartTime);

    updatePlayheadDragger();
    drawingView->repaint();
}

//==============================================================================
void DisplayArea::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // One range: the wheel over the marker zooms the drawing view about the same point.
    drawingView->mouseWheelMove (e.getEventRelativeTo (drawingView.get()), wheel);
}

void DisplayArea::paint (juce::Graphics& g)
{
    const bool light = displaySettings.onlyPitchCurvesAreDisplayed;
    // A light background when only pitch curves are shown, and a dark grey one otherwise.
    g.fillAll (juce::Colour (light ? 0xfffffaf0 : 0xff696969));

    paintDropMark (g);

    g.setFont (GridPainter::labelFont());
    if (displaySettings.showTimeGrid)
    {
        const float start = getViewStart();
        const float span = getViewTimeSpan();
        const int width = getWidth();
        GridPainter::paintTimeGrid (g, gridLabels, GridPainter::timeGridLines (displaySettings, start, span, width),
                                        GridPainter::timeGridStep (displaySettings, span, width),
                                        [start, span, width] (float t)
                                        { return span > 0.0f ? (int) ((float) width * (t - start) / span) : 0; },
                                        width, getHeight(), juce::Colour (light ? 0xffd3d3d3 : 0xff555555), juce::Colours::white);
    }

    g.setColour (juce::Colour (0xffffa500));
    const float span = getViewTimeSpan();
    // The orange playhead line uses the same linear mapping as timeAtX, and it falls at x = 0 when
    // the span is empty.
    g.fillRect (span > 0.0f ? (int) ((float) getWidth() * (playheadTime - getViewStart()) / span) : 0, 0, 1, getHeight());
}

void DisplayArea::itemDropped (const SourceDetails& details)
{
    // The drop highlight is cleared before the drop is handed on.
    setDragOver (false);
    // Drops reach the canvas only through the marker, which lies over the drawing view.
    drawingView->dropDescription (details.description.toString(),
                                  drawingView->getLocalPoint (this, details.localPosition));
}
