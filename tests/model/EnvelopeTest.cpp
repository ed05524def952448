/*
 * Tests Envelope, a list of (x, y) points read through hold, linear or cubic interpolation. The
 * tests cover the values it gives, point edits and their change messages, writing to and reading
 * from Keys::Point ValueTrees, simplified copies, and cursor-driven sweeps over a copy of the
 * points. Helpers fill curves in order, compute reference Hermite values, count coalesced change
 * messages and build point trees. The last test runs a reader thread against message-thread edits
 * to check that reads never wait on the lock and always see whole edits.
 */
#include <gtest/gtest.h>

#include "base/Envelope.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
using Curve = Envelope<double, double>;

// Points go through addPoint in the listed order, and addPoint places each one by its x.
void fill (Curve& curve, std::initializer_list<std::pair<double, double>> points)
{
    for (const auto& p : points)
        curve.addPoint (p.first, p.second);
}

// Cubic Hermite on t from 0 to 1, in power form: at t = 0 it gives y0 with slope m0, and at t = 1
// it gives y1 with slope m1. The tangents are per unit t, not per unit x.
double hermite (double y0, double y1, double m0, double m1, double t)
{
    const auto c2 = 3.0 * (y1 - y0 - m0) - (m1 - m0);
    const auto c3 = ((m1 - m0) - 2.0 * c2) / 3.0;
    return ((c3 * t + c2) * t + m0) * t + y0;
}

struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// Delivers the change messages posted so far.
void deliver (juce::ChangeBroadcaster& broadcaster)
{
    // Delivers synchronously, so a listener's count can be checked right after an edit.
    broadcaster.dispatchPendingMessages();
}

// Builds a Pitch tree with one Point child per pair, holding numeric time and value properties.
juce::ValueTree pointsTree (std::initializer_list<std::pair<double, double>> points)
{
    juce::ValueTree tree (Keys::Pitch);
    for (const auto& p : points)
        tree.appendChild (juce::ValueTree (Keys::Point, { { Keys::time, p.first }, { Keys::value, p.second } }), nullptr);
    return tree;
}
} // namespace

// An empty curve gives 20 at every x, NaN included; a one-point curve gives that point's value
// everywhere in every mode.
TEST (EnvelopeValue, EmptyAndSinglePoint)
{
    Curve empty (1);
    EXPECT_EQ (empty.getValueAt (0.0), 20.0);
    EXPECT_EQ (empty.getValueAt (-5.0), 20.0);
    EXPECT_EQ (empty.getValueAt (std::nan ("")), 20.0);
    EXPECT_EQ (empty.getLastX(), 0.0);

    for (int mode : { 0, 1, 2 })
    {
        Curve one (mode);
        one.addPoint (0.4, 0.7);
        for (double x : { -1.0, 0.0, 0.4, 0.5, 3.0 })
            EXPECT_EQ (one.getValueAt (x), 0.7) << "mode " << mode << " x " << x;
    }
}

// Every mode returns exact values at the points and holds the first and last values beyond the
// ends. Mode numbers other than 0 and 2 act as linear.
TEST (EnvelopeValue, InterpolationModes)
{
    struct Case
    {
        int mode;
        double x, expected;
    };

    // Points (0, 0), (1, 1), (2, 0.5), (4, 0.5).
    const Case cases[] = {
        // ends and exact points, every mode
        { 0, -1.0, 0.0 }, { 1, -1.0, 0.0 }, { 2, -1.0, 0.0 },
        { 0, 0.0, 0.0 }, { 1, 0.0, 0.0 }, { 2, 0.0, 0.0 },
        { 0, 1.0, 1.0 }, { 1, 1.0, 1.0 }, { 2, 1.0, 1.0 },
        { 0, 2.0, 0.5 }, { 1, 2.0, 0.5 }, { 2, 2.0, 0.5 },
        { 0, 4.0, 0.5 }, { 1, 4.0, 0.5 }, { 2, 4.0, 0.5 },
        { 0, 9.0, 0.5 }, { 1, 9.0, 0.5 }, { 2, 9.0, 0.5 },
        // hold keeps the previous point's value up to the next point
        { 0, 0.999999, 0.0 }, { 0, 1.5, 1.0 }, { 0, 3.0, 0.5 },
        // linear
        { 1, 0.5, 0.5 }, { 1, 1.5, 0.75 }, { 1, 3.0, 0.5 },
        // any other mode is linear
        { 7, 0.25, 0.25 }, { -1, 1.5, 0.75 },
        // cubic: (0,0)-(1,1): first tangent 0, the peak at 1 has tangent 0
        { 2, 0.5, hermite (0.0, 1.0, 0.0, 0.0, 0.5) },
        // (1,1)-(2,0.5): tangent 0 at the peak and 0 at the flat run after
        { 2, 1.25, hermite (1.0, 0.5, 0.0, 0.0, 0.25) },
    };

    for (const auto& c : cases)
    {
        Curve curve (c.mode);
        fill (curve, { { 0.0, 0.0 }, { 1.0, 1.0 }, { 2.0, 0.5 }, { 4.0, 0.5 } });
        EXPECT_NEAR (curve.getValueAt (c.x), c.expected, 1e-12) << "mode " << c.mode << " x " << c.x;
    }
}

