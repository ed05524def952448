#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "base/Keys.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <atomic>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

// A breakpoint curve: points (x, y) kept in ascending x, answering the value at
// any x with hold (0), linear (1, and any other value) or cubic (2)
// interpolation.
//
// Threads: one thread at a time edits a curve (the message thread, or the
// analysis job before its sound is published), through the methods below and
// under `lock`, which other threads that read `points` may take; the audio
// thread never takes it. getValueAt, getLastX and getNumPoints read without
// waiting: the curve keeps a second copy of its points, and an edit turns
// readers to the copy, changes `points` once no reader is left on them, turns
// readers back, and then makes the same change to the copy. An edit waits for
// a reader to finish its scan; a reader never waits, and nothing is allocated
// or freed on its side.
//
// Only Y = double is used: Envelope<double,double> for gesture and parameter
// curves, Envelope<int,double> for an analysed sound's pitch by sample index.
template <typename X, typename Y>
class Envelope : public juce::ChangeBroadcaster
{
public:
    using Point = std::pair<X, Y>;

    // How values run between points: held, straight or on a cubic.
    enum Interpolation { hold = 0, linear = 1, cubic = 2 };

    static constexpr Y emptyValue = 20.0;

    explicit Envelope (int interpolationToUse = linear, juce::Array<double> discreteValuesToUse = {})
        : interpolation (interpolationToUse), discreteValues (std::move (discreteValuesToUse))
    {
    }

    virtual ~Envelope()
    {
        masterReference.clear();
    }

    // Inserts after every point whose x is not greater; returns the new index.
    int addPoint (X x, Y y)
    {
        int index = 0;
        edit ([x, y, &index] (std::vector<Point>& v) { index = insertSorted (v, x, y); });
        return index;
    }

    // Replaces every point (in their order, nothing is sorted); no change message.
    void setPoints (std::vector<Point> newPoints)
    {
        // As edit does, with one copy: the mirror takes the given vector.
        const juce::ScopedLock sl (lock);
        readMirror = true;
        waitForReaders();
        points = newPoints;
        readMirror = false;
        waitForReaders();
        mirror.swap (newPoints);
    }

    // The curve's value at x: 20.0 without points, the end values outside the
    // points' span, and the last point's y for a NaN x. Called on the audio
    // thread: allocates nothing and waits on nothing.
    Y getValueAt (X x) const
    {
        const Reading reading (*this);
        return valueOf (reading.points, interpolation, x);
    }

    void clear()
    {
        edit ([] (std::vector<Point>& v) { v.clear(); });
        sendChangeMessage();
    }

    X getLastX() const
    {
        const Reading reading (*this);
        return reading.points.empty() ? X {} : reading.points.back().first;
    }

    int getNumPoints() const
    {
        const Reading reading (*this);
        return (int) reading.points.size();
    }

    int getInterpolation() const { return interpolation; }

    // Moves one point: an inner point's x stays between its neighbours, the end
    // points keep theirs; in hold mode y snaps to the discrete values (to 0
    // when there are none). Always sends a change message.
    void movePoint (int index, X x, Y y)
    {
        const Y snapped = interpolation == hold ? snapToDiscreteValue (y) : y;
        edit ([index, x, snapped] (std::vector<Point>& v)
        {
            const auto count = (int) v.size();
            if (index < 0 || index >= count)
                return;

            auto& p = v[(size_t) index];
            if (index > 0 && index < count - 1)
            {
                constexpr auto eps = std::numeric_limits<double>::epsilon();
                const auto upper = v[(size_t) index + 1].first - eps;
                const auto lower = v[(size_t) index - 1].first + eps;
                p.first = (X) std::max<double> (std::min<double> (x, upper), lower);
            }
            p.second = snapped;
        });
        sendChangeMessage();
    }

    // Removes an inner point; the first and last points stay. Always sends a
    // change message.
    void removePoint (int index)
    {
        edit ([index] (std::vector<Point>& v)
        {
            if (index > 0 && index < (int) v.size() - 1)
                v.erase (v.begin() + index);
        });
        sendChangeMessage();
    }

