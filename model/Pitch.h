#pragma once

#include <cmath>

// Pitch is a fractional MIDI number: 69 + 12·log2(f/440).
inline float frequencyToMidi (float hertz)
{
    return (float) (std::log ((double) hertz / 440.0) * 12.0 / std::log (2.0) + 69.0);
}

inline double midiToFrequency (double midics)
{
    return 440.0 * std::pow (2.0, (midics - 69.0) / 12.0);
}

// The drawable pitch range: 50 Hz to 2000 Hz.
inline const float minimumPitchMidics = frequencyToMidi (50.0f);
inline const float maximumPitchMidics = frequencyToMidi (2000.0f);