// The cases below show the inner tangent is the mean of the two neighbouring slopes, clamped to at
// most 1. The end tangents are 0.
TEST (EnvelopeValue, CubicTangents)
{
    // Two points: both tangents 0, y0 + (y1 - y0)(3t² - 2t³).
    Curve two (2);
    fill (two, { { 0.0, 0.2 }, { 2.0, 1.0 } });
    for (double t : { 0.1, 0.5, 0.8 })
        EXPECT_NEAR (two.getValueAt (2.0 * t), 0.2 + 0.8 * (3 * t * t - 2 * t * t * t), 1e-12);

    // A steep monotone run: both inner tangents (slopes 3 and 5 around them) clamp to 1,
    // used unscaled by the segment's width.
    Curve steep (2);
    // The means 4 and 4.5 both exceed 1, so both tangents become 1.
    fill (steep, { { 0.0, 0.0 }, { 1.0, 3.0 }, { 2.0, 8.0 }, { 3.0, 12.0 } });
    EXPECT_NEAR (steep.getValueAt (1.5), hermite (3.0, 8.0, 1.0, 1.0, 0.5), 1e-12);

    // Gentle slopes stay unclamped: slopes 0.2 and 0.4 give a tangent of 0.3.
    Curve gentle (2);
    fill (gentle, { { 0.0, 0.0 }, { 1.0, 0.2 }, { 2.0, 0.6 } });
    EXPECT_NEAR (gentle.getValueAt (1.5), hermite (0.2, 0.6, 0.3, 0.0, 0.5), 1e-12);

    // A wide segment: the tangent is not multiplied by the width of 10.
    Curve wide (2);
    // The slopes 0.1 and 0.2 average to 0.15, and that is used as is, not multiplied by 10.
    fill (wide, { { 0.0, 0.0 }, { 10.0, 1.0 }, { 20.0, 3.0 } });
    EXPECT_NEAR (wide.getValueAt (15.0), hermite (1.0, 3.0, 0.15, 0.0, 0.5), 1e-12);
}

// NaN reads like +infinity, giving the last value, and −infinity gives the first.
TEST (EnvelopeValue, NaNAndInfinities)
{
    for (int mode : { 0, 1, 2 })
    {
        Curve curve (mode);
        fill (curve, { { 0.0, 0.1 }, { 0.5, 0.9 }, { 1.0, 0.3 } });
        EXPECT_EQ (curve.getValueAt (std::numeric_limits<double>::quiet_NaN()), 0.3);
        EXPECT_EQ (curve.getValueAt (std::numeric_limits<double>::infinity()), 0.3);
        EXPECT_EQ (curve.getValueAt (-std::numeric_limits<double>::infinity()), 0.1);
    }
}

// An integer-keyed curve defaults to linear, so 250 of the way to 1000 gives 100 + 0.25 × 100 =
// 125. Clearing it brings back the empty value of 20.
TEST (EnvelopeValue, IntegerKeys)
{
    Envelope<int, double> pitch;
    EXPECT_EQ (pitch.getInterpolation(), 1);
    pitch.addPoint (0, 100.0);
    pitch.addPoint (1000, 200.0);
    EXPECT_DOUBLE_EQ (pitch.getValueAt (250), 125.0);
    EXPECT_EQ (pitch.getLastX(), 1000);
    pitch.clear();
    EXPECT_EQ (pitch.getValueAt (250), 20.0);
}

