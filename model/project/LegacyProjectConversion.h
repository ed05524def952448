#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

// Conversion of entries written by older versions of the program: pure steps
// from tree to tree, run before any object is built from an entry.
struct LegacyProjectConversion
{
    // A gesture entry with a "DrawnPitchValues" child (drawn points, "X" in
    // seconds and "Y" in MIDI) and an optional "Transposition" gets a "Pitch"
    // curve normalised to its pitch box, "MinMidics", "MaxMidics" and
    // "CueLength"; the old child and properties go (an old "TimeStretch" with
    // them, since the drawn points fix the length). Entries without one are left alone.
    static void convertGestureEntry (juce::ValueTree entry, juce::UndoManager* undoManager);

    // The points of an old entry's "DrawnPitchValues" tree ("X" seconds, "Y" pitch).
    static juce::Array<juce::Point<float>> readDrawnPoints (const juce::ValueTree& drawnPitchValues);
};
