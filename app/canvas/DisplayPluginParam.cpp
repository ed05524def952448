#include "app/canvas/DisplayPluginParam.h"
#include "app/canvas/GridPainter.h"
#include "base/AppContext.h"
#include "base/Dialogs.h"
#include "model/GestureCanvas.h"

#include <cmath>

namespace
{
int signOf (int value)
{
    return (value > 0) - (value < 0);
}
} // namespace

DisplayPluginParam::DisplayPluginParam (AudioMediator* doc)
    : document (doc)
{
    range.valueSpan = 1.0f;
    setOpaque (displaySettings.colour (2).isOpaque());
    showWholeProject();

    if (document != nullptr)
    {
        document->addListener (this);
        for (auto* curve : document->getParamEnvelopeEditors())
            parameterCurveAdded (*curve, true);
    }
}

DisplayPluginParam::~DisplayPluginParam()
{
    if (document != nullptr)
        document->removeListener (this);
    chooser = nullptr;
    editors.clear();
}

TimePitchMapping DisplayPluginParam::getMapping() const
{
    auto current = range;
    current.width = getWidth();
    current.height = getHeight();
    return current;
}

ParamEnvelopeEditor::View DisplayPluginParam::getView() const
{
    return { range.start, range.timeSpan, range.lowest, range.valueSpan, getWidth(), getHeight() };
}

//==============================================================================
void DisplayPluginParam::setViewRange (float start, float valueStart, float timeSpan, float valueSpan)
{
    auto valid = [] (float value, float fallback) { return std::isfinite (value) ? value : fallback; };
    range.start = juce::jmax (0.0f, valid (start, 0.0f));
    range.lowest = juce::jmax (0.0f, valid (valueStart, 0.0f));
    range.timeSpan = juce::jlimit (3.0f, 3600.0f, valid (timeSpan, 25.0f));
    range.valueSpan = valid (valueSpan, 1.0f);
    refreshEditorBounds();
    repaint();
}

void DisplayPluginParam::setTimeRange (float start, float timeSpan)
{
    setViewRange (start, range.lowest, timeSpan, range.valueSpan);
}

void DisplayPluginParam::requestTimeRange (float start, float timeSpan)
{
    if (onTimeRangeRequested)
        onTimeRangeRequested (start, timeSpan);
    else
        setTimeRange (start, timeSpan);
}

void DisplayPluginParam::panView (juce::Point<float> anchorValue, juce::Point<int> position)
{
    if (getWidth() <= 0 || getHeight() <= 0 || ! (range.timeSpan > 0.0f) || ! (range.valueSpan > 0.0f))
        return;

    const float dt = anchorValue.x - xToTime (position.x);
    const float dv = anchorValue.y - yToValue (position.y);
    if (dt == 0.0f && dv == 0.0f)
        return;

    const float start = juce::jlimit (0.0f, juce::jmax (0.0f, 3600.0f - range.timeSpan), range.start + dt);
    float valueStart = juce::jmin (range.lowest + dv, 1.0f - range.valueSpan);
    valueStart = juce::jmin (1.0f, juce::jmax (valueStart, 0.0f));
    setViewRange (range.start, valueStart, range.timeSpan, range.valueSpan);
    requestTimeRange (start, range.timeSpan);
}

void DisplayPluginParam::showWholeProject()
{
    double first = 0.0, last = 0.0;
    if (document != nullptr)
        document->getProjectTimeSpan (first, last);
    setViewRange ((float) juce::jmax (first, 0.0) - 1.0f, 0.0f, (float) juce::jmax (last + 1.0, 25.0), 1.0f);
}

void DisplayPluginParam::setPlayheadTime (float seconds)
{
    playheadTime = seconds;
    repaint();
}

void DisplayPluginParam::refreshEditorBounds()
{
    const auto view = getView();
    for (auto* editor : editors)
        editor->updateBounds (view);
}

//==============================================================================
ParamEnvelopeEditor* DisplayPluginParam::findEditorFor (const ParameterCurve& curve) const
{
    for (auto* editor : editors)
        if (&editor->getParameterCurve() == &curve)
            return editor;
    return nullptr;
}

void DisplayPluginParam::parameterCurveAdded (ParameterCurve& curve, bool visible)
{
    auto* editor = editors.add (new ParamEnvelopeEditor (curve, visible));
    editor->onCurveEdited = [this, editor] { editor->updateBounds (getView()); };
    addChildComponent (editor);
    editor->updateBounds (getView());
    editor->setVisible (visible);
    if (document != nullptr)
        editedParameterCurveChanged (document->getEditedParamEnvelope());
}

void DisplayPluginParam::parameterCurveRemoved (ParameterCurve& curve)
{
    if (auto* editor = findEditorFor (curve))
    {
        removeChildComponent (editor);
        editors.removeObject (editor);
    }
}

void DisplayPluginParam::parameterCurveShown (ParameterCurve& curve, bool visible)
{
    if (auto* editor = findEditorFor (curve))
    {
        editor->setVisible (visible);
        editor->updateBounds (getView());
    }
}

void DisplayPluginParam::editedParameterCurveChanged (ParameterCurve* curve)
{
    // Only the edited curve takes its points' edits.
    for (auto* editor : editors)
    {
        if (&editor->getParameterCurve() == curve)
        {
            editor->unlock();
            editor->toFront (false);
        }
        else
        {
            editor->lock();
        }
    }
}

void DisplayPluginParam::openChooser()
{
    if (document == nullptr)
        return;

    chooser = std::make_unique<ParamPluginChooser> (*document, document->getTracksTree());
    chooser->onClose = [safe = juce::Component::SafePointer<DisplayPluginParam> (this)]
    {
        if (safe != nullptr)
            safe->chooser = nullptr;
    };
}