// Each insert returns its index. An x equal to an existing one goes after it, so (0.5, 4.0) lands
// at 2, behind (0.5, 1.0).
TEST (EnvelopeEdit, AddPointOrder)
{
    Curve curve (1);
    EXPECT_EQ (curve.addPoint (0.5, 1.0), 0);
    EXPECT_EQ (curve.addPoint (1.0, 2.0), 1);
    EXPECT_EQ (curve.addPoint (0.0, 3.0), 0);
    EXPECT_EQ (curve.addPoint (0.5, 4.0), 2); // after the equal x
    ASSERT_EQ (curve.points.size(), 4u);
    EXPECT_EQ (curve.points[1].second, 1.0);
    EXPECT_EQ (curve.points[2].second, 4.0);
    EXPECT_EQ (curve.getLastX(), 1.0);
}

// movePoint keeps x strictly between the neighbours, one epsilon in from each, and never moves the
// end points' x.
TEST (EnvelopeEdit, MovePoint)
{
    Curve curve (1);
    fill (curve, { { 0.0, 0.0 }, { 0.5, 0.5 }, { 1.0, 1.0 } });

    curve.movePoint (0, 0.3, 0.2); // end points keep their x
    curve.movePoint (2, 0.1, 0.8);
    EXPECT_EQ (curve.points[0], std::make_pair (0.0, 0.2));
    EXPECT_EQ (curve.points[2], std::make_pair (1.0, 0.8));

    curve.movePoint (1, 5.0, 0.4); // stops just before its neighbour
    EXPECT_EQ (curve.points[1].first, 1.0 - std::numeric_limits<double>::epsilon());
    EXPECT_EQ (curve.points[1].second, 0.4);
    curve.movePoint (1, -5.0, 0.4);
    EXPECT_EQ (curve.points[1].first, std::numeric_limits<double>::epsilon());

    // Above 2 the epsilon vanishes: the neighbour's x itself.
    Curve far (1);
    // Near 10, doubles are spaced wider than epsilon, so 10 − epsilon rounds back to 10.
    fill (far, { { 0.0, 0.0 }, { 5.0, 0.0 }, { 10.0, 0.0 } });
    far.movePoint (1, 20.0, 0.0);
    EXPECT_EQ (far.points[1].first, 10.0);

    // Out of range: nothing changes.
    curve.movePoint (7, 0.5, 0.5);
    curve.movePoint (-1, 0.5, 0.5);
    EXPECT_EQ (curve.points.size(), 3u);
}

TEST (EnvelopeEdit, HoldModeSnapsToDiscreteValues)
{
    struct Case
    {
        double y, expected;
    };
    // In hold mode y snaps to the nearest of 0, 0.5 and 1. Ties go down (0.25 to 0, 0.75 to 0.5),
    // and out-of-range values go to the nearest end.
    const Case cases[] = { { 0.3, 0.5 }, { 0.25, 0.0 }, { 0.1, 0.0 }, { 0.8, 1.0 }, { 0.75, 0.5 }, { 7.0, 1.0 }, { -3.0, 0.0 } };

    for (const auto& c : cases)
    {
        // Hold mode, with the list of values it may snap to.
        Curve curve (0, { 0.0, 0.5, 1.0 });
        fill (curve, { { 0.0, 0.0 }, { 1.0, 0.0 } });
        curve.movePoint (1, 1.0, c.y);
        EXPECT_EQ (curve.points[1].second, c.expected) << "y " << c.y;
    }

    // In hold mode with no value list, the value does not move: it stays at 0 rather than becoming
    // 0.9.
    Curve noValues (0);
    fill (noValues, { { 0.0, 0.0 }, { 1.0, 0.0 } });
    noValues.movePoint (0, 0.0, 0.9);
    EXPECT_EQ (noValues.points[0].second, 0.0);

    Curve linear (1, { 0.0, 1.0 }); // only hold mode snaps
    fill (linear, { { 0.0, 0.0 }, { 1.0, 0.0 } });
    linear.movePoint (0, 0.0, 0.3);
    EXPECT_EQ (linear.points[0].second, 0.3);
}

