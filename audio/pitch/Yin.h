#pragma once

#include "YinDifference.h"
#include "YinResult.h"

#include <cstddef>
#include <vector>

// Yin analysis of one frame: the plain method with one threshold, and the
// probabilistic method with a whole distribution of thresholds. The difference function's
// transforms and buffers are prepared for the frame size and reused by every analysis, so a
// Yin (also a const one) is used by one thread at a time.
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
    // The normalised difference function of one frame, over the buffer size's lags.
    const double* normalisedDifference(const double* input) const;

    size_t m_frameSize;
    size_t m_sampleRate;
    double m_threshold;
    size_t m_thresholdDistr;
    size_t m_bufferSize;
    mutable YinDifference m_difference;
    mutable std::vector<double> m_buffer;
};
