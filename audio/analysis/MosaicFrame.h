#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// One frame of an analysed sound: 1024 samples of every channel of the
// resampled sound (zeros outside it) and what the analysis measured of them.
// A plain record, copied or moved by value.
struct MosaicFrame
{
    static constexpr int size = 1024;

    enum Class { silence = 0, attack = 1, other = 2, tonal = 3, unmeasured = 4 };

    // Fills rms, energy, crossing and frameClass from the samples.
    void measure();

    // Silence below an RMS of 0.01, tonal for a strong, slowly crossing frame,
    // other otherwise.
    static int classify (double rms, double energy, double crossing);

    juce::AudioBuffer<float> samples;
    int frameClass = unmeasured;
    double rms = 0.0;       // mean over channels of each channel's root mean square
    double energy = 0.0;    // Hann-windowed energy, mean over channels
    double crossing = 0.0;  // zero crossings per sample, halved, mean over channels
    int firstSample = 0;    // index in the resampled sound; the first frame starts at -1024
    int lastSample = 0;     // firstSample + 1023
};
