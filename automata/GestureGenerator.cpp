/*
 * Turns a run of the automaton into timed, pitched events and adds them to the project as
 * gestures. launch checks the settings, runs the automaton through the panel, and computes the
 * events with computeEvents. It then creates one two-point gesture per event, all in one group and
 * one undo step. computeEvents moves the pitch by each result through step, which folds it back
 * between the pitch bounds. The timing is either constant or a Sturmian rhythm from the run
 * lengths of a Fibonacci word built from the two seeds.
 */
#include "automata/GestureGenerator.h"
#include "automata/AutomataSettingsView.h"
#include "model/AudioMediator.h"
#include "model/Gesture.h"

#include <cmath>
#include <stdexcept>
#include <tuple>

// Moves the pitch by value in the current direction and reflects it off the bounds, flipping the
// direction at each reflection.
float GestureGenerator::step (float pitch, int value, int& direction, float low, float high)
{
    float p = pitch + (float) (value * direction);
    const float width = high - low;

    // Far outside: low 0, high 10, pitch 5 and value 27 give p = 32. The excess over high is 22,
    // giving 3 folds and a rest of 2. The fold count is odd, so the pitch is 10 - 2 = 8 and the
    // direction is reversed. Reflecting three times by hand gives the same 8.
    if (p > high + width || p < low - width)
    {
        // Many folds: the pitch moves on a path of period 2 * width; count them.
        const bool above = p > high;
        const double excess = above ? (double) p - high : (double) low - p;
        const double folds = std::max (1.0, std::ceil (excess / width));
        const double rest = juce::jlimit (0.0, (double) width, excess - (folds - 1.0) * width);
        const bool odd = std::fmod (folds, 2.0) != 0.0;
        const double place = above == odd ? (double) high - rest : (double) low + rest;
        if (odd)
            direction = -direction;
        return juce::jlimit (low, high, (float) place);
    }

    // At most a fold at each bound, the upper first, as a single step needs.
    for (int folds = 0; folds < 4 && (p > high || p < low); ++folds)
    {
        p = p > high ? 2.0f * high - p : 2.0f * low - p;
        direction = -direction;
    }
    // The final clamp absorbs float rounding at the bounds.
    return juce::jlimit (low, high, p);
}

//==============================================================================
juce::String GestureGenerator::fibonacciWord (int count, juce::String first, juce::String second)
{
    // Each step appends the older word to the newer one. Seeds "0" and "0 1" with count 3 give "0
    // 10" and then "0 100 1". A count of 1 or less returns the second seed unchanged.
    for (int i = 1; i < count; ++i)
    {
        auto next = second + first;
        first = std::move (second);
        second = std::move (next);
    }
    return second;
}

int GestureGenerator::fibonacci (int n)
{
    // fibonacci(0) = 0 and fibonacci(1) = 1; each call recomputes both predecessors.
    return n < 2 ? n : fibonacci (n - 2) + fibonacci (n - 1);
}

std::vector<bool> GestureGenerator::parseBitString (const juce::String& text)
{
    std::vector<bool> bits;
    bool bit = false;
    // Spaces are skipped. '0' and '1' set the bit, and any other character repeats the last bit
    // (false at the start): "0 1x" gives 0, 1, 1.
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '0')
            bit = false;
        else if (c == '1')
            bit = true;
        if (c != ' ')
            bits.push_back (bit);
    }
    return bits;
}

std::vector<GestureGenerator::Run> GestureGenerator::cyclicRunLengths (const std::vector<bool>& bits)
{
    std::vector<Run> runs;
    const size_t n = bits.size();
    int run = 1;
    // The word is walked three times around, and a run is recorded only when a change closes it,
    // so the last open run is dropped. An empty word never enters the loop, and a word of one bit
    // value has no change, so both give no runs. For bits 0 1 1 the runs are (1,0), (2,1), (1,0),
    // (2,1), (1,0).
    for (size_t i = 1; i < 3 * n; ++i)
    {
        if (bits[i % n] == bits[(i - 1) % n])
        {
            ++run;
        }
        else
        {
            runs.push_back ({ run, bits[(i - 1) % n] });
            run = 1;
        }
    }
    return runs;
}

//==============================================================================
const char* const GestureGenerator::noSturmianRuns =
    NEEDS_TRANS ("The seeds give the Sturmian rhythm nothing to play: their word needs both a 0 and a 1.");

namespace
{
// The Sturmian rhythm's runs for a word of count steps from the seeds; a word
// of one bit, or of none, has no runs and is refused.
std::vector<GestureGenerator::Run> sturmianRuns (int count, const juce::String& first, const juce::String& second)
{
    // The word lengths follow the Fibonacci sum in 64 bits, so a word that would be too long is
    // refused before it is built. The limit counts every character, spaces included.
    int64_t a = first.length(), b = second.length();
    for (int i = 1; i < count && b <= GestureGenerator::maximumWordLength; ++i)
        std::tie (a, b) = std::make_pair (b, a + b);
    if (b > GestureGenerator::maximumWordLength)
        throw std::length_error ("The Fibonacci word of the seeds is too long for the rhythm.");

    auto runs = GestureGenerator::cyclicRunLengths (
        GestureGenerator::parseBitString (GestureGenerator::fibonacciWord (count, first, second)));
    if (runs.empty())
        throw std::invalid_argument (TRANS (GestureGenerator::noSturmianRuns).toStdString());
    return runs;
}
} // namespace

