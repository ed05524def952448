#pragma once

#include "MonoPitchHMM.h"

// Chooses one pitch, or silence, per block from the candidates of every block.
class MonoPitch
{
public:
    MonoPitch();
    virtual ~MonoPitch() = default;

    // candidates: per block, (MIDI pitch, probability). Returns one frequency per block in
    // hertz: the candidate nearest to the decoded voiced state, 0 for a voiced block without
    // candidates, or the unvoiced state's negative frequency.
    std::vector<float> process(const std::vector<std::vector<std::pair<double, double>>>& candidates) const;

private:
    MonoPitchHMM m_hmm;
};
