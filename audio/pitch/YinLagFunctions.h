#pragma once

#include <cstddef>
#include <vector>

// Functions over a Yin lag buffer of W values (W = half the frame size).

// Difference function d(tau), tau = 0 .. W-1, of 2W input samples. The energy of the
// shifted window adds the sample x[tau + W] at each step (one past the window's end).
// Does nothing when W is 0.
void yinDifference(const double* input, double* buffer, size_t W);

// Cumulative-mean normalisation in place: d'(0) = 1, d'(tau) = d(tau) * tau / sum(d(1..tau)),
// or 1 where that sum is 0.
void yinNormalise(double* buffer, size_t W);

// First lag >= 2 whose d' falls below the threshold, moved forward to the bottom of its dip.
// When none does, minus the first lag with the smallest d'. 0 when W < 3.
int yinFirstDip(const double* buffer, size_t W, double threshold);

// Lag refined by a parabola through the neighbouring values. A lag outside 0 .. W-1 is
// returned unchanged, and so is one whose three values lie on a line.
double yinInterpolateLag(const double* buffer, int lag, size_t W);

// Probability of each lag under a distribution of 100 thresholds 0.01 .. 1.00.
// distribution: 0 uniform, 1..4 Beta(2, b) with means 0.10, 0.15, 0.20, 0.25,
// 5..7 a single threshold 0.10, 0.15, 0.20; any other value is uniform.
std::vector<double> yinLagProbabilities(const double* buffer, int distribution, size_t W);

// The 100 threshold weights of a distribution (see yinLagProbabilities).
const std::vector<double>& yinThresholdDistribution(int distribution);