TEST (EnvelopeEdit, RemovePointKeepsEndsAndAlwaysNotifies)
{
    Curve curve (1);
    fill (curve, { { 0.0, 0.0 }, { 0.5, 0.5 }, { 1.0, 1.0 } });
    ChangeCounter counter;
    curve.addChangeListener (&counter);

    // End points are never removed, yet each call still posts a change, and the two coalesce into
    // one delivery.
    curve.removePoint (0);
    curve.removePoint (2);
    deliver (curve);
    EXPECT_EQ (curve.points.size(), 3u);
    EXPECT_EQ (counter.count, 1); // pending messages coalesce; one was sent

    curve.removePoint (1);
    deliver (curve);
    EXPECT_EQ (curve.points.size(), 2u);
    EXPECT_EQ (counter.count, 2);

    // Even an out-of-range move posts a change.
    curve.movePoint (9, 0.0, 0.0);
    deliver (curve);
    EXPECT_EQ (counter.count, 3);

    curve.removeChangeListener (&counter);
}

// writeToTree reuses existing Point children in place, trims the surplus, and appends any that are
// missing. Every step goes through the undo manager.
TEST (EnvelopeTree, WriteReusesAppendsAndTrims)
{
    juce::UndoManager undo;
    Curve curve (1);
    fill (curve, { { 0.0, 0.1 }, { 0.5, 0.2 }, { 1.0, 0.3 } });

    auto tree = pointsTree ({ { 9, 9 }, { 9, 9 }, { 9, 9 }, { 9, 9 }, { 9, 9 } });
    const auto secondChild = tree.getChild (1);
    curve.writeToTree (tree, &undo);
    ASSERT_EQ (tree.getNumChildren(), 3);
    EXPECT_EQ (tree.getChild (1), secondChild); // updated in place
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ ((double) tree.getChild (i)[Keys::time], curve.points[(size_t) i].first);
        EXPECT_EQ ((double) tree.getChild (i)[Keys::value], curve.points[(size_t) i].second);
    }

    // A single undo brings back all five original children with their old values.
    undo.undo();
    EXPECT_EQ (tree.getNumChildren(), 5);
    EXPECT_EQ ((double) tree.getChild (0)[Keys::time], 9.0);

    juce::ValueTree empty (Keys::Amplitude);
    curve.writeToTree (empty, nullptr);
    ASSERT_EQ (empty.getNumChildren(), 3);
    EXPECT_TRUE (empty.getChild (2).hasType (Keys::Point));
    // The flag is cleared once the write returns.
    EXPECT_FALSE (curve.isWritingToTree);
}

TEST (EnvelopeTree, WritingFlagIsSetWhileWriting)
{
    // Records each tree callback made during the write: whether the writing flag was set, and
    // whether the curve's lock was held. The lock is probed from another thread, since the lock is
    // re-entrant on its own thread.
    struct Watcher : juce::ValueTree::Listener
    {
        Curve* curve = nullptr;
        int seen = 0, seenWhileWriting = 0, seenWithLockHeld = 0;
        void record()
        {
            ++seen;
            seenWhileWriting += curve->isWritingToTree ? 1 : 0;

            // Listeners run without the curve's lock.
            std::thread ([this]
            {
                if (curve->lock.tryEnter())
                    curve->lock.exit();
                else
                    ++seenWithLockHeld;
            }).join();
        }
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { record(); }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { record(); }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { record(); }
    };

    Curve curve (1);
    fill (curve, { { 0.0, 0.1 }, { 1.0, 0.3 } });
    auto tree = pointsTree ({ { 5, 5 }, { 6, 6 }, { 7, 7 } });
    Watcher watcher;
    watcher.curve = &curve;
    tree.addListener (&watcher);
    curve.writeToTree (tree, nullptr);
    EXPECT_GT (watcher.seen, 0);
    EXPECT_EQ (watcher.seenWhileWriting, watcher.seen);
    EXPECT_EQ (watcher.seenWithLockHeld, 0);
    tree.removeListener (&watcher);
}

