/*
 * Handles what the pointer does to one gesture in the select tool, plus its right-click menu and
 * grouping. press records where the press happened, in the parent's coordinates, and resets the
 * drag state. drag then fixes the set of gestures that move on the first movement, optionally
 * leaves a copy behind, and only places their components. release either puts those components
 * back or turns the pixel offset into seconds and semitones and commits it through moveBy. Because
 * drag and release rely on pressParentPosition, press must run first. commitLengthFromBorder turns
 * a resize of the right edge into a new length.
 */
#include "model/GestureEditing.h"

#include "model/DocumentContext.h"
#include "base/Keys.h"
#include "model/AudioMediator.h"
#include "model/Gesture.h"
#include "model/GestureCanvas.h"

void GestureEditing::press (const juce::MouseEvent& e)
{
    auto* document = DocumentContext::getAudioMediator();

    // The track is read from the tracks tree's SelectedTrack at the press (0 without a document).
    // The menu is asynchronous, so a SafePointer guards against the gesture being deleted before
    // an item is chosen.
    if (e.mods.isPopupMenu())
    {
        int track = 0;
        if (document != nullptr)
            track = (int) document->getTracksTree()[Keys::SelectedTrack];
        juce::Component::SafePointer<Gesture> safeGesture (&gesture);
        createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&gesture),
                                    [safeGesture, track] (int item)
                                    {
                                        if (safeGesture != nullptr)
                                            safeGesture->performMenuItem (item, track);
                                    });
        return;
    }

    if (AppContext::getToolMode() != GestureCanvas::selectTool)
        return;

    // Pressing an unselected gesture clears both the selection marks and the lasso set, and makes
    // it the edited gesture. Pressing a selected gesture keeps the selection, so all of it moves
    // together.
    if (! gesture.isSelected)
    {
        if (auto* view = gesture.getCanvas())
        {
            for (auto* selected : view->getLassoSelection().getItemArray())
                selected->setSelected (false);
            view->getLassoSelection().deselectAll();
        }
        if (document != nullptr)
            document->setEditedGesture (&gesture);
    }

    auto* parent = gesture.getParentComponent();
    pressPosition = e.getPosition();
    // Without a parent the parent position is estimated by adding the gesture's own position.
    pressParentPosition = parent != nullptr ? e.getEventRelativeTo (parent).getPosition()
                                            : e.getPosition() + gesture.getPosition();
    pressMinMidics = gesture.getMinMidics();
    duplicateOnDrag = e.mods.isAltDown();
    dragStarted = false;
    draggedGestures.clear();
    draggedFromBounds.clear();
}

// The gesture itself is always included, once. If it is selected, every selected gesture of the
// document moves; otherwise its group does when the group is 1 or more. For example, an unselected
// gesture in group 3 moves every member of group 3.
juce::Array<Gesture*> GestureEditing::gesturesToMove()
{
    juce::Array<Gesture*> result;
    auto* document = DocumentContext::getAudioMediator();
    const int group = gesture.getGroup();

    if (gesture.isSelected && document != nullptr)
    {
        for (auto* other : document->getGestures())
            if (other->isSelected)
                result.add (other);
    }
    else if (group >= 1 && document != nullptr)
    {
        result = document->getGesturesInGroup (group);
    }

    result.addIfNotAlreadyThere (&gesture);
    return result;
}

void GestureEditing::drag (const juce::MouseEvent& e)
{
    auto* parent = gesture.getParentComponent();
    if (AppContext::getToolMode() != GestureCanvas::selectTool || ! e.mouseWasDraggedSinceMouseDown() || parent == nullptr)
        return;

    if (! dragStarted)
    {
        // The set is fixed now, before a copy exists, and the release commits exactly it.
        dragStarted = true;
        // draggedGestures and draggedFromBounds are filled together and stay index-aligned;
        // placing and restoring depend on that.
        for (auto* moving : gesturesToMove())
        {
            draggedGestures.add (moving);
            // A selected gesture outside the view has no placed bounds.
            auto* view = gesture.getCanvas();
            draggedFromBounds.add (view != nullptr ? moving->areaOn (*view) : moving->getBounds());
        }

        if (duplicateOnDrag)
        {
            duplicateOnDrag = false;
            if (auto* document = DocumentContext::getAudioMediator())
            {
                // The document makes the new copy the edited gesture; the dragged one stays it.
                const bool wasEdited = document->getEditedGesture() == &gesture;
                // The copy keeps the original time and pitch (the -1 arguments), so it stays where
                // the drag began while the original moves. It is appended through the undo
                // manager.
                document->getGesturesTree().appendChild (gesture.createCopyOfState (-1.0, -1.0), &document->getUndoManager());
                if (wasEdited)
                    document->setEditedGesture (&gesture);
            }
        }
    }

    // The offset is measured from the press in parent pixels. Only components are placed here; the
    // trees are not written until release.
    const auto offset = e.getEventRelativeTo (parent).getPosition() - pressParentPosition;
    for (int i = 0; i < draggedGestures.size(); ++i)
        if (auto* moving = draggedGestures.getReference (i).getComponent())
            moving->placeAt (draggedFromBounds.getReference (i) + offset);
}

