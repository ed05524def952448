/*
 * Carries out delete, copy and paste on the drawing view's lasso selection, while the
 * AudioMediator makes the actual changes to the gestures. copySelected stores copies of the
 * gestures' state trees in entries. paste gives these to the mediator at the playhead start time
 * and selects the gestures it returns.
 */
#include "app/GestureClipboard.h"
#include "app/canvas/DisplayArea.h"
#include "model/AudioMediator.h"
#include "model/Gesture.h"

GestureClipboard::GestureClipboard (AudioMediator* documentToUse, DisplayArea* canvasToUse)
    : document (documentToUse), canvas (canvasToUse)
{
}

void GestureClipboard::deleteSelected()
{
    if (document != nullptr && canvas != nullptr)
        document->deleteSelectedGestures (canvas->getDrawingView()->getLassoSelection().getItemArray());
}

void GestureClipboard::copySelected()
{
    if (document == nullptr || canvas == nullptr)
        return;

    // In the document's order, so that a paste keeps the order of the originals.
    const auto& selection = canvas->getDrawingView()->getLassoSelection();
    juce::Array<juce::ValueTree> copies;
    for (auto* gesture : document->getGestures())
        if (selection.isSelected (gesture) || (selection.getNumSelected() == 0 && gesture == document->getEditedGesture()))
            copies.add (gesture->getState().createCopy());

    if (! copies.isEmpty())
        entries = copies;
}

void GestureClipboard::paste()
{
    if (document == nullptr || canvas == nullptr || entries.isEmpty())
        return;

    // One step of its own, whatever the undo timer has gathered before.
    document->beginNewUndoStep();
    const auto copies = document->pasteGestures (entries, canvas->getPlayheadStartTime());
    document->beginNewUndoStep();

    juce::Array<Gesture*> pasted;
    for (auto* gesture : copies)
        pasted.add (gesture);
    // The pasted gestures replace the previous selection, so a following copy or delete acts on
    // them.
    canvas->getDrawingView()->selectOnly (pasted);
}