    // Replaces every point by those of another envelope (its interpolation and
    // discrete values are not taken).
    void replacePointsWith (const Envelope& other)
    {
        std::vector<Point> copy;
        {
            const juce::ScopedLock sl (other.lock);
            copy = other.points;
        }
        setPoints (std::move (copy));
        sendChangeMessage();
    }

    // Writes point i as child i of the tree ("time", "value"), reusing
    // existing children, appending "Point" children and removing the surplus.
    void writeToTree (juce::ValueTree& tree, juce::UndoManager* undoManager)
    {
        // A copy: the tree's listeners run during the writes, without the lock.
        std::vector<Point> copy;
        {
            const juce::ScopedLock sl (lock);
            copy = points;
        }

        const auto wasWriting = isWritingToTree;
        isWritingToTree = true;
        {
            const auto count = (int) copy.size();

            for (int i = 0; i < count; ++i)
            {
                const auto& p = copy[(size_t) i];

                if (i < tree.getNumChildren())
                {
                    auto child = tree.getChild (i);
                    child.setProperty (Keys::time, (double) p.first, undoManager);
                    child.setProperty (Keys::value, (double) p.second, undoManager);
                }
                else
                {
                    juce::ValueTree child (Keys::Point);
                    child.setProperty (Keys::time, (double) p.first, nullptr);
                    child.setProperty (Keys::value, (double) p.second, nullptr);
                    tree.appendChild (child, undoManager);
                }
            }

            while (tree.getNumChildren() > count)
                tree.removeChild (count, undoManager);
        }
        isWritingToTree = wasWriting;
    }

    // Replaces the points by the tree's children, in their order (nothing is
    // sorted). A missing or non-finite "time" or "value" reads as 0, so child i
    // always stands for point i.
    void readFromTree (const juce::ValueTree& tree) { readChildren (tree, false, nullptr); }

    // The same for a tree read from a file: a non-finite "time" or "value" is
    // also written as the 0 it reads as, so that the tree holds no "nan" or "inf".
    void readFromTreeMendingNumbers (const juce::ValueTree& tree, juce::UndoManager* undoManager)
    {
        readChildren (tree, true, undoManager);
    }

    // A copy with fewer points: starting from the end points, the source point
    // furthest from the copy is added until no point is further than
    // tolerance · (the source's value range). Points with a non-finite x or y
    // are ignored, and points sharing an x count as the last of them (the value
    // the curve takes just after that x), so the loop always ends.
    std::unique_ptr<Envelope> createSimplifiedCopy (double tolerance) const
    {
        auto copy = std::make_unique<Envelope> (interpolation);
        std::vector<Point> source;
        {
            const juce::ScopedLock sl (lock);
            source.reserve (points.size());
            for (const auto& p : points)
                if (std::isfinite ((double) p.first) && std::isfinite ((double) p.second))
                    source.push_back (p);
        }

        std::stable_sort (source.begin(), source.end(),
                          [] (const Point& a, const Point& b) { return a.first < b.first; });

        std::vector<Point> distinct;
        distinct.reserve (source.size());
        for (const auto& p : source)
        {
            if (! distinct.empty() && distinct.back().first == p.first)
                distinct.back() = p;
            else
                distinct.push_back (p);
        }

        if (distinct.empty())
            return copy;

        auto lowest = distinct.front().second, highest = lowest;
        for (const auto& p : distinct)
        {
            lowest = std::min (lowest, p.second);
            highest = std::max (highest, p.second);
        }

        const auto threshold = (highest - lowest) * tolerance;

        std::vector<Point> kept;
        kept.push_back (distinct.front());
        if (distinct.size() > 1)
            kept.push_back (distinct.back());

        // Every added x is distinct, and the copy is exact at its own points,
        // so each round adds a new point and the loop ends after at most n.
        while (kept.size() < distinct.size())
        {
            double largestError = -1.0;
            const Point* worst = nullptr;

            for (const auto& p : distinct)
            {
                const auto error = std::abs ((double) (valueOf (kept, interpolation, p.first) - p.second));
                if (error > largestError)
                {
                    largestError = error;
                    worst = &p;
                }
            }

            if (worst == nullptr || ! (largestError > threshold))
                break;

            insertSorted (kept, worst->first, worst->second);
        }

        copy->setPoints (std::move (kept));
        return copy;
    }

