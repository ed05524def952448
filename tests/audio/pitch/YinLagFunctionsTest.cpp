// The Yin lag-buffer functions.

#include "TestSignals.h"

#include "audio/pitch/YinLagFunctions.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace
{
double sum(const std::vector<double>& values)
{
    return std::accumulate(values.begin(), values.end(), 0.0);
}

TEST(YinDifference, AddsTheSampleOnePastTheWindow)
{
    // The shifted energy adds x[tau + W] and drops x[tau − 1], so for tau = 1 it covers values 2,
    // 3, 4 and 6: 30 + 65 − 2·40 = 15, where the plain squared difference would give 4.
    const std::vector<double> input{1, 2, 3, 4, 5, 6, 7, 8};
    // Prefilled with −1 so an entry left unwritten would show.
    std::vector<double> d(4, -1.0);
    yinDifference(input.data(), d.data(), 4);
    const std::vector<double> expected{0, 15, 40, 75};
    for (size_t tau = 0; tau < 4; ++tau)
        EXPECT_NEAR(d[tau], expected[tau], 1e-9) << tau;
}

TEST(YinDifference, CrossTermsMatchTheDirectSum)
{
    const size_t W = 256;
    const std::vector<float> noise = testsignals::gaussianNoise(2 * W, 1.0, 7);
    const std::vector<double> x(noise.begin(), noise.end());
    std::vector<double> d(W);
    yinDifference(x.data(), d.data(), W);

    // Rebuilds each expected lag from the window energy p0, the running shifted energy and the
    // cross product, over 2W samples since the last lag reads x[2W − 1].
    double shifted = 0.0;
    for (size_t j = 0; j < W; ++j)
        shifted += x[j] * x[j];
    const double p0 = shifted;
    for (size_t tau = 0; tau < W; ++tau)
    {
        if (tau > 0)
            shifted += x[tau + W] * x[tau + W] - x[tau - 1] * x[tau - 1];
        double cross = 0.0;
        for (size_t j = 0; j < W; ++j)
            cross += x[j] * x[j + tau];
        ASSERT_NEAR(d[tau], p0 + shifted - 2.0 * cross, 1e-9) << tau;
    }
}

TEST(YinNormalise, DividesByTheCumulativeMean)
{
    std::vector<double> d{0, 15, 40, 75};
    yinNormalise(d.data(), d.size());
    // Each lag tau ≥ 1 is scaled by tau over the running sum of d[1..tau]: lag 2 gives 40·2/55,
    // lag 3 gives 75·3/130; lag 0 becomes 1.
    EXPECT_DOUBLE_EQ(d[0], 1.0);
    EXPECT_DOUBLE_EQ(d[1], 1.0);
    EXPECT_DOUBLE_EQ(d[2], 80.0 / 55.0);
    EXPECT_DOUBLE_EQ(d[3], 225.0 / 130.0);

    // All zeros, so the running sums stay zero, yet every lag still comes out as 1.
    std::vector<double> zeros(6, 0.0);
    yinNormalise(zeros.data(), zeros.size());
    for (double value : zeros)
        EXPECT_EQ(value, 1.0);
}

TEST(YinFirstDip, FindsTheBottomOfTheFirstDipBelowTheThreshold)
{
    struct Case
    {
        std::vector<double> buffer;
        double threshold;
        int expected;
    };
    // The search starts at lag 2, so the 0.01 at lag 1 never counts. After a value falls below the
    // threshold the search goes on while values strictly fall: the first case stops at 0.05 and
    // ignores the deeper 0.01 at lag 7. The fourth stops at lag 4 because the equal 0.2 at lag 5
    // is no descent.
    const std::vector<Case> cases{
        {{1, 1, 0.9, 0.5, 0.08, 0.05, 0.2, 0.01, 0.3}, 0.1, 5},  // descends past the crossing
        {{1, 1, 0.09, 0.5, 0.01, 0.3}, 0.1, 2},                  // lag 2 counts
        {{1, 0.01, 0.5, 0.3, 0.2, 0.2, 0.4}, 0.1, -4},           // none below: first smallest, negated
        {{1, 0.01, 0.5, 0.3, 0.2, 0.2, 0.4}, 0.25, 4},
        {{1, 0.0}, 0.5, 0},                                       // W < 3
    };
    for (const auto& c : cases)
        EXPECT_EQ(yinFirstDip(c.buffer.data(), c.buffer.size(), c.threshold), c.expected) << c.threshold;
}

TEST(YinInterpolateLag, FitsAParabolaAndHandlesTheEdges)
{
    std::vector<double> parabola(10);
    for (size_t i = 0; i < parabola.size(); ++i)
        parabola[i] = 0.1 + (i - 5.3) * (i - 5.3);
    // An exact parabola with its minimum at 5.3, so a three-point fit from either neighbour
    // recovers it.
    EXPECT_NEAR(yinInterpolateLag(parabola.data(), 5, 10), 5.3, 1e-5);
    EXPECT_NEAR(yinInterpolateLag(parabola.data(), 6, 10), 5.3, 1e-5);

    // At lag 0 only the right neighbour is compared, and at the last lag only the left; the
    // smaller wins. A lag equal to the size comes back unchanged.
    const std::vector<double> edges{0.5, 0.4, 0.9, 0.3, 0.3};
    EXPECT_EQ(yinInterpolateLag(edges.data(), 0, 5), 1.0);
    EXPECT_EQ(yinInterpolateLag(edges.data(), 4, 5), 4.0);  // tie keeps the last lag
    EXPECT_EQ(yinInterpolateLag(edges.data(), 5, 5), 5.0);
    const std::vector<double> tie{0.5, 0.5, 0.9, 0.2, 0.3};
    EXPECT_EQ(yinInterpolateLag(tie.data(), 0, 5), 0.0);
    EXPECT_EQ(yinInterpolateLag(tie.data(), 4, 5), 3.0);

    const std::vector<double> flat{1, 0.5, 0.5, 0.5, 1};
    // Equal neighbours give zero curvature, so the lag is returned with no offset.
    EXPECT_EQ(yinInterpolateLag(flat.data(), 2, 5), 2.0);
}

TEST(YinThresholdDistribution, TablesHaveTheirFirstEntriesAndSums)
{
    struct Case
    {
        int distribution;
        double first;
        double second;
        double total;
    };
    // Distribution 0 and any index outside 0..7 give the uniform table of 0.01s; tables 1 to 4 sum
    // to within a few millionths of 1.
    const std::vector<Case> cases{
        {0, 0.01, 0.01, 1.0},
        {1, 0.028911, 0.048656, 0.999999},
        {2, 0.012614, 0.022715, 0.999997},
        {3, 0.006715, 0.012509, 0.999998},
        {4, 0.003996, 0.007596, 1.000002},
        {5, 0.0, 0.0, 1.0},
        {8, 0.01, 0.01, 1.0},
        {-1, 0.01, 0.01, 1.0},
    };
    for (const auto& c : cases)
    {
        const auto& table = yinThresholdDistribution(c.distribution);
        ASSERT_EQ(table.size(), 100u);
        EXPECT_DOUBLE_EQ(table[0], c.first) << c.distribution;
        EXPECT_DOUBLE_EQ(table[1], c.second) << c.distribution;
        EXPECT_NEAR(sum(table), c.total, 1e-12) << c.distribution;
    }
    // Tables 5 to 7 put all their mass on one entry, at index 9, 14 and 19.
    for (auto [distribution, index] : {std::pair{5, 9}, {6, 14}, {7, 19}})
        EXPECT_EQ(yinThresholdDistribution(distribution)[index], 1.0);
}

TEST(YinLagProbabilities, SilenceGivesNoProbability)
{
    // A flat 1.0 is never below any threshold, the largest being 1.00, so no lag gets mass.
    const std::vector<double> flat(64, 1.0);
    for (int distribution = 0; distribution <= 7; ++distribution)
        EXPECT_EQ(sum(yinLagProbabilities(flat.data(), distribution, flat.size())), 0.0);
}

TEST(YinLagProbabilities, OneDeepDipTakesTheWholeDistribution)
{
    // The slope crosses 1.00 at lag 3 and falls to a dip below 0.01 at lag 6.
    const std::vector<double> d{1, 1.2, 1.1, 0.9, 0.5, 0.1, 0.005, 0.2, 0.8, 1.0};
    for (int distribution = 0; distribution <= 7; ++distribution)
    {
        const auto p = yinLagProbabilities(d.data(), distribution, d.size());
        const double total = sum(yinThresholdDistribution(distribution));
        // Every threshold first crosses on the slope and descends to lag 6, which is also the
        // deepest dip. So lag 6 gets the table's whole sum plus 0.01 times the remainder, exactly
        // 1 for a table summing to 1.
        EXPECT_NEAR(p[6], total + 0.01 * (1.0 - total), 1e-15) << distribution;
        EXPECT_NEAR(sum(p), p[6], 1e-15) << distribution;
    }
}

TEST(YinLagProbabilities, EachThresholdGoesToTheFirstDipBelowIt)
{
    // A shallow dip of 0.155 at lag 3, then a deep one of 0.055 at lag 6.
    const std::vector<double> d{1, 1, 1, 0.155, 0.6, 0.3, 0.055, 0.4, 1, 1};

    const auto single = yinLagProbabilities(d.data(), 5, d.size());  // single value 0.10
    // Threshold 0.10 lies between 0.055 and 0.155, so the shallow dip is passed over.
    EXPECT_EQ(single[3], 0.0);
    EXPECT_EQ(single[6], 1.0);

    const auto uniform = yinLagProbabilities(d.data(), 0, d.size());
    // Thresholds 0.16 .. 1.00 (85 of them) take lag 3, 0.06 .. 0.15 take lag 6; the rest
    // of the mass, scaled by 0.01, goes to the deepest dip.
    EXPECT_NEAR(uniform[3], 0.85, 1e-12);
    EXPECT_NEAR(uniform[6], 0.10 + 0.01 * 0.05, 1e-12);
    // 0.85 + 0.10 + 0.0005; the total falls short of 1 because the unassigned 0.05 is scaled by
    // 0.01.
    EXPECT_NEAR(sum(uniform), 0.9505, 1e-12);
}
} // namespace
