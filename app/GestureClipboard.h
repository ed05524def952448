#pragma once

#include <juce_data_structures/juce_data_structures.h>

class AudioMediator;
class DisplayArea;

// The edit commands on the drawing view's gestures: delete, copy into the
// program's own clipboard, which it keeps, and paste from it.
//
// Message thread only.
class GestureClipboard
{
public:
    // Either may be null: the commands then do nothing.
    GestureClipboard (AudioMediator* document, DisplayArea* canvas);

    // Removes the drawing view's selection, or else the edited gesture.
    void deleteSelected();
    // Keeps copies of the entries of the drawing view's selection, or else of the
    // edited gesture; with neither it stays as it was.
    void copySelected();
    // Adds copies of the clipboard's gestures from the playhead's start time on,
    // their offsets in time kept, as one undo step, and selects them.
    void paste();

    const juce::Array<juce::ValueTree>& getEntries() const { return entries; }

private:
    AudioMediator* document;
    DisplayArea* canvas;
    juce::Array<juce::ValueTree> entries;

    JUCE_DECLARE_NON_COPYABLE (GestureClipboard)
};
