#include "app/canvas/DisplayGestures.h"
#include "app/canvas/DisplayArea.h"
#include "app/SondrelApp.h"
#include "audio/SoundsPlayer.h"
#include "model/AudioMediator.h"
#include "model/Gesture.h"
#include "model/Pitch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// No grid is drawn with more lines than this, whatever the range.
constexpr int maximumLines = 20000;

// A pixel from a position in pixels. A project may hold any finite time or pitch:
// far-away ones land well off the view, where boxes built from them still fit in an int.
int toPixel (float position)
{
    constexpr float limit = (float) (1 << 24);
    if (std::isnan (position))
        return 0;
    return (int) juce::jlimit (-limit, limit, position);
}

int signOf (int value)
{
    return (value > 0) - (value < 0);
}

void showInformation (const juce::String& title, const juce::String& message)
{
    if (auto* context = AppContext::current(); context != nullptr && context->dialogs != nullptr)
        context->dialogs->showMessage (Dialogs::Icon::info, TRANS (title), TRANS (message));
}
} // namespace

DisplayGestures::DisplayGestures()
{
    DisplaySettings defaults;
    defaults.writeToProject();
    lasso.setLookAndFeel (&lookAndFeel);
    showWholeProject();
}

DisplayGestures::~DisplayGestures()
{
    lasso.setLookAndFeel (nullptr);
}

//==============================================================================
float DisplayGestures::xToTime (int x) const
{
    if (getWidth() <= 0)
        return 0.0f;
    return viewStart + viewTimeSpan * (float) x / (float) getWidth();
}

float DisplayGestures::yToPitch (int y) const
{
    if (getHeight() <= 0)
        return 0.0f;
    return viewLowestPitch + viewPitchSpan - viewPitchSpan * (float) y / (float) getHeight();
}

int DisplayGestures::timeToX (float seconds) const
{
    if (! (viewTimeSpan > 0.0f))
        return 0;
    return toPixel ((float) getWidth() * (seconds - viewStart) / viewTimeSpan);
}

int DisplayGestures::pitchToY (float pitch) const
{
    if (! (viewPitchSpan > 0.0f))
        return 0;
    return toPixel ((float) getHeight() * (viewLowestPitch + viewPitchSpan - pitch) / viewPitchSpan);
}

void DisplayGestures::setViewRange (float start, float lowestPitch, float timeSpan, float pitchSpan)
{
    auto valid = [] (float value, float fallback) { return std::isfinite (value) ? value : fallback; };
    viewStart = juce::jmax (0.0f, valid (start, 0.0f));
    viewLowestPitch = juce::jmax (0.0f, valid (lowestPitch, minimumPitchMidics));
    viewTimeSpan = juce::jlimit (3.0f, 3600.0f, valid (timeSpan, 25.0f));
    viewPitchSpan = juce::jmax (5.0f, valid (pitchSpan, maximumPitchMidics - minimumPitchMidics));

    if (auto* area = dynamic_cast<DisplayArea*> (getParentComponent()))
        area->viewRangeChanged();

    postBoundsRefresh();
    repaint();
}

void DisplayGestures::setTimeRange (float start, float timeSpan)
{
    setViewRange (start, viewLowestPitch, timeSpan, viewPitchSpan);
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
    if (getWidth() <= 0 || getHeight() <= 0 || ! (viewTimeSpan > 0.0f) || ! (viewPitchSpan > 0.0f))
        return;

    const float dt = anchorValue.x - xToTime (position.x);
    const float dp = anchorValue.y - yToPitch (position.y);
    if (dt == 0.0f && dp == 0.0f)
        return;

    const float start = juce::jlimit (0.0f, juce::jmax (0.0f, 3600.0f - viewTimeSpan), viewStart + dt);
    float lowest = juce::jmin (viewLowestPitch + dp, maximumPitchMidics - viewPitchSpan);
    lowest = juce::jlimit (minimumPitchMidics, maximumPitchMidics, juce::jmax (lowest, minimumPitchMidics));
    setViewRange (start, lowest, viewTimeSpan, viewPitchSpan);
}

void DisplayGestures::showWholeProject()
{
    double first = 0.0, last = 0.0;
    if (auto* player = SondrelApp::getSoundsPlayer())
        player->getProjectTimeSpan (first, last);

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
    const float top = viewLowestPitch + viewPitchSpan;

    const bool overlaps = viewStart + viewTimeSpan > start && low < top && viewStart < start + length
                          && viewLowestPitch < high;
    const bool positive = viewTimeSpan > 0 && viewPitchSpan > 0 && length > 0 && high - low > 0;

    if (! (overlaps && positive))
        setViewRange (juce::jmax (start - length, 0.0f), low - (high - low),
                      length > 0 ? 3.0f * length : 0.0f, high - low > 0 ? 3.0f * (high - low) : 0.0f);

    gesture->toFront (false);
}

