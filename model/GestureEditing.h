#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Gesture;
class GestureCanvas;

// What the pointer does to a gesture on the drawing view: in the select tool a
// press selects it, a drag moves it with its group or the selection (Alt: a
// copy stays behind) and the release commits the move to the data; the right
// edge's border sets its length; the right-click menu groups, edits and
// assigns to a track.
//
// Message thread only. Owned by its gesture.
class GestureEditing
{
public:
    explicit GestureEditing (Gesture& owner) : gesture (owner) {}

    void press (const juce::MouseEvent& e);
    void drag (const juce::MouseEvent& e);
    void release (const juce::MouseEvent& e);
    // Writes the length the border was dragged to.
    void commitLengthFromBorder();

    juce::PopupMenu createMenu() const;
    void performMenuItem (int item, int track);

    // Every gesture of that one's group leaves it; nothing for group 0.
    static void breakGroup (const Gesture& member);
    // The drawing view's selected gestures without a group, in selection order,
    // join one new group (without a view: the gestures marked selected).
    static void createGroupFromSelection (GestureCanvas* view);

private:
    // The gestures a drag moves: the selection, the gesture's group, or the gesture.
    juce::Array<Gesture*> gesturesToMove();
    void restoreDraggedBounds();

    Gesture& gesture;

    // The press and the drag that follows it.
    juce::Point<int> pressParentPosition;
    double pressMinMidics = 0.0;
    bool duplicateOnDrag = false;
    juce::Point<int> pressPosition;
    // Fixed at the first drag event: what moves, and where each one was.
    bool dragStarted = false;
    juce::Array<juce::Component::SafePointer<Gesture>> draggedGestures;
    juce::Array<juce::Rectangle<int>> draggedFromBounds;

    JUCE_DECLARE_NON_COPYABLE (GestureEditing)
};