// Moves the components back to their bounds at drag start; the entries were never changed.
void GestureEditing::restoreDraggedBounds()
{
    for (int i = 0; i < draggedGestures.size(); ++i)
        if (auto* moving = draggedGestures.getReference (i).getComponent())
            moving->placeAt (draggedFromBounds.getReference (i));
}

void GestureEditing::release (const juce::MouseEvent& e)
{
    duplicateOnDrag = false;
    const bool wasDragged = dragStarted;
    dragStarted = false;

    auto* view = gesture.getCanvas();
    // A release in another tool, without a view, or with the popup-menu button undoes the visual
    // move.
    if (AppContext::getToolMode() != GestureCanvas::selectTool || view == nullptr || e.mods.isPopupMenu())
    {
        restoreDraggedBounds();
        return;
    }

    auto* parent = gesture.getParentComponent();
    const auto offset = e.getEventRelativeTo (parent).getPosition() - pressParentPosition;
    // An offset of 9 pixels or less counts as a click. For example, (6, 6) has length 8.49,
    // truncated to 8, so the components are restored; (12, 0) commits.
    if (! wasDragged || (int) offset.toFloat().getDistanceFromOrigin() <= 9)
    {
        restoreDraggedBounds();
        parent->repaint();
        return;
    }

    // The whole offset in time and pitch: a sideways move keeps the pitch exactly.
    const double dt = (double) view->xToTime (offset.x) - (double) view->xToTime (0);
    const double dp = (double) view->yToPitch (offset.y) - (double) view->yToPitch (0);

    // The list is copied and the drag state cleared before the moves. Entries whose components
    // were deleted during the drag come back null and are skipped.
    const auto moved = draggedGestures;
    draggedGestures.clear();
    draggedFromBounds.clear();
    for (auto& moving : moved)
        if (moving != nullptr)
        {
            moving->moveBy (dt, dp);
            moving->updateBounds();
        }
}

void GestureEditing::commitLengthFromBorder()
{
    auto* view = gesture.getCanvas();
    if (view == nullptr)
        return;

    // The component extends by the margin on each side, so the margin is removed to get the span.
    const double start = view->xToTime (gesture.getX() + gesture.margin);
    const double end = view->xToTime (gesture.getRight() - gesture.margin);
    // Never shorter than one pixel's time.
    const double onePixel = (double) view->xToTime (1) - (double) view->xToTime (0);
    // If the edge is dragged to or past the left edge, the length is clamped to one pixel's time.
    gesture.entry.setLength (juce::jmax (end - start, onePixel));
    gesture.updateBounds();
}

//==============================================================================
juce::PopupMenu GestureEditing::createMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (Gesture::createGroupItem, TRANS ("Create Group with selected Gestures"));
    menu.addItem (Gesture::breakGroupItem, TRANS ("Break selected group"));
    menu.addItem (Gesture::editItem, TRANS ("Edit this gesture"));
    menu.addItem (Gesture::assignToTrackItem, TRANS ("Assign to currently selected Track"));
    return menu;
}

void GestureEditing::performMenuItem (int item, int track)
{
    // Every item, including an unknown one, ends with a repaint.
    switch (item)
    {
        case Gesture::createGroupItem: createGroupFromSelection (gesture.getCanvas()); break;
        case Gesture::breakGroupItem: breakGroup (gesture); break;
        case Gesture::editItem: gesture.startEditing(); break;
        case Gesture::assignToTrackItem: gesture.assignToTrack (track); break;
        default: break;
    }
    gesture.repaint();
}

void GestureEditing::breakGroup (const Gesture& member)
{
    const int group = member.getGroup();
    auto* document = DocumentContext::getAudioMediator();
    if (group == 0 || document == nullptr)
        return;

    // Each gesture of the document with the same group number is set to group 0.
    for (auto* other : document->getGestures())
        if (other->getGroup() == group)
            other->setGroup (0);
}

void GestureEditing::createGroupFromSelection (GestureCanvas* view)
{
    auto* document = DocumentContext::getAudioMediator();
    if (document == nullptr)
        return;

    // The drawing view's selection when there is one; otherwise the gestures marked selected.
    juce::Array<Gesture*> selected;
    if (view != nullptr)
        selected = view->getLassoSelection().getItemArray();
    else
        for (auto* gesture : document->getGestures())
            if (gesture->isSelected)
                selected.add (gesture);

    // A group number is taken only when the first ungrouped gesture is met, so a selection that is
    // already fully grouped uses none. Gestures already in a group are skipped, not moved into the
    // new one.
    int group = 0;
    for (auto* gesture : selected)
    {
        if (gesture->getGroup() != 0)
            continue;
        if (group == 0)
            group = document->getNextFreeGroup();
        gesture->setGroup (group);
    }
}