// readFromTree takes the points in tree order without sorting. A missing value reads as 0, text
// reads as numbers, and the whole read posts a single change.
TEST (EnvelopeTree, ReadKeepsOrderAndDefaults)
{
    Curve curve (1);
    fill (curve, { { 0.0, 1.0 }, { 0.2, 1.0 }, { 0.4, 1.0 }, { 0.6, 1.0 } });
    ChangeCounter counter;
    curve.addChangeListener (&counter);

    auto tree = pointsTree ({ { 1.0, 0.5 }, { 0.5, 0.25 } });
    tree.appendChild (juce::ValueTree (Keys::Point, { { Keys::time, 0.0 } }), nullptr);         // no value
    tree.appendChild (juce::ValueTree (Keys::Point, { { Keys::time, "nan" }, { Keys::value, "0.75" } }), nullptr); // text, as from a file
    curve.readFromTree (tree);
    deliver (curve);

    ASSERT_EQ (curve.points.size(), 4u);
    EXPECT_EQ (curve.points[0], std::make_pair (1.0, 0.5));
    EXPECT_EQ (curve.points[1], std::make_pair (0.5, 0.25));
    EXPECT_EQ (curve.points[2], std::make_pair (0.0, 0.0));
    EXPECT_EQ (curve.points[3], std::make_pair (0.0, 0.75));
    EXPECT_EQ (counter.count, 1);

    // Out of order points still give a defined value.
    EXPECT_TRUE (std::isfinite (curve.getValueAt (0.7)));

    // An invalid tree clears every point.
    curve.readFromTree (juce::ValueTree());
    EXPECT_TRUE (curve.points.empty());
    curve.removeChangeListener (&counter);
}

// Text from a file reads as the framework reads it (non-finite as 0), and
// a file's non-finite numbers are mended in the tree when asked to.
TEST (EnvelopeTree, TextReadsAsTheFrameworkReadsIt)
{
    // The texts cover signs, leading and trailing dots, exponents, overflow and underflow,
    // subnormals, whitespace, hex, junk and the spellings of NaN and infinity.
    const char* const texts[] = {
        "0", "-0", "0.0", "-0.0", "-.0", "-0e5", "000.000", "1", "-1", "0.5", ".5", "5.", "-.25", "3.14159265358979", "0.30000000000000004",
        "12345678901234567", "123456789012345678", "0.000012345678901234567", "1e5", "1.5E-7", "-2e+10", "1e99",
        "1e-99", "1e100", "1e-310", "1e999", "-1e999", "+1", " 1", "1 ", "1.5abc", "0x10", "abc", "", "-", ".",
        "e5", "1e", "1e+", "nan", "NaN", "inf", "-inf", "Infinity", "1..2", "1.2.3", "--1",
    };
    // The expected x is juce::var's own conversion of the text, with non-finite results replaced
    // by 0.
    const auto expected = [] (const char* text)
    {
        const auto d = (double) juce::var (juce::String (text));
        return std::isfinite (d) ? d : 0.0;
    };
    // The sign is compared too, so "-0" must read back as negative zero.
    const auto same = [] (double a, double b) { return a == b && std::signbit (a) == std::signbit (b); };

    for (bool mend : { false, true })
    {
        juce::ValueTree tree ("Points");
        for (auto* text : texts)
            tree.appendChild (juce::ValueTree (Keys::Point, { { Keys::time, juce::String (text) }, { Keys::value, 0.5 } }), nullptr);

        Curve curve (1);
        if (mend)
            curve.readFromTreeMendingNumbers (tree, nullptr);
        else
            curve.readFromTree (tree);
        ASSERT_EQ (curve.points.size(), std::size (texts));
        for (size_t i = 0; i < std::size (texts); ++i)
        {
            EXPECT_TRUE (same (curve.points[i].first, expected (texts[i]))) << "\"" << texts[i] << "\": " << curve.points[i].first;
            const auto stored = (double) tree.getChild ((int) i)[Keys::time];
            // When mending, every stored time becomes finite. Without it, the tree keeps whatever
            // the text converted to.
            EXPECT_EQ (std::isfinite (stored), mend || std::isfinite ((double) juce::var (juce::String (texts[i])))) << texts[i];
        }
    }
}

