#include "model/UnsavedChanges.h"

UnsavedChanges::UnsavedChanges (juce::ValueTree& treeToTrack, juce::UndoManager& undoManager)
    : tree (treeToTrack), undo (undoManager)
{
    // Listeners are called from the last added to the first: added first, the
    // tracker hears each change after the other listeners of the tree.
    tree.addListener (this);
}

UnsavedChanges::~UnsavedChanges()
{
    tree.removeListener (this);
}

void UnsavedChanges::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    heard (changed, property);
}

void UnsavedChanges::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)
{
    heard (parent, {});
}

void UnsavedChanges::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int)
{
    heard (parent, {});
}

void UnsavedChanges::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    heard (parent, {});
}

void UnsavedChanges::heard (const juce::ValueTree& changed, const juce::Identifier& property)
{
    sortLastChange();

    // Undo and redo move along the history; the next write begins an action of its own.
    if (undo.isPerformingUndoRedo())
    {
        lastWrittenTree = {};
        lastWrittenProperty = {};
        return;
    }

    last.waiting = true;
    last.counts = completionDepth == 0;
    last.actionsBefore = undo.getNumActionsInCurrentTransaction();
    last.tree = changed;
    last.property = property;
    last.newStep = {};

    // No step is open: one this change begins takes a name never used before.
    // A step begun by writes outside the tree (a drawn gesture's entry before
    // it joins) is named by the first change of the tree it holds.
    if (last.actionsBefore == 0)
    {
        last.newStep = nextStepName();
        undo.setCurrentTransactionName (last.newStep);
    }
    else if (undo.getCurrentTransactionName().isEmpty())
    {
        undo.setCurrentTransactionName (nextStepName());
    }
}

void UnsavedChanges::sortLastChange()
{
    noteNewStep();
    if (! last.waiting)
        return;
    last.waiting = false;

    bool withUndo;
    if (last.newStep.isNotEmpty())
    {
        withUndo = undo.canUndo() && undo.getUndoDescription() == last.newStep;
    }
    else
    {
        // The same property written again merges into the step's last action.
        const int actions = undo.getNumActionsInCurrentTransaction();
        const bool merged = actions == last.actionsBefore && last.property.isValid()
                            && last.tree == lastWrittenTree && last.property == lastWrittenProperty;
        withUndo = actions > last.actionsBefore || merged;
    }

    if (withUndo)
    {
        lastWrittenTree = last.property.isValid() ? last.tree : juce::ValueTree();
        lastWrittenProperty = last.property;
    }
    else if (last.counts)
        ++changesWithoutUndo;
    last.tree = {};
}

void UnsavedChanges::noteNewStep()
{
    // Names are numbered in order: a top step numbered above any seen on top
    // was made since (undo and redo only reach steps seen before).
    if (! undo.canUndo())
        return;
    const auto number = undo.getUndoDescription().substring (1).getLargeIntValue();
    if (number <= highestTopStep)
        return;

    // Alone in the history, it was made from the start: a step made while the
    // oldest are dropped has at least the two the history keeps below it.
    highestTopStep = number;
    stepsSinceMark = true;
    if (undo.getUndoDescriptions().size() == 1)
        firstStepFromStart = undo.getUndoDescription();
}

juce::String UnsavedChanges::nextStepName()
{
    return "#" + juce::String (++lastStepNumber);
}

void UnsavedChanges::beginNewStep()
{
    sortLastChange();
    undo.beginNewTransaction (nextStepName());
}

void UnsavedChanges::markUnchanged()
{
    sortLastChange();
    // An open step still unnamed (begun outside the tree) is named, so that it is known again.
    if (undo.getNumActionsInCurrentTransaction() > 0 && undo.getCurrentTransactionName().isEmpty())
        undo.setCurrentTransactionName (nextStepName());
    highestTopStep = lastStepNumber;
    beginNewStep();

    changesWithoutUndo = 0;
    lastWrittenTree = {};
    lastWrittenProperty = {};
    markedAtStart = ! undo.canUndo();
    markedStep = markedAtStart ? juce::String() : undo.getUndoDescription();
    stepsSinceMark = false;
    firstStepFromStart = markedAtStart && undo.canRedo() ? undo.getRedoDescription() : juce::String();
}

bool UnsavedChanges::standsAtMarkedStep() const
{
    if (undo.canUndo())
        return ! markedAtStart && markedStep.isNotEmpty() && undo.getUndoDescription() == markedStep;

    // At the history's start: the marked state while the history still begins
    // with the step it began with then (the oldest steps go as it grows).
    if (! markedAtStart)
        return false;
    return undo.canRedo() ? undo.getRedoDescription() == firstStepFromStart
                          : firstStepFromStart.isEmpty() && ! stepsSinceMark;
}

bool UnsavedChanges::hasChanges()
{
    sortLastChange();
    return changesWithoutUndo > 0 || ! standsAtMarkedStep();
}