void DisplayGestures::refreshGestureBounds()
{
    if (auto* document = SondrelApp::getAudioMediator())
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

juce::Rectangle<int> DisplayGestures::getGestureArea (const Gesture& gesture) const
{
    constexpr int margin = 10;
    const int x0 = timeToX ((float) gesture.getCueTime());
    const int x1 = timeToX ((float) (gesture.getCueTime() + gesture.getCueLength()));
    const int top = pitchToY ((float) gesture.getMaxMidics());
    const int bottom = pitchToY ((float) gesture.getMinMidics());
    return { x0 - margin, top - margin, juce::jmax (x1 - x0 + 2 * margin, 0), juce::jmax (bottom - top + 2 * margin, 0) };
}

//==============================================================================
juce::Array<float> DisplayGestures::timeGridLines (const DisplaySettings& settings, float start, float span, int width)
{
    juce::Array<float> lines;
    const int n = settings.timeLinesPerSecond();
    const int w = width / 40;
    const float e = (float) n * span > 5.0f * (float) w ? 30.0f : ((float) n * span > (float) w ? 5.0f : 1.0f);
    const double step = (double) e / (double) n;

    const double firstIndex = std::ceil ((double) start / step);
    for (int k = 0; k < maximumLines; ++k)
    {
        const double t = (firstIndex + k) * step;
        if (! (t < (double) start + (double) span) || t > 3600.0)
            break;
        lines.add ((float) t);
    }
    return lines;
}

juce::Array<float> DisplayGestures::pitchGridLines (const DisplaySettings& settings, float lowest, float span)
{
    juce::Array<float> lines;
    const double step = 12.0 / (double) settings.pitchLinesPerOctave();
    const double firstIndex = std::ceil ((double) lowest / step);
    for (int k = 0; k < maximumLines; ++k)
    {
        const double pitch = (firstIndex + k) * step;
        if (! (pitch < (double) lowest + (double) span))
            break;
        lines.add ((float) pitch);
    }
    return lines;
}

juce::Array<DisplayGestures::Label> DisplayGestures::pitchLabels (const DisplaySettings& settings, float lowest, float span)
{
    juce::Array<Label> labels;
    if (! settings.showPitchGrid)
        return labels;

    if (settings.pitchStyle == "PitchFrequency")
    {
        for (auto pitch : pitchGridLines (settings, lowest, span))
        {
            const double f = midiToFrequency (pitch);
            labels.add ({ pitch, f >= 1000.0 ? juce::String (f / 1000.0, 1) + " kHz-" : juce::String (f, 1) + " Hz-" });
        }
    }
    else if (settings.pitchStyle == "PitchMidics")
    {
        for (auto pitch : pitchGridLines (settings, lowest, span))
            labels.add ({ pitch, juce::String (pitch, 2) + "-" });
    }
    else if (settings.pitchStyle == "PitchNames")
    {
        static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
        const double top = (double) lowest + (double) span;
        const double first = std::ceil ((double) lowest);
        for (int k = 0; k < maximumLines && first + k < top; ++k)
        {
            const int note = (int) std::floor (first + k);
            const int pitchClass = ((note % 12) + 12) % 12;
            const juce::String name (names[pitchClass]);
            if (span >= 24.0f && name.length() > 1)
                continue;
            const int octave = (int) std::floor ((double) note / 12.0) - 1;
            labels.add ({ (float) (first + k), name + juce::String (octave) + "-" });
        }
    }
    return labels;
}

juce::Array<DisplayGestures::Label> DisplayGestures::getPaintedPitchLabels() const
{
    const auto all = pitchLabels (displaySettings, viewLowestPitch, viewPitchSpan);
    const int gap = juce::roundToInt (labelFont().getHeight());

    // The time labels are centred 5 pixels above the bottom edge.
    const int lowestY = displaySettings.showTimeGrid ? getHeight() - 5 - gap : std::numeric_limits<int>::max();

    // From the top down, so that of E and F, or B and C, the upper name stays.
    juce::Array<Label> painted;
    int lastY = 0;
    for (int i = all.size(); --i >= 0;)
    {
        const int y = pitchToY (all.getReference (i).value);
        if (y > lowestY)
            break;
        if (painted.isEmpty() || y - lastY >= gap)
        {
            painted.add (all.getReference (i));
            lastY = y;
        }
    }
    std::reverse (painted.begin(), painted.end());
    return painted;
}

juce::Font DisplayGestures::labelFont()
{
#if JUCE_LINUX
    // DejaVu Sans runs wider than Seravek: a smaller height gives labels of the same width.
    return juce::Font ("DejaVu Sans", 15.0f, juce::Font::plain);
#else
    return juce::Font ("Seravek", 18.0f, juce::Font::plain);
#endif
}

juce::String DisplayGestures::timeLabel (float seconds)
{
    return juce::String (seconds, 2) + " s";
}

void DisplayGestures::paintTimeGrid (juce::Graphics& g, const juce::Array<float>& lines, std::function<int (float)> toX,
                                     int height, juce::Colour lineColour, juce::Colour labelColour)
{
    for (auto t : lines)
    {
        const int x = toX (t);
        g.setColour (lineColour);
        g.fillRect (x, 0, 1, height);
        g.setColour (labelColour);
        // Squeezed rather than cut short where it can be: "12.50 s" stays readable in its box.
        g.drawFittedText (timeLabel (t), juce::Rectangle<int> (x - 12, height - 20, 38, 30), juce::Justification::centredLeft, 1, 0.6f);
    }
}

void DisplayGestures::paint (juce::Graphics& g)
{
    g.setColour (displaySettings.colour (2));
    g.fillRect (g.getClipBounds());

    if (dragOver)
    {
        g.setColour (juce::Colour (0xffff0000));
        g.drawRect (getLocalBounds(), 3);
    }

    g.setFont (labelFont());

    if (displaySettings.showTimeGrid)
        paintTimeGrid (g, timeGridLines (displaySettings, viewStart, viewTimeSpan, getWidth()),
                       [this] (float t) { return timeToX (t); }, getHeight(),
                       displaySettings.colour (4), displaySettings.colour (5));

    if (displaySettings.showPitchGrid)
    {
        g.setColour (displaySettings.colour (4));
        for (auto pitch : pitchGridLines (displaySettings, viewLowestPitch, viewPitchSpan))
            g.fillRect (0, pitchToY (pitch), getWidth(), 1);

        g.setColour (displaySettings.onlyPitchCurvesAreDisplayed ? juce::Colour (0xff000000) : juce::Colours::white);
        for (auto& label : getPaintedPitchLabels())
            g.drawText (label.text, juce::Rectangle<int> (3, pitchToY (label.value) - 10, 80, 20),
                        juce::Justification::centredLeft, true);
    }

    g.setColour (juce::Colour (0xffffa500));
    g.fillRect (timeToX (playheadTime), 0, 1, getHeight());

    stroke.paint (g, displaySettings.colour (5));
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
    spanAtPress = viewTimeSpan;

    auto* document = SondrelApp::getAudioMediator();

    switch (SondrelApp::getToolMode())
    {
        case drawTool:
            if (document != nullptr && document->getSelectedSound().exists())
                stroke.start (position);
            else
                showInformation ("No valid sound selected", "Please select a sound before drawing!");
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

    switch (SondrelApp::getToolMode())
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
            if (auto* player = SondrelApp::getSoundsPlayer(); player != nullptr && ! player->isMuted())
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

    const float timeChange = (float) dragSignX * 0.002f * (float) dx / viewTimeSpan;
    float u = zoomDirectionX == 1 ? (1.0f - timeChange) * viewTimeSpan : (timeChange + 1.0f) * viewTimeSpan;
    u = u < 1.0f ? 1.0f : juce::jmin (u, 10.0f * spanAtPress);

    const float pitchChange = (float) dragSignY * 0.002f * (float) dy / viewPitchSpan;
    float a = zoomDirectionY == 0 ? (1.0f - pitchChange) * viewPitchSpan : (pitchChange + 1.0f) * viewPitchSpan;
    a = a < 1.0f ? 1.0f : juce::jmin (a, maximumPitchMidics - minimumPitchMidics);

    const float start = juce::jlimit (0.0f, 3600.0f, t0 - (t0 - viewStart) / viewTimeSpan * u);
    const float lowest = juce::jlimit (minimumPitchMidics, maximumPitchMidics,
                                       p0 - (p0 - viewLowestPitch) / viewPitchSpan * a);
    setViewRange (start, lowest, u, a);
}

void DisplayGestures::mouseUp (const juce::MouseEvent&)
{
    zoomModifier = false;
    anchors.clearQuick();

    switch (SondrelApp::getToolMode())
    {
        case drawTool:
        {
            const bool wasDrawing = stroke.active;
            stroke.stop();
            if (auto* player = SondrelApp::getSoundsPlayer())
                player->setStopped();

            auto* document = SondrelApp::getAudioMediator();
            if (wasDrawing && document != nullptr && stroke.points.size() > 2)
            {
                juce::Array<juce::Point<float>> points;
                for (auto point : stroke.points)
                    points.add ({ xToTime (point.x), yToPitch (point.y) });

                if (auto* gesture = document->createGestureFromDrawing (document->getSelectedSound(), points))
                    showNewGesture (gesture);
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

    const float low = juce::jlimit (minimumPitchMidics, maximumPitchMidics, viewLowestPitch);
    const float top = viewLowestPitch + viewPitchSpan < minimumPitchMidics
                          ? minimumPitchMidics
                          : juce::jmin (maximumPitchMidics, viewLowestPitch + viewPitchSpan);

    auto scaled = [f] (float edge, float m) { return f * edge + (1.0f - f) * m; };
    const float start = scaled (viewStart, tm);
    const float end = scaled (viewStart + viewTimeSpan, tm);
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
    auto* document = SondrelApp::getAudioMediator();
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
            for (auto* copy : document->copyGroupTo (group, { t, p }))
                showNewGesture (copy);
    }
    else
    {
        showInformation ("Oops!", "For using a sound, please select the Pen tool. If you intend to drag & drop something, "
                                  "it should be an already created gesture from the gestures list.");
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
void DisplayGestures::findLassoItemsInArea (juce::Array<Gesture*>& results, const juce::Rectangle<int>& area)
{
    auto* document = SondrelApp::getAudioMediator();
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