TEST (EnvelopeSimplify, KeepsOnlyWhatTheToleranceNeeds)
{
    // Points on one straight line collapse to the two ends at a tolerance of 0.1.
    Curve line (1);
    for (int i = 0; i <= 20; ++i)
        line.addPoint (i * 0.05, 0.3 + i * 0.02);
    auto lineCopy = line.createSimplifiedCopy (0.1);
    ASSERT_EQ (lineCopy->points.size(), 2u);
    EXPECT_EQ (lineCopy->points.front(), line.points.front());
    EXPECT_EQ (lineCopy->points.back(), line.points.back());

    Curve constant (2);
    for (int i = 0; i <= 10; ++i)
        constant.addPoint (i, 0.5);
    auto constantCopy = constant.createSimplifiedCopy (0.1);
    EXPECT_EQ (constantCopy->points.size(), 2u);
    // A copy keeps the source's interpolation mode.
    EXPECT_EQ (constantCopy->getInterpolation(), 2);

    // A peak: the worst point is added first, then the rest stays within 10 %.
    Curve peak (1);
    // (2, 1) lies 1 away from the line joining the ends, so it is added first. The others then
    // miss the two new lines by 0.05 and 0.
    fill (peak, { { 0.0, 0.0 }, { 1.0, 0.45 }, { 2.0, 1.0 }, { 3.0, 0.5 }, { 4.0, 0.0 } });
    auto peakCopy = peak.createSimplifiedCopy (0.1);
    ASSERT_EQ (peakCopy->points.size(), 3u);
    EXPECT_EQ (peakCopy->points[1], std::make_pair (2.0, 1.0));
    for (const auto& p : peak.points)
        EXPECT_LE (std::abs (peakCopy->getValueAt (p.first) - p.second), 0.1);

    // An empty curve gives an empty copy.
    EXPECT_TRUE (Curve (1).createSimplifiedCopy (0.1)->points.empty());
}

TEST (EnvelopeSimplify, EqualXEnds)
{
    // Runs of equal x, as a sound's analysis produces at segment joints.
    Curve source (1);
    fill (source, { { 0.0, 0.0 }, { 1.0, 0.2 }, { 1.0, 0.9 }, { 2.0, 0.1 }, { 2.0, 0.1 }, { 2.0, 0.6 }, { 3.0, 0.0 }, { 3.0, 1.0 } });
    auto copy = source.createSimplifiedCopy (0.0);

    // The copy keeps at most one point per distinct x (four here), with x strictly increasing.
    ASSERT_LE (copy->points.size(), 4u);
    for (size_t i = 1; i < copy->points.size(); ++i)
        EXPECT_LT (copy->points[i - 1].first, copy->points[i].first);
    // Each x counts as the last of its run.
    EXPECT_EQ (copy->getValueAt (1.0), 0.9);
    EXPECT_EQ (copy->getValueAt (2.0), 0.6);
    EXPECT_EQ (copy->getValueAt (3.0), 1.0);

    // All at one x, and non-finite points.
    Curve allEqual (1);
    fill (allEqual, { { 0.5, 0.1 }, { 0.5, 0.2 }, { 0.5, 0.3 } });
    // A NaN x and an infinite y make two more points, yet only one point survives, so both
    // non-finite points are dropped.
    allEqual.addPoint (std::nan (""), 0.5);
    allEqual.addPoint (0.7, std::numeric_limits<double>::infinity());
    EXPECT_EQ (allEqual.createSimplifiedCopy (0.1)->points.size(), 1u);
}

