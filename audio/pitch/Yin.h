#pragma once

#include "YinResult.h"

#include <cstddef>

// Yin analysis of one frame: the plain method with one threshold, and the
// probabilistic method with a whole distribution of thresholds.
class Yin
{
public:
    Yin(size_t frameSize, size_t sampleRate, double threshold = 0.0);
    virtual ~Yin() = default;

    // Stored rounded to single precision.
    int setThreshold(double threshold);
    // Threshold distribution (see yinLagProbabilities), truncated to an integer.
    // Values below 0 select 0, values of 8 and above select 8 (both uniform).
    int setThresholdDistr(float distribution);
    // Sets the frame size and a buffer size of half of it.
    int setFrameSize(size_t frameSize);

    // Both read frame-size samples.
    YinResult process(const double* input) const;
    YinResult processProbabilisticYin(const double* input) const;

private:
    size_t m_frameSize;
    size_t m_sampleRate;
    double m_threshold;
    size_t m_thresholdDistr;
    size_t m_bufferSize;
};