    // Changed only through the methods above; read freely by the editing
    // thread, by others under `lock`.
    std::vector<Point> points;
    // Set before the curve is shared with another thread.
    int interpolation = linear;
    juce::Array<double> discreteValues;
    juce::CriticalSection lock;
    bool isWritingToTree = false;

    // Inserts after every point whose x is not greater; returns the new index.
    static int insertSorted (std::vector<Point>& curve, X x, Y y)
    {
        auto it = std::upper_bound (curve.begin(), curve.end(), x,
                                    [] (X value, const Point& p) { return value < p.first; });
        const auto index = (int) std::distance (curve.begin(), it);
        curve.insert (it, Point { x, y });
        return index;
    }

    // The value at x of a curve through these points, as getValueAt gives it.
    // cursor, when given, is where the search for x's segment starts, and is
    // left at the segment found: a sweep of increasing x costs one scan in all.
    static Y valueOf (const std::vector<Point>& curve, int interpolationToUse, X x, size_t* cursor = nullptr)
    {
        const auto count = curve.size();

        if (count == 0)
            return emptyValue;

        if constexpr (std::is_floating_point_v<X>)
            if (std::isnan (x))
                return curve.back().second;

        if (x <= curve.front().first)
            return curve.front().second;

        if (x >= curve.back().first)
            return curve.back().second;

        size_t from = 0;
        if (cursor != nullptr && *cursor + 1 < count && curve[*cursor].first <= x)
            from = *cursor;

        for (size_t i = from; i + 1 < count; ++i)
        {
            const auto& p0 = curve[i];
            const auto& p1 = curve[i + 1];

            if (! (p0.first <= x && x < p1.first))
                continue;

            if (cursor != nullptr)
                *cursor = i;

            const auto y0 = (double) p0.second;
            const auto y1 = (double) p1.second;
            const auto width = (double) p1.first - (double) p0.first;
            const auto t = ((double) x - (double) p0.first) / width;

            if (interpolationToUse == hold)
                return p0.second;

            if (interpolationToUse == cubic)
            {
                const auto s = (y1 - y0) / width;
                const auto sPrev = i > 0 ? slopeBetween (curve[i - 1], p0) : 0.0;
                const auto sNext = i + 2 < count ? slopeBetween (p1, curve[i + 2]) : 0.0;
                const auto m0 = s * sPrev > 0.0 ? juce::jlimit (-1.0, 1.0, (s + sPrev) / 2.0) : 0.0;
                const auto m1 = s * sNext > 0.0 ? juce::jlimit (-1.0, 1.0, (s + sNext) / 2.0) : 0.0;
                const auto c2 = 3.0 * (y1 - y0 - m0) - (m1 - m0);
                const auto c3 = ((m1 - m0) - 2.0 * c2) / 3.0;
                return (Y) (((c3 * t + c2) * t + m0) * t + y0);
            }

            return (Y) (y0 + (y1 - y0) * t);
        }

        // Only points out of order (as read from a tree) get here; a cursor
        // past x's segment searches again from the start.
        if (from > 0)
            return valueOf (curve, interpolationToUse, x);
        return curve.back().second;
    }

private:
    // A reader's hold on whichever copy of the points is readable now.
    struct Reading
    {
        explicit Reading (const Envelope& e) : envelope (e), points ((e.readers.fetch_add (1), e.readMirror.load()) ? e.mirror : e.points) {}
        ~Reading() { envelope.readers.fetch_sub (1); }
        const Envelope& envelope;
        const std::vector<Point>& points;
    };