// Curve::valueOf reads a plain copy of the points, with a cursor that carries its search position
// from call to call. The sweep rises, then jumps back to 0.3 and 0.01, and must match getValueAt
// exactly at every x.
TEST (EnvelopeValue, ASweepThroughACopyGivesTheCurvesOwnValues)
{
    // A rising sweep with a cursor, and jumps back, agree with getValueAt in every mode.
    for (int mode : { Curve::hold, Curve::linear, Curve::cubic })
    {
        Curve curve (mode, { 0.0, 0.5, 1.0 });
        fill (curve, { { 0.0, 0.2 }, { 0.1, 0.9 }, { 0.35, 0.4 }, { 0.5, 0.5 }, { 0.8, 0.0 }, { 1.0, 1.0 } });
        const auto copy = curve.points;
        // The cursor starts at the first point and is updated by every call.
        size_t cursor = 0;
        for (double x : { -1.0, 0.0, 0.05, 0.1, 0.2, 0.34, 0.36, 0.6, 0.79, 0.8, 0.95, 1.0, 2.0, 0.3, 0.01, 0.9 })
            EXPECT_EQ (Curve::valueOf (copy, mode, x, &cursor), curve.getValueAt (x)) << mode << " at " << x;
    }
}

// The audio thread reads a curve while the message thread edits it: a read
// never waits on the curve's lock, and sees the points of one whole edit.
TEST (EnvelopeThreads, ReadersNeverWaitAndSeeOnlyWholeEdits)
{
    // The lock is held on this thread while the reader makes its reads. Each one must give 0 + 1 +
    // 2 = 3, value plus last x plus point count.
    Curve curve (1);
    fill (curve, { { 0.0, 0.0 }, { 1.0, 0.0 } });

    std::atomic<bool> done { false };
    std::thread lockedOut;
    {
        // With the lock held elsewhere a reader still finishes.
        const juce::ScopedLock held (curve.lock);
        lockedOut = std::thread ([&]
        {
            for (int i = 0; i < 1000; ++i)
                EXPECT_EQ (curve.getValueAt (0.5) + curve.getLastX() + curve.getNumPoints(), 3.0);
            done = true;
        });
        // Polls for up to about ten seconds before concluding the reader is stuck.
        for (int i = 0; i < 10000 && ! done.load(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        EXPECT_TRUE (done.load()) << "a reader waited on the curve's lock";
    }
    // Joined only after the lock is released, so even a blocked reader would finish and the thread
    // can be joined.
    lockedOut.join();

    // Every edit leaves a flat curve at its generation: a reader sees a whole
    // one, never falling back, never a value between generations.
    constexpr int generations = 3000;
    std::atomic<bool> finished { false };
    std::atomic<int> torn { 0 }, reads { 0 };
    // A torn read is a non-integer value, a value below the previous one, or fewer than two
    // points. Each edit sets every point to the whole number of its generation, and generations
    // only rise.
    std::thread reader ([&]
    {
        double last = 0.0;
        while (! finished.load())
        {
            const auto value = curve.getValueAt (0.37);
            if (value != std::floor (value) || value < last || curve.getNumPoints() < 2)
                ++torn;
            last = value;
            ++reads;
        }
    });

    juce::ValueTree tree (Keys::Pitch);
    for (int g = 1; g <= generations; ++g)
    {
        // The point count cycles from 2 to 8, so successive edits also change the size.
        const int count = 2 + g % 7;
        const auto y = (double) g;
        // The edits rotate through three paths: setPoints, replacePointsWith from a curve filled
        // from right to left, and readFromTree.
        switch (g % 3)
        {
            case 0:
            {
                std::vector<Curve::Point> points;
                for (int i = 0; i < count; ++i)
                    points.push_back ({ (double) i / (count - 1), y });
                curve.setPoints (std::move (points));
                break;
            }
            case 1:
            {
                Curve other (1);
                for (int i = count; --i >= 0;)
                    other.addPoint ((double) i / (count - 1), y);
                curve.replacePointsWith (other);
                break;
            }
            default:
            {
                tree.removeAllChildren (nullptr);
                for (int i = 0; i < count; ++i)
                    tree.appendChild (juce::ValueTree (Keys::Point, { { Keys::time, (double) i / (count - 1) }, { Keys::value, y } }), nullptr);
                curve.readFromTree (tree);
                break;
            }
        }
    }

    // Waits until the reader has made at least 100 reads before stopping it, so the check is not
    // empty.
    while (reads.load() < 100)
        std::this_thread::yield();
    finished = true;
    reader.join();
    EXPECT_EQ (torn.load(), 0);
    // After the final edit, every point holds the last generation's value.
    EXPECT_EQ (curve.getValueAt (0.37), (double) generations);
}
