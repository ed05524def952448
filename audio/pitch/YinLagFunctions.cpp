/*
 * Free functions on the lag axis of Yin: the difference and its cumulative-mean normalisation, the
 * single-threshold first-dip search with its fallback, and parabolic refinement of a lag. The
 * probabilistic variant sweeps 100 thresholds from 1.00 down to 0.01 and weights each by one of
 * eight fixed distributions held in a static table built on first use.
 */
#include "YinLagFunctions.h"

#include "YinDifference.h"

#include <array>
#include <cmath>

void yinDifference(const double* input, double* buffer, size_t W)
{
    if (W == 0)
        return;
    // The temporary YinDifference allocates its transform and buffers on every call, whereas Yin
    // keeps one across frames.
    YinDifference(W).process(input, buffer);
}

void yinNormalise(double* buffer, size_t W)
{
    if (W == 0)
        return;
    buffer[0] = 1.0;
    double runningSum = 0.0;
    // Each value becomes d(tau) * tau / sum of d(1..tau): d(1) = 2 and d(2) = 4 give 1 and 8 / 6,
    // about 1.33. A zero running sum, as for silence, gives 1 rather than a division by zero.
    for (size_t tau = 1; tau < W; ++tau)
    {
        runningSum += buffer[tau];
        buffer[tau] = runningSum == 0.0 ? 1.0 : buffer[tau] * static_cast<double>(tau) / runningSum;
    }
}

int yinFirstDip(const double* buffer, size_t W, double threshold)
{
    if (W < 3)
        return 0;
    // Lags 0 and 1 are skipped. Once a value drops under the threshold, the search walks on while
    // values keep falling, so the returned lag is the bottom of that dip.
    for (size_t tau = 2; tau < W; ++tau)
    {
        if (buffer[tau] < threshold)
        {
            while (tau + 1 < W && buffer[tau] > buffer[tau + 1])
                ++tau;
            return static_cast<int>(tau);
        }
    }
    size_t minTau = 0;
    double minValue = 0.0;
    // The fallback takes the deepest value from lag 2 up, the first one on ties. NaN is never
    // taken as the first pick and never wins a comparison afterwards, so if every value is NaN,
    // minTau stays 0 and 0 is returned.
    for (size_t tau = 2; tau < W; ++tau)
    {
        if (minTau == 0 ? !std::isnan(buffer[tau]) : buffer[tau] < minValue)
        {
            minTau = tau;
            minValue = buffer[tau];
        }
    }
    return -static_cast<int>(minTau);
}

double yinInterpolateLag(const double* buffer, int lag, size_t W)
{
    // Lags outside the buffer are returned unchanged. At either edge only one neighbour can be
    // compared, so the lag moves a whole step toward the smaller value or stays.
    if (lag < 0 || static_cast<size_t>(lag) >= W)
        return lag;
    const auto tau = static_cast<size_t>(lag);
    if (tau == 0)
        return W > 1 && buffer[1] < buffer[0] ? 1.0 : 0.0;
    if (tau == W - 1)
        return buffer[tau - 1] < buffer[tau] ? lag - 1.0 : lag;

    const auto s0 = static_cast<float>(buffer[tau - 1]);
    const auto s1 = static_cast<float>(buffer[tau]);
    const auto s2 = static_cast<float>(buffer[tau + 1]);
    // This is the vertex of the parabola through the three points, computed in float: s0 = 0.5, s1
    // = 0.2, s2 = 0.3 give denominator -0.8 and offset -0.2 / -0.8 = 0.25.
    const float denominator = 2.0f * (2.0f * s1 - s2 - s0);
    if (denominator == 0.0f)
        return lag;
    return lag + (s2 - s0) / denominator;
}

namespace
{
constexpr int thresholdCount = 100;

std::vector<double> betaTable(double beta)
{
    std::vector<double> table(thresholdCount);
    double sum = 0.0;
    for (int i = 0; i < thresholdCount; ++i)
    {
        // Beta(2, beta) density up to its constant factor, which the normalisation removes.
        const double x = 0.01 * (i + 1);
        table[i] = x * std::pow(1.0 - x, beta - 1.0);
        sum += table[i];
    }
    for (auto& value : table)
        value = std::round(value / sum * 1.0e6) / 1.0e6;
    return table;
}

std::vector<double> singleValueTable(int index)
{
    std::vector<double> table(thresholdCount, 0.0);
    table[index] = 1.0;
    return table;
}

const std::array<std::vector<double>, 8>& distributions()
{
    // Table 0 is uniform at 0.01 per threshold and tables 1 to 4 are beta shapes. Tables 5 to 7
    // put all weight on threshold index 9, 14 or 19, which is 0.10, 0.15 or 0.20 by the 0.01 n +
    // 0.01 mapping.
    static const std::array<std::vector<double>, 8> tables{
        std::vector<double>(thresholdCount, 0.01),
        betaTable(18.0),
        betaTable(34.0 / 3.0),
        betaTable(8.0),
        betaTable(6.0),
        singleValueTable(9),
        singleValueTable(14),
        singleValueTable(19),
    };
    return tables;
}
} // namespace

const std::vector<double>& yinThresholdDistribution(int distribution)
{
    const auto& tables = distributions();
    // Indices outside 0 .. 7 fall back to the uniform table 0.
    if (distribution < 0 || distribution > 7)
        return tables[0];
    return tables[static_cast<size_t>(distribution)];
}

std::vector<double> yinLagProbabilities(const double* buffer, int distribution, size_t W)
{
    const auto& weights = yinThresholdDistribution(distribution);
    std::vector<double> probabilities(W, 0.0);

    int n = thresholdCount - 1;
    size_t tau = 2;
    size_t minTau = 0;
    // 42 exceeds every threshold, so the first dip found past lag 2 always becomes the minimum.
    double minValue = 42.0;
    // Thresholds fall from n = 99 (1.00) while lags rise. Each pass either advances the lag or
    // consumes a threshold, so the loop runs at most W + 100 times. Every threshold gives its
    // weight to the first dip below it, and lower thresholds can only land on the same or later
    // dips.
    while (tau < W && n >= 0)
    {
        const auto threshold = static_cast<float>(0.01 * n + 0.01);
        if (buffer[tau] < threshold)
        {
            while (tau + 1 < W && buffer[tau] > buffer[tau + 1])
                ++tau;
            if (tau > 2 && buffer[tau] < minValue)
            {
                minTau = tau;
                minValue = buffer[tau];
            }
            probabilities[tau] += weights[static_cast<size_t>(n)];
            --n;
        }
        else
        {
            ++tau;
        }
    }

    // The weight of thresholds that no dip fell under is scaled by 0.01 and added to the deepest
    // dip. With the uniform table, if only thresholds 1.00 .. 0.31 found dips, the sum is 0.70 and
    // 0.003 is added.
    if (minTau != 0)
    {
        double sum = 0.0;
        for (double p : probabilities)
            sum += p;
        probabilities[minTau] += 0.01 * (1.0 - sum);
    }
    return probabilities;
}
