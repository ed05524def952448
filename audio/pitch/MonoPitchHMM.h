#pragma once

#include "SparseHMM.h"

// Pitch model: voicedStateCount pitch bins of 1/5 semitone from 55 Hz, each with an
// unvoiced twin, and transitions to the bins within about a semitone.
class MonoPitchHMM : public SparseHMM
{
public:
    MonoPitchHMM();

    // 2 * voicedStateCount + 1 values: voiced bins, unvoiced twins and an unused last entry.
    std::vector<double> observationProbabilities(
        const std::vector<std::pair<double, double>>& candidates) const override;

    double lowestFrequency = 55.0;
    size_t binsPerSemitone = 5;
    size_t voicedStateCount = 48 * binsPerSemitone;
    size_t changeWindow = (binsPerSemitone / 2) * 5 + 1;
    double stayProbability = 0.99;
    double candidateTrust = 0.5;
    std::vector<double> stateFrequencies;  // hertz, negative for the unvoiced twins
};