//==============================================================================
void DisplayPluginParam::mouseDown (const juce::MouseEvent& e)
{
    const auto position = e.getPosition();
    const float t = xToTime (position.x);
    const float v = yToValue (position.y);
    anchors.clearQuick();
    anchors.add ({ juce::Point<int> (timeToX (t), valueToY (v)).toFloat(), { t, v } });
    spanAtPress = range.timeSpan;

    if (AppContext::getToolMode() == GestureCanvas::drawTool)
        stroke.start (position);

    if (e.mods.isPopupMenu())
    {
        juce::PopupMenu menu;
        menu.addItem (listParametersItem, TRANS ("List Of Plugin Parameters"));
        menu.showMenuAsync (juce::PopupMenu::Options(),
                            [safe = juce::Component::SafePointer<DisplayPluginParam> (this)] (int result)
                            {
                                if (safe != nullptr && result == listParametersItem)
                                    safe->openChooser();
                            });
    }
}

void DisplayPluginParam::mouseDrag (const juce::MouseEvent& e)
{
    const auto position = e.getPosition();

    switch (AppContext::getToolMode())
    {
        case GestureCanvas::navigateTool:
        {
            const auto offset = e.position - e.mouseDownPosition;
            if (juce::roundToInt (std::hypot ((double) offset.x, (double) offset.y)) <= 2)
                break;

            if (zoomModifier)
                zoomStep (position, juce::roundToInt (offset.x));
            else if (anchors.size() == 1)
            {
                anchors.getReference (0).pixel = position.toFloat();
                panView (anchors[0].value, position);
            }
            break;
        }

        case GestureCanvas::drawTool:
            if (stroke.active)
            {
                const float t0 = xToTime (stroke.points.isEmpty() ? 0 : stroke.points.getFirst().x);
                if (xToTime (position.x) - t0 < 65.0f)
                    stroke.addPoint (position);
            }
            break;

        default:
            break;
    }

    repaint();
}

void DisplayPluginParam::zoomStep (juce::Point<int> position, int dx)
{
    if (anchors.size() == 1)
    {
        anchors.add ({ position.toFloat(), { xToTime (position.x), yToValue (position.y) } });
        dragSignX = signOf (dx);
        return;
    }

    if (anchors.size() != 2 || signOf (dx) != dragSignX)
        return;

    auto& last = anchors.getReference (1);
    if ((float) position.x > last.pixel.x)
        zoomDirectionX = 1;
    else if ((float) position.x < last.pixel.x)
        zoomDirectionX = 0;
    last.pixel = position.toFloat();

    const float t0 = anchors[0].value.x;
    const float a0 = anchors[0].value.y;
    const float timeChange = (float) dragSignX * 0.002f * (float) dx / range.timeSpan;
    float u = zoomDirectionX == 1 ? (1.0f - timeChange) * range.timeSpan : (timeChange + 1.0f) * range.timeSpan;
    u = u < 1.0f ? 1.0f : juce::jmin (u, 10.0f * spanAtPress);

    const float start = juce::jlimit (0.0f, 3600.0f, t0 - (t0 - range.start) / range.timeSpan * u);
    const float valueStart = juce::jlimit (0.0f, 1.0f, a0 - (a0 - range.lowest) / range.valueSpan);
    setViewRange (range.start, valueStart, range.timeSpan, 1.0f);
    requestTimeRange (start, u);
}

void DisplayPluginParam::mouseUp (const juce::MouseEvent&)
{
    zoomModifier = false;
    anchors.clearQuick();
    // A stroke on the strip is not used.
    if (AppContext::getToolMode() == GestureCanvas::drawTool)
        stroke.stop();
    repaint();
}

void DisplayPluginParam::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const float tm = xToTime (e.getPosition().x);
    const float f = (float) (1.0 - (double) wheel.deltaY);
    const float start = f * range.start + (1.0f - f) * tm;
    const float end = f * (range.start + range.timeSpan) + (1.0f - f) * tm;

    const float low = juce::jlimit (0.0f, 1.0f, range.lowest);
    const float high = juce::jlimit (0.0f, 1.0f, range.lowest + range.valueSpan);
    setViewRange (range.start, juce::jmin (low, high), range.timeSpan, std::abs (high - low));
    requestTimeRange (juce::jmin (start, end), std::abs (end - start));
}

void DisplayPluginParam::modifierKeysChanged (const juce::ModifierKeys& modifiers)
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

void DisplayPluginParam::resized()
{
    refreshEditorBounds();
}

void DisplayPluginParam::paint (juce::Graphics& g)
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
                                    displaySettings.colour (4), displaySettings.colour (4));

    g.setColour (juce::Colour (0xffffa500));
    g.fillRect (timeToX (playheadTime), 0, 1, getHeight());
}

//==============================================================================
void DisplayPluginParam::itemDragEnter (const SourceDetails&)
{
    dragOver = true;
    repaint();
}

void DisplayPluginParam::itemDragExit (const SourceDetails&)
{
    dragOver = false;
    repaint();
}

void DisplayPluginParam::itemDropped (const SourceDetails&)
{
    dragOver = false;
    repaint();
    if (auto* dialogs = AppContext::getDialogs())
        dialogs->showMessage (Dialogs::Icon::info, TRANS ("Oops!"),
                              TRANS ("We suppose at the moment that it is not extremely useful to drop gestures here, "
                                     "in the parameter curve editor."));
}

void DisplayPluginParam::fileDragEnter (const juce::StringArray&, int, int)
{
    dragOver = true;
    repaint();
}

void DisplayPluginParam::fileDragExit (const juce::StringArray&)
{
    dragOver = false;
    repaint();
}

void DisplayPluginParam::filesDropped (const juce::StringArray&, int, int)
{
    dragOver = false;
    repaint();
}
