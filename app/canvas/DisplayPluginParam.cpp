/*
 * Drives the parameter-curve strip: it keeps one ParamEnvelopeEditor per curve the document
 * reports, refits all of them whenever the view range or the strip's size changes, and leaves only
 * the edited curve's editor unlocked. Every range change ends in setViewRange. The strip's own
 * drags and wheel split a navigation target into a value part, applied at once, and a time part,
 * handed to onTimeRangeRequested when that is set. A right-click menu opens the parameter chooser,
 * and drops only show a message.
 */
#include "app/canvas/DisplayPluginParam.h"
#include "app/canvas/GridPainter.h"
#include "base/AppContext.h"
#include "base/Dialogs.h"
#include "model/GestureCanvas.h"

// DropHighlight is handed this object as a Component to mark; it keeps only the reference.
DisplayPluginParam::DisplayPluginParam (AudioMediator* doc)
    : DropHighlight (static_cast<juce::Component&> (*this)),
      document (doc)
{
    setOpaque (displaySettings.colour (2).isOpaque());
    // The range is set before any editor exists, so the editors made below are fitted to it.
    showWholeProject();

    if (document != nullptr)
    {
        document->addListener (this);
        // Curves already in the document get editors too, all shown; each call re-applies the
        // locks, so after the loop only the edited curve's editor is unlocked.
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
    return navigation.getMapping();
}

ParamEnvelopeEditor::View DisplayPluginParam::getView() const
{
    const auto& range = navigation.getRange();
    // The order differs from setViewRange: time start and span first, then value start and span,
    // then the strip's size.
    return { range.start, range.timeSpan, range.lowest, range.valueSpan, getWidth(), getHeight() };
}

//==============================================================================
void DisplayPluginParam::setViewRange (float start, float valueStart, float timeSpan, float valueSpan)
{
    navigation.setRange (start, valueStart, timeSpan, valueSpan);
    // Each editor's bounds come from the view, so every range change refits them all.
    refreshEditorBounds();
    repaint();
}

void DisplayPluginParam::setTimeRange (float start, float timeSpan)
{
    // Keeps the value range as it is and replaces only the time part.
    setViewRange (start, getViewValueStart(), timeSpan, getViewValueSpan());
}

void DisplayPluginParam::requestTimeRange (float start, float timeSpan)
{
    // With a handler set, nothing here changes the time range; that is left to the handler.
    if (onTimeRangeRequested)
        onTimeRangeRequested (start, timeSpan);
    else
        setTimeRange (start, timeSpan);
}

void DisplayPluginParam::navigateTo (const ViewNavigation::Range& target)
{
    // The value part takes effect at once with the current time kept; the time part may then come
    // back through the handler.
    setViewRange (getViewStart(), target.lowest, getViewTimeSpan(), target.valueSpan);
    requestTimeRange (target.start, target.timeSpan);
}

void DisplayPluginParam::panView (juce::Point<float> anchorValue, juce::Point<int> position)
{
    // With no target from panned, the view stays as it is.
    if (const auto target = navigation.panned (anchorValue, position))
        navigateTo (*target);
}

void DisplayPluginParam::showWholeProject()
{
    const auto whole = navigation.wholeProject (document);
    setViewRange (whole.start, whole.lowest, whole.timeSpan, whole.valueSpan);
}

void DisplayPluginParam::setPlayheadTime (float seconds)
{
    playheadTime = seconds;
    repaint();
}

void DisplayPluginParam::setLabelsKeptClearOf (juce::Range<int> xs)
{
    if (xs == labelsKeptClearOf)
        return;
    labelsKeptClearOf = xs;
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
    // Matches by the identity of the curve object, not its contents.
    for (auto* editor : editors)
        if (&editor->getParameterCurve() == &curve)
            return editor;
    return nullptr;
}

void DisplayPluginParam::parameterCurveAdded (ParameterCurve& curve, bool visible)
{
    auto* editor = editors.add (new ParamEnvelopeEditor (curve, visible));
    // After each edit of its curve, the editor is refitted to the view as it is then.
    editor->onCurveEdited = [this, editor] { editor->updateBounds (getView()); };
    addChildComponent (editor);
    // Fitted to the view before it is made visible.
    editor->updateBounds (getView());
    editor->setVisible (visible);
    // Re-applies the locks, so a new editor starts locked unless its curve is the edited one.
    if (document != nullptr)
        editedParameterCurveChanged (document->getEditedParamEnvelope());
}

void DisplayPluginParam::parameterCurveRemoved (ParameterCurve& curve)
{
    if (auto* editor = findEditorFor (curve))
    {
        // Taken off the strip before the OwnedArray deletes it.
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
        // A null curve matches no editor, and then every editor is locked.
        if (&editor->getParameterCurve() == curve)
        {
            editor->unlock();
            // Brought forward without focus, so it lies over the locked curves.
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

    // A second call replaces, and so destroys, any chooser already open.
    chooser = std::make_unique<ParamPluginChooser> (*document, document->getTracksTree());
    // The close callback may run after the strip is gone; the SafePointer lets it drop the chooser
    // only while the strip still exists.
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
    // Every press reaches the navigation, whatever the tool, so a later navigate drag has its
    // anchor.
    navigation.press (position);

    if (AppContext::getToolMode() == GestureCanvas::drawTool)
        stroke.start (position);

    if (e.mods.isPopupMenu())
    {
        juce::PopupMenu menu;
        menu.addItem (listParametersItem, TRANS ("List Of Plugin Parameters"));
        // The menu's result arrives after this handler has returned, so the strip is checked
        // before the chooser is opened.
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
            if (const auto target = navigation.drag (e))
                navigateTo (*target);
            break;

        case GestureCanvas::drawTool:
            if (stroke.active)
            {
                // A stroke reaches at most 65 seconds past its first point: with the first point
                // at 10 s, points beyond 75 s are dropped.
                const float t0 = xToTime (stroke.points.isEmpty() ? 0 : stroke.points.getFirst().x);
                if (xToTime (position.x) - t0 < 65.0f)
                    stroke.addPoint (position);
            }
            break;

        default:
            break;
    }

    // Repaints after every drag, whatever the tool.
    repaint();
}

void DisplayPluginParam::mouseUp (const juce::MouseEvent&)
{
    // Ends any navigation drag, whatever the tool.
    navigation.release();
    // A stroke on the strip is not used.
    if (AppContext::getToolMode() == GestureCanvas::drawTool)
        stroke.stop();
    repaint();
}

void DisplayPluginParam::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The wheel navigates whatever the tool is.
    navigateTo (navigation.wheelZoomed (e.getPosition(), wheel.deltaY));
}

void DisplayPluginParam::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    navigation.modifierKeysChanged (modifiers);
}

void DisplayPluginParam::resized()
{
    refreshEditorBounds();
}

void DisplayPluginParam::paint (juce::Graphics& g)
{
    g.setColour (displaySettings.colour (2));
    // Filling the whole clip is what lets the strip declare itself opaque.
    g.fillRect (g.getClipBounds());

    // The drop mark lies under the grid and the playhead.
    paintDropMark (g);

    g.setFont (GridPainter::labelFont());
    // Lines and labels both use colour 4.
    if (displaySettings.showTimeGrid)
        GridPainter::paintTimeGrid (g, gridLabels, GridPainter::timeGridLines (displaySettings, getViewStart(), getViewTimeSpan(), getWidth()),
                                    GridPainter::timeGridStep (displaySettings, getViewTimeSpan(), getWidth()),
                                    [this] (float t) { return timeToX (t); }, getWidth(), getHeight(),
                                    displaySettings.colour (4), displaySettings.colour (4), labelsKeptClearOf);

    // The playhead is drawn last, a one-pixel line over the full height.
    g.setColour (juce::Colour (0xffffa500));
    g.fillRect (timeToX (playheadTime), 0, 1, getHeight());
}

//==============================================================================
void DisplayPluginParam::itemDropped (const SourceDetails&)
{
    // The mark is cleared first; the drop itself only shows a message, and only when a dialogs
    // service exists.
    setDragOver (false);
    if (auto* dialogs = AppContext::getDialogs())
        dialogs->showMessage (Dialogs::Icon::info, TRANS ("Oops!"),
                              TRANS ("We suppose at the moment that it is not extremely useful to drop gestures here, "
                                     "in the parameter curve editor."));
}
