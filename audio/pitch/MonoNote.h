#pragma once

#include "MonoNoteHMM.h"
#include "NoteFrame.h"

// Segments a pitch track into notes with the note model.
class MonoNote
{
public:
    MonoNote();
    virtual ~MonoNote() = default;

    // candidates: per block, (MIDI pitch, probability).
    std::vector<NoteFrame> process(const std::vector<std::vector<std::pair<double, double>>>& candidates) const;

private:
    MonoNoteHMM m_hmm;
};