    void waitForReaders() const
    {
        while (readers.load() != 0)
            std::this_thread::yield();
    }

    // Makes the change to `points`, then to the mirror, each once no reader is on it.
    template <typename Change>
    void edit (Change&& change)
    {
        const juce::ScopedLock sl (lock);
        readMirror = true;
        waitForReaders();
        change (points);
        readMirror = false;
        waitForReaders();
        change (mirror);
    }

    void readChildren (juce::ValueTree tree, bool mend, juce::UndoManager* undoManager)
    {
        auto read = [mend, undoManager] (juce::ValueTree& child, const juce::Identifier& key)
        {
            const auto* stored = child.getPropertyPointer (key);
            const auto d = stored != nullptr ? numberIn (*stored) : 0.0;
            if (std::isfinite (d))
                return d;
            if (mend)
                child.setProperty (key, 0.0, undoManager);
            return 0.0;
        };

        std::vector<Point> readPoints ((size_t) tree.getNumChildren());
        for (size_t i = 0; i < readPoints.size(); ++i)
        {
            auto child = tree.getChild ((int) i);
            readPoints[i] = Point { (X) read (child, Keys::time), (Y) read (child, Keys::value) };
        }

        setPoints (std::move (readPoints));
        sendChangeMessage();
    }

    // The number a property holds, as (double) var reads it. Text read from a
    // file that is a plain decimal the framework reads whole (at most 17 digits
    // after the integer part's leading zeros, an exponent of at most two
    // digits) is read here instead, to the same value (both round it
    // correctly) in a fraction of the time.
    static double numberIn (const juce::var& v)
    {
        if (! v.isString())
            return (double) v;

        const auto text = v.toString();
        const char* const begin = text.toRawUTF8();
        const char* const end = begin + text.getNumBytesAsUTF8();
        const char* p = begin;
        const bool negative = p != end && *p == '-';
        if (negative)
            ++p;

        // The framework keeps 18 digits: those of the integer part from the
        // first that is not 0, and every digit of the fraction.
        int digits = 0, kept = 0, nonZero = 0;
        const auto takeDigits = [&] (bool fraction)
        {
            for (; p != end && *p >= '0' && *p <= '9'; ++p, ++digits)
            {
                nonZero += *p != '0' ? 1 : 0;
                kept += fraction || nonZero > 0 ? 1 : 0;
            }
        };
        takeDigits (false);
        if (p != end && *p == '.')
        {
            ++p;
            takeDigits (true);
        }
        if (digits > 0 && p != end && (*p == 'e' || *p == 'E'))
        {
            if (++p != end && (*p == '+' || *p == '-'))
                ++p;
            const auto* const exponent = p;
            while (p != end && *p >= '0' && *p <= '9')
                ++p;
            if (p == exponent || p - exponent > 2)
                return (double) v;
        }

        if (digits == 0 || p != end || kept > 17 || (negative && nonZero == 0))
            return (double) v;
        if (nonZero == 0)
            return 0.0;

        double result = 0.0;
        if (std::from_chars (begin, end, result).ec != std::errc())
            return (double) v;
        return result;
    }

    static double slopeBetween (const Point& a, const Point& b)
    {
        const auto dx = (double) b.first - (double) a.first;
        return dx > 0.0 ? ((double) b.second - (double) a.second) / dx : 0.0;
    }

    Y snapToDiscreteValue (Y y) const
    {
        Y choice = discreteValues.isEmpty() ? Y {} : (Y) discreteValues.getReference (0);

        for (int i = 1; i < discreteValues.size(); ++i)
        {
            const auto d = (Y) discreteValues.getReference (i);
            if ((y - choice) > (d - y))
                choice = d;
        }

        return choice;
    }

    std::vector<Point> mirror;                  // equal to points between edits
    std::atomic<bool> readMirror { false };
    mutable std::atomic<int> readers { 0 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (Envelope)
    JUCE_DECLARE_NON_COPYABLE (Envelope)
};
