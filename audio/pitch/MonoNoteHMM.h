#pragma once

#include "MonoNoteParameters.h"
#include "SparseHMM.h"

// exp(-0.5 * (x - mean)^2 * k^2) / (sqrt(2 pi) * k): the width factor k multiplies the distance.
double gaussianWeight(double x, double mean, double k);

// Note model: per pitch step of 1/3 semitone from MIDI 36, an attack, stable, silent and
// inter-note state (in that order), with note changes from the silent and inter-note states
// to the attacks of other pitches.
class MonoNoteHMM : public SparseHMM
{
public:
    struct PitchModel
    {
        double mean;   // MIDI pitch
        double width;  // width factor
    };

    MonoNoteHMM();

    // One value per state for the candidates (MIDI pitch, probability) of one block.
    std::vector<double> observationProbabilities(
        const std::vector<std::pair<double, double>>& candidates) const override;

    MonoNoteParameters par;
    std::vector<PitchModel> pitchModels;  // one per state
};
