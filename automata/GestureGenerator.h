#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "automata/AutomataSettingsData.h"

#include <vector>

class AudioMediator;
class AutomataSettingsView;

// Turns the values of the automaton's chosen line into a row of short, flat
// gestures: each value is a pitch step in semitones from the previous gesture,
// folded back between the two pitch bounds; the gestures follow one another
// evenly ("CONSTANT") or in a Sturmian rhythm from a Fibonacci word. One launch
// makes one new group, with the document's selected sound, as one undo step.
class GestureGenerator
{
public:
    // One gesture: from start to end seconds at a pitch.
    struct Event
    {
        float start, end, pitch;
    };

    struct Run
    {
        int length;
        bool bit;
    };

    // Runs the panel's automaton and adds its gestures to the document, shown
    // on the parent when there is one. Fails, adding nothing, when a setting
    // is refused or the run throws.
    static juce::Result launch (AutomataSettingsView& panel, AudioMediator* document, juce::Component* gestureParent);

    // The gestures of a run's results for these settings, which must pass
    // AutomataSettingsData::checkLaunch. Throws std::length_error when the
    // seeds make a Fibonacci word longer than maximumWordLength, and
    // std::invalid_argument (noSturmianRuns, translated) when the Sturmian
    // rhythm has no runs: the seeds' word holds one bit only, or none.
    static std::vector<Event> computeEvents (const AutomataSettingsData& settings, const std::vector<int>& results);

    // Steps the pitch by value semitones in the direction (+1 or -1), then
    // folds it at the bounds (low < high) until it lies between them, turning
    // the direction at each fold.
    static float step (float pitch, int value, int& direction, float low, float high);

    // Repeats (first, second) = (second, second followed by first) count - 1 times; the last second.
    static juce::String fibonacciWord (int count, juce::String first, juce::String second);
    static int fibonacci (int n);
    // "0" and "1" set the current bit; every character but a space appends it.
    static std::vector<bool> parseBitString (const juce::String& text);
    // The runs of equal bits read cyclically over three periods; the run still
    // open at the end is left out.
    static std::vector<Run> cyclicRunLengths (const std::vector<bool>& bits);

    static constexpr int64_t maximumWordLength = 10000000;
    static const char* const noSturmianRuns;
};
