/*
 * Checks UnsavedChanges against a table of cases, each of which runs on a fresh Tracked fixture.
 * Tracked ties a ValueTree and its UndoManager to the UnsavedChanges under test. Each case runs
 * its setup, marks the tree as unchanged, and then applies its steps one at a time. After every
 * step it compares hasChanges() with the expected flag.
 */
#include <gtest/gtest.h>

#include "model/UnsavedChanges.h"

#include <functional>
#include <vector>

namespace
{
struct Tracked
{
    juce::ValueTree tree { "Root" };
    juce::UndoManager undo;
    // Declared after tree and undo, so both are already constructed when changes is built from
    // them. Moving this line above them would hand over unbuilt members.
    UnsavedChanges changes { tree, undo };

    void write (const char* property, int value) { tree.setProperty (property, value, &undo); }
    void writeWithoutUndo (const char* property, int value) { tree.setProperty (property, value, nullptr); }
    // Each side of the write gets its own beginNewStep, so the write forms its own step. The cases
    // then expect one undo to remove just that write, unlike plain writes, which merge into one
    // action.
    void step (const char* property, int value)
    {
        changes.beginNewStep();
        write (property, value);
        changes.beginNewStep();
    }
};

using Act = std::function<void (Tracked&)>;
struct Then
{
    const char* what;
    Act act;
    // The value hasChanges() should return once act has run.
    bool changed;
};
struct Case
{
    const char* name;
    Act before; // made before the mark
    std::vector<Then> steps;
};

const Act nothing = [] (Tracked&) {};
const Act undo = [] (Tracked& t) { t.undo.undo(); };
const Act redo = [] (Tracked& t) { t.undo.redo(); };
} // namespace

// A change is whatever the tree would hold differently from the marked tree,
// told from the undo position and the changes made without undo: an edit and
// its undo are none, a change without undo stays one, and a step undone and
// replaced by another is never taken for the marked one.
TEST (UnsavedChanges, EditsTheirUndoAndChangesWithoutUndo)
{
    // Each case lists setup work, then steps with their expected results. Setup can leave history
    // behind the mark, such as steps to undo or redo, or a history limited by
    // setMaxNumberOfStoredUnits.
    const std::vector<Case> cases = {
        { "an edit, its undo and redo", nothing,
          { { "edit", [] (Tracked& t) { t.write ("a", 1); }, true }, { "undo", undo, false }, { "redo", redo, true } } },
        { "a drag's writes merge into one action", nothing,
          { { "drag", [] (Tracked& t) { for (int x : { 1, 2, 3 }) t.write ("a", x); }, true }, { "undo", undo, false } } },
        { "a change without undo stays one", [] (Tracked& t) { t.step ("a", 1); },
          { { "without undo", [] (Tracked& t) { t.writeWithoutUndo ("b", 1); }, true },
            { "edit", [] (Tracked& t) { t.step ("a", 2); }, true },
            { "undo", undo, true } } },
        { "a write without undo of what the open step wrote goes with its undo", nothing,
          { { "edit", [] (Tracked& t) { t.write ("a", 1); t.writeWithoutUndo ("a", 5); }, true }, { "undo", undo, false } } },
        { "undone past the mark, then redone", [] (Tracked& t) { t.step ("a", 1); t.step ("a", 2); },
          { { "undo", undo, true }, { "undo", undo, true }, { "redo", redo, true }, { "redo", redo, false } } },
        { "an undone step replaced by another", [] (Tracked& t) { t.step ("a", 1); t.step ("a", 2); },
          { { "undo", undo, true }, { "another edit", [] (Tracked& t) { t.step ("a", 7); }, true }, { "undo", undo, true } } },
        { "views completing their entries", nothing,
          { { "completion", [] (Tracked& t)
              {
                  // Writes made while this object is alive are expected not to count as changes,
                  // whether they use undo or not.
                  const UnsavedChanges::ScopedCompletion completing;
                  t.writeWithoutUndo ("c", 1);
                  t.tree.appendChild (juce::ValueTree ("Entry"), nullptr);
              }, false } } },
        { "a step begun by writes to a tree outside, then joining it", nothing,
          { { "edit", [] (Tracked& t) { t.write ("a", 1); }, true },
            { "undo", undo, false },
            { "drawn", [] (Tracked& t)
              {
                  // The entry is written with undo before it joins the tree. That write and the
                  // append are both expected to go with a single undo, leaving no change.
                  juce::ValueTree entry ("Entry");
                  entry.setProperty ("x", 1, &t.undo);
                  t.tree.appendChild (entry, &t.undo);
              }, true },
            { "undo", undo, false },
            { "redo", redo, true } } },
        { "marked at the start with a step to redo", [] (Tracked& t) { t.step ("a", 1); t.undo.undo(); },
          { { "redo", redo, true }, { "undo", undo, false }, { "a new step", [] (Tracked& t) { t.step ("a", 3); }, true },
            { "undo", undo, false } } },
        { "the oldest step dropped from the history", [] (Tracked& t) { t.undo.setMaxNumberOfStoredUnits (1, 2); },
          { { "three steps", [] (Tracked& t) { t.step ("a", 1); t.step ("a", 2); t.step ("a", 3); }, true },
            { "undo all that is left", [] (Tracked& t) { while (t.undo.undo()) {} }, true } } },
    };

    for (const auto& c : cases)
    {
        // A new fixture per case keeps undo history and marks from leaking between cases.
        Tracked t;
        c.before (t);
        // Marking after setup makes the setup's edits and history the baseline that later steps
        // are measured against.
        t.changes.markUnchanged();
        EXPECT_FALSE (t.changes.hasChanges()) << c.name << ": at the mark";
        for (const auto& then : c.steps)
        {
            then.act (t);
            // The message names the case and step, so a failure points straight at the row in the
            // table.
            EXPECT_EQ (t.changes.hasChanges(), then.changed) << c.name << ": " << then.what;
        }
    }
}
