#pragma once

#include <cstddef>

// Per-block result of the note model.
struct NoteFrame
{
    size_t frameNumber = 0;
    double pitch = 0.0;  // MIDI
    int noteState = 0;   // 1 attack, 2 stable, 3 silent, 4 inter-note
};
