#pragma once

#include <utility>
#include <vector>

// Result of one Yin analysis of a frame.
struct YinResult
{
    double f0 = 0.0;          // hertz; negative for an unvoiced estimate of the plain analysis
    double periodicity = 0.0;
    double rms = 0.0;
    std::vector<double> salience;                       // one value per lag
    std::vector<std::pair<double, double>> candidates;  // (frequency in hertz, probability), increasing lag
};
