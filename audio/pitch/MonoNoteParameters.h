#pragma once

#include <cstddef>
#include <vector>

// Constants of the note model.
class MonoNoteParameters
{
public:
    virtual ~MonoNoteParameters();

    size_t lowestPitch = 36;        // MIDI pitch of the lowest note state
    size_t pitchesPerSemitone = 3;
    size_t semitoneCount = 43;
    size_t statesPerPitch = 4;      // attack, stable, silent, inter-note
    size_t stateCount = statesPerPitch * semitoneCount * pitchesPerSemitone;
    std::vector<double> initialWeights;

    double attackStay = 0.5;
    double stableStay = 0.999;
    double stableToSilent = 0.005;
    double silentStay = 0.5;
    double noteChangeWidth = 0.7;   // width factor of the note-change weight
    double largestChange = 13.0;    // semitones; note changes are smaller
    double interStay = 0.99;
    double pitchedPrior = 0.7;
    double candidateTrust = 0.5;
    double smallestChange = 0.5;    // semitones; note changes other than 0 are larger
    double attackWidth = 5.0;
    double stableWidth = 0.9;
    double interWidth = 5.0;
    double probabilityExponent = 0.1;
};
