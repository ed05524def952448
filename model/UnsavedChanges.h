#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Whether the project tree differs from the tree last taken as unchanged (at a
// load, a save, a new project), told without writing or comparing it: changes
// made without undo are counted, changes made with undo are followed by the
// position in the undo history. An edit and its undo leave the tree unchanged;
// a change without undo (a display setting, a track switched off) stays a
// change until the next mark.
//
// Each step of the history is known by its name: the first change of a step
// names it with a number never used before, so a step undone and a new one made
// in its place are never taken for each other. A change counts as made with
// undo when the history gained an action with it (or merged it into the last
// one, as a drag's repeated writes of one property are).
//
// The tracker listens to the tree before anyone else does, so it hears a
// change after the changes other listeners make in answer to it. The history
// must keep at least two steps as it drops the oldest (UndoManager's minimum
// number of transactions, 30 by default).
//
// Message thread only.
class UnsavedChanges : private juce::ValueTree::Listener
{
public:
    UnsavedChanges (juce::ValueTree& tree, juce::UndoManager& undoManager);
    ~UnsavedChanges() override;

    // The tree as it stands is the unchanged one; what follows begins a new step.
    void markUnchanged();
    // Whether a change without undo came since the mark, or the history stands
    // at another step than the marked one.
    bool hasChanges();
    // Begins a new step of the history, named before it holds anything.
    void beginNewStep();
    // Sorts the last change heard (made with undo or not); beginNewStep does it
    // first, anything else that begins a new step must too.
    void sortLastChange();

    // While one lives (on the message thread), changes made without undo are
    // no change of the project: views completing their entries from what they show.
    class ScopedCompletion
    {
    public:
        ScopedCompletion() { ++completionDepth; }
        ~ScopedCompletion() { --completionDepth; }

    private:
        JUCE_DECLARE_NON_COPYABLE (ScopedCompletion)
    };

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override;

    // A change heard; property is null for a change of children.
    void heard (const juce::ValueTree& tree, const juce::Identifier& property);
    // A step name never used before: "#" and a number above every one before.
    juce::String nextStepName();
    // Takes note of a step made since the last look, by a change or by writes outside the tree.
    void noteNewStep();
    // Whether the history stands where it stood at the mark.
    bool standsAtMarkedStep() const;

    juce::ValueTree& tree;
    juce::UndoManager& undo;
    juce::int64 lastStepNumber = 0;
    static inline int completionDepth = 0;

    // The last change heard, not sorted yet.
    struct Heard
    {
        bool waiting = false, counts = false;
        int actionsBefore = 0;
        juce::String newStep; // the name given to the step it may begin
        juce::ValueTree tree;
        juce::Identifier property;
    };
    Heard last;
    // The property the history's last action wrote: another write of it may merge into that action.
    juce::ValueTree lastWrittenTree;
    juce::Identifier lastWrittenProperty;

    int changesWithoutUndo = 0;
    bool markedAtStart = true;
    juce::String markedStep;
    juce::int64 highestTopStep = 0; // the highest step number seen on top of the history
    // With the mark at the history's start: whether steps were made since, and
    // the step that follows the start (the history's first while it lasts).
    bool stepsSinceMark = false;
    juce::String firstStepFromStart;

    JUCE_DECLARE_NON_COPYABLE (UnsavedChanges)
};