std::vector<GestureGenerator::Event> GestureGenerator::computeEvents (const AutomataSettingsData& settings,
                                                                      const std::vector<int>& results)
{
    std::vector<Event> events;
    // No results, no events.
    if (results.empty())
        return events;

    const auto n = results.size();
    const float low = settings.lowestPitchOutput, high = settings.highestPitchOutput;
    const float d = settings.eventDuration;
    float p = settings.startingNoteMidics;
    float t = settings.startTime;
    int direction = 1;

    const auto stepBy = [&] (int value) { p = step (p, value, direction, low, high); };
    const auto make = [&] (float length)
    {
        // Each event ends at 99% of its length, so consecutive gestures never touch.
        events.push_back ({ t, (float) ((double) t + 0.99 * (double) length), p });
    };

    const bool finite = settings.suiteType == "FINITE";
    const int elements = settings.howManyElements;

    if (settings.timeDistributionType == "CONSTANT")
    {
        // Finite: one gesture more than values, the first at the starting pitch.
        const size_t count = finite ? n + 1 : std::min ((size_t) std::max (elements, 0), n);
        for (size_t i = 0; i < count; ++i)
        {
            if (i > 0)
                stepBy (results[i - 1]);
            make (d);
            t += d;
        }
        return events;
    }

    if (finite)
    {
        // Finite Sturmian: a word of 10 steps. Each run of zeros steps by the next result and
        // plays for its length times the duration, and each run of ones is a rest. At most 2n runs
        // are read, and sounding stops once all n results are used.
        const auto runs = sturmianRuns (10, settings.firstFiboSeed, settings.secondFiboSeed);
        size_t k = 0;
        for (size_t j = 0; j < 2 * n && j < runs.size(); ++j)
        {
            const float length = (float) runs[j].length * d;
            if (! runs[j].bit && k < n)
            {
                stepBy (results[k++]);
                make (length);
            }
            t += length;
        }
        return events;
    }

    // Periodic: a word just long enough for the elements; runs of ones are rests of twice their length.
    int index = 0;
    // Finds the smallest index whose Fibonacci number reaches the element count: 20 elements give
    // index 8 (21), so the word has 6 steps.
    while (fibonacci (index) < elements)
        ++index;
    const auto runs = sturmianRuns (index - 2, settings.firstFiboSeed, settings.secondFiboSeed);
    size_t k = 0;
    for (size_t j = 0; j < (size_t) std::max (elements, 0) && j < runs.size(); ++j)
    {
        const float length = (float) runs[j].length * d;
        if (! runs[j].bit)
        {
            // The first two sounding runs both step by results[0], and later runs cycle through
            // the results modulo n. At most elements runs are read, whatever the number of events.
            stepBy (k == 0 ? results[0] : results[(k - 1) % n]);
            make (length);
            ++k;
            t += length;
        }
        else
        {
            t += 2.0f * length;
        }
    }
    return events;
}

//==============================================================================
juce::Result GestureGenerator::launch (AutomataSettingsView& panel, AudioMediator* document, juce::Component* gestureParent)
{
    // Without a project nothing is run.
    if (document == nullptr)
        return juce::Result::fail (TRANS ("There is no project to add the gestures to."));

    const auto settings = panel.getSettings();
    if (auto problem = settings.checkLaunch(); problem.isNotEmpty())
        return juce::Result::fail (problem);

    std::vector<Event> events;
    try
    {
        // Every exception from the run or the events becomes a failed Result carrying its message,
        // and the project is not touched.
        panel.runAutomaton();
        events = computeEvents (settings, panel.getResults());
    }
    catch (const std::exception& e)
    {
        return juce::Result::fail (juce::String::fromUTF8 (e.what()));
    }

    if (events.empty())
        return juce::Result::ok();

    // The whole launch is one undo step of its own.
    document->beginNewUndoStep();

    try
    {
        const AudioMediator::ScopedBatch batch (*document);
        // All gestures of one launch share a newly taken group number.
        const int group = document->getNextFreeGroup();
        const auto sound = document->getSelectedSound();
        for (auto& event : events)
        {
            juce::Array<juce::Point<float>> points;
            points.add ({ event.start, event.pitch });
            points.add ({ event.end, event.pitch });
            // Each event becomes a horizontal drawing from its start to its end at its pitch. A
            // drawing the document does not turn into a gesture is skipped.
            if (auto* gesture = document->createGestureFromDrawing (sound, points))
            {
                gesture->setGroup (group);
                if (gestureParent != nullptr)
                    gestureParent->addAndMakeVisible (gesture);
                gesture->updateBounds();
            }
        }
    }
    catch (const std::exception& e)
    {
        // The undo step is closed on failure as well, so later edits do not join it.
        document->beginNewUndoStep();
        return juce::Result::fail (juce::String::fromUTF8 (e.what()));
    }

    document->beginNewUndoStep();
    return juce::Result::ok();
}
