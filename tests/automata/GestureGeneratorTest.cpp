/*
 * Tests the gesture generator and the panel that launches it. The first tests call static
 * functions directly: events from settings, Fibonacci words parsed into bits and cyclic runs, and
 * pitch folding between bounds. The launch tests go through the fixture's panel and document, and
 * then check the gestures, the messages and undo. eventsFor passes the automaton's computed line
 * into computeEvents, so each expected event depends on both the automaton settings and the rhythm
 * settings. After each click the fixture's messages must be pumped before the document is
 * inspected.
 */
#include "AutomataFixture.h"

#include "automata/GestureGenerator.h"
#include "automata/Suite.h"

#include <random>

namespace
{
using Events = std::vector<GestureGenerator::Event>;
using BitRun = GestureGenerator::Run;

// The events depend on the same settings twice: once through the automaton's result line and once
// directly for rhythm, bounds and starting note.
Events eventsFor (const AutomataSettingsData& settings)
{
    return GestureGenerator::computeEvents (settings, AutomataSettingsView::computeResults (settings));
}

// The pitches list sets how many events are checked; starts and lengths may be shorter or empty,
// and then only their listed prefixes are compared. ASSERT_GE returns from this helper when there
// are too few events, so the loop never indexes past the end. Length is end minus start.
void expectEvents (const Events& events, const std::vector<float>& pitches, const std::vector<float>& starts,
                   const std::vector<float>& lengths)
{
    ASSERT_GE (events.size(), pitches.size());
    for (size_t i = 0; i < pitches.size(); ++i)
    {
        EXPECT_NEAR (events[i].pitch, pitches[i], 1.0e-4) << "gesture " << i;
        if (i < starts.size())
            EXPECT_NEAR (events[i].start, starts[i], 1.0e-6) << "gesture " << i;
        if (i < lengths.size())
            EXPECT_NEAR (events[i].end - events[i].start, lengths[i], 1.0e-6) << "gesture " << i;
    }
}

// The folds one at a time, in double, for comparison.
double foldSlowly (double p, int& direction, double low, double high)
{
    // A reference fold in double. It reflects p about whichever bound it crossed, one reflection
    // per pass, and flips direction each time. Example: p = 98 with bounds 30..90 becomes 2*90 -
    // 98 = 82 after one flip. It needs high above low; the trials keep them at least 0.1 apart.
    while (p > high || p < low)
    {
        p = p > high ? 2 * high - p : 2 * low - p;
        direction = -direction;
    }
    return p;
}
} // namespace

// Lets EXPECT_EQ compare vectors of runs, matching on length and bit only.
bool operator== (const GestureGenerator::Run& a, const GestureGenerator::Run& b)
{
    return a.length == b.length && a.bit == b.bit;
}

TEST (GestureGenerator, EventsOfTheKnownSettings)
{
    AutomataSettingsData defaults;
    {
        SCOPED_TRACE ("defaults");
        const auto events = eventsFor (defaults);
        EXPECT_EQ (events.size(), 5u);
        expectEvents (events, { 60, 64, 75, 85, 92 }, { 0, 0.25f, 0.5f, 0.75f, 1 }, { 0.2475f, 0.2475f, 0.2475f, 0.2475f, 0.2475f });
    }
    {
        SCOPED_TRACE ("one fold at the upper bound");
        auto settings = defaults;
        settings.suite = "5 5 5";
        settings.startingNoteMidics = 85;
        settings.lowestPitchOutput = 30;
        settings.highestPitchOutput = 90;
        // Tracing with the two values of 10 that adding neighbours once gives for 5 5 5: 85+10=95
        // passes 90 and reflects to 2*90-95=85, reversing direction. Then 85-10=75.
        const auto events = eventsFor (settings);
        EXPECT_EQ (events.size(), 3u);
        expectEvents (events, { 85, 85, 75 }, {}, {});
    }
    {
        SCOPED_TRACE ("periodic");
        auto settings = defaults;
        settings.suiteType = "PERIODIC";
        const auto events = eventsFor (settings);
        EXPECT_EQ (events.size(), 20u);
        // The fifth value 6 takes 92 to 98, past the upper bound. It reflects to
        // 2*maximumPitchMidics-98 (see the last check of PitchesFoldBetweenTheBounds). From there
        // the direction is downward: -4 and -11 give 88.426194 and 77.426194.
        expectEvents (events, { 60, 64, 75, 85, 92, 92.426194f, 88.426194f, 77.426194f }, { 0, 0.25f, 0.5f, 0.75f, 1, 1.25f }, {});
    }
    {
        SCOPED_TRACE ("sturmian");
        auto settings = defaults;
        settings.timeDistributionType = "STURMIAN";
        const auto events = eventsFor (settings);
        EXPECT_EQ (events.size(), 4u);
        // The first Fibonacci runs are note 1, rest 1, note 2, rest 1, note 1, rest 1, note 2. On
        // a quarter grid these give starts 0, 0.5, 1.25 and 1.75, with lengths of one or two steps
        // (0.2475 or 0.495). The starting note 60 is not emitted here.
        expectEvents (events, { 64, 75, 85, 92 }, { 0, 0.5f, 1.25f, 1.75f }, { 0.2475f, 0.495f, 0.2475f, 0.495f });
    }
    {
        SCOPED_TRACE ("sturmian periodic");
        auto settings = defaults;
        settings.timeDistributionType = "STURMIAN";
        settings.suiteType = "PERIODIC";
        // Only the first four events are pinned. Their starts differ from the finite Sturmian
        // case, so the suite type changes the rhythm too.
        expectEvents (eventsFor (settings), { 64, 68, 79, 89 }, { 0, 0.75f, 1.75f, 2.5f }, {});
    }
}

TEST (GestureGenerator, FibonacciWordsAndRuns)
{
    // Each word is the previous one followed by the one before it: step 2 is "0 1" + "0" = "0 10",
    // and step 3 is "0 10" + "0 1" = "0 100 1". Steps of 1 or less, including negative ones, give
    // the second seed.
    EXPECT_EQ (GestureGenerator::fibonacciWord (3, "0", "0 1"), "0 100 1");
    EXPECT_EQ (GestureGenerator::fibonacciWord (1, "0", "0 1"), "0 1");
    EXPECT_EQ (GestureGenerator::fibonacciWord (-4, "0", "0 1"), "0 1");
    // Ten steps of these seeds parse to 144 bits, which is fibonacci(12) under the indexing pinned
    // below (fibonacci(0) = 0, fibonacci(8) = 21).
    EXPECT_EQ (GestureGenerator::parseBitString (GestureGenerator::fibonacciWord (10, "0", "0 1")).size(), 144u);
    EXPECT_EQ (GestureGenerator::fibonacci (8), 21);
    EXPECT_EQ (GestureGenerator::fibonacci (0), 0);

    // Spaces are dropped and every other character yields one bit; these three cases fix which bit
    // a character gives.
    EXPECT_EQ (GestureGenerator::parseBitString ("0 1x0"), (std::vector<bool> { false, true, true, false }));
    EXPECT_EQ (GestureGenerator::parseBitString ("ab"), (std::vector<bool> { false, false }));
    EXPECT_TRUE (GestureGenerator::parseBitString ("   ").empty());

    EXPECT_EQ (GestureGenerator::cyclicRunLengths ({ false, true, true }),
               (std::vector<BitRun> { { 1, false }, { 2, true }, { 1, false }, { 2, true }, { 1, false } }));
    // An empty word, or one holding a single bit value, has no alternation and gives no runs.
    EXPECT_TRUE (GestureGenerator::cyclicRunLengths ({}).empty());
    EXPECT_TRUE (GestureGenerator::cyclicRunLengths ({ true, true }).empty());

    const auto runs = GestureGenerator::cyclicRunLengths (
        GestureGenerator::parseBitString (GestureGenerator::fibonacciWord (10, "0", "0 1")));
    // Only the first eight runs are pinned: notes (false) and rests (true) of length one or two.
    EXPECT_EQ (std::vector<BitRun> (runs.begin(), runs.begin() + 8),
               (std::vector<BitRun> { { 1, false }, { 1, true }, { 2, false }, { 1, true },
                                   { 1, false }, { 1, true }, { 2, false }, { 1, true } }));
}

// The run list ends before the values do: the rhythm stops there.
TEST (GestureGenerator, SturmianRhythmStopsAtTheEndOfItsRuns)
{
    AutomataSettingsData settings;
    settings.timeDistributionType = "STURMIAN";
    // Seeds of one bit, or of none, give no runs at all: refused, with the reason.
    for (auto seeds : { std::make_pair ("1", "1 1"), std::make_pair ("0", "0"), std::make_pair ("", "  ") })
    {
        settings.firstFiboSeed = seeds.first;
        settings.secondFiboSeed = seeds.second;
        for (auto* type : { "FINITE", "PERIODIC" })
        {
            settings.suiteType = type;
            EXPECT_THROW (eventsFor (settings), std::invalid_argument) << seeds.first << " / " << seeds.second << " " << type;
        }
    }

    // A long base outgrows the word of ten steps: as many notes as it has rests between.
    settings = AutomataSettingsData();
    settings.timeDistributionType = "STURMIAN";
    settings.choosenLine = 0;
    juce::String base;
    for (int i = 0; i < 400; ++i)
        base << (i % 12) << " ";
    settings.suite = base;
    const auto runs = GestureGenerator::cyclicRunLengths (
        GestureGenerator::parseBitString (GestureGenerator::fibonacciWord (10, "0", "0 1")));
    // Each false run is a note, so the number of events is capped by the count of false runs in
    // the ten-step word, not by the 400 values.
    const auto notes = (size_t) std::count_if (runs.begin(), runs.end(), [] (const BitRun& r) { return ! r.bit; });
    EXPECT_EQ (eventsFor (settings).size(), notes);

    // Seeds whose word would not fit in memory are refused.
    settings.firstFiboSeed = juce::String::repeatedString ("0", 1000000);
    // A million-character first seed makes the ten-step word too long, and it must fail with
    // length_error rather than being built.
    EXPECT_THROW (eventsFor (settings), std::length_error);
}

TEST (GestureGenerator, PitchesFoldBetweenTheBounds)
{
    // Narrow bounds keep every pitch after the starting one inside them.
    AutomataSettingsData settings;
    settings.suiteType = "PERIODIC";
    // 500 periodic elements in a band only half a unit wide force a fold at almost every step.
    settings.howManyElements = 500;
    settings.lowestPitchOutput = 60.0f;
    settings.highestPitchOutput = 60.5f;
    const auto events = eventsFor (settings);
    ASSERT_EQ (events.size(), 500u);
    for (auto& e : events)
        ASSERT_TRUE (e.pitch >= 60.0f && e.pitch <= 60.5f) << e.pitch;

    // Any number of folds lands where folding one at a time does, with the same direction.
    std::mt19937 random (5);
    for (int trial = 0; trial < 5000; ++trial)
    {
        // Bounds fall between 0.25 and about 130; starts lie up to 200 below the low bound and can
        // pass the high one, so many folds can be needed.
        const float low = (float) (random() % 100) + 0.25f;
        const float high = low + 0.1f + (float) (random() % 300) / 10.0f;
        const float start = low - 200.0f + (float) (random() % 4000) / 10.0f;
        const int value = (int) (random() % 12);
        int direction = random() % 2 == 0 ? 1 : -1;
        int expectedDirection = direction;

        const float folded = GestureGenerator::step (start, value, direction, low, high);
        // The sum is computed with the original direction before foldSlowly flips it. This mirrors
        // step, which takes direction by reference and returns it updated. The float sum is
        // widened to double, and the tolerance of 1e-3 covers float rounding.
        const double expected = foldSlowly ((double) (start + (float) (value * expectedDirection)), expectedDirection, low, high);
        ASSERT_NEAR (folded, expected, 1.0e-3) << start << " + " << value << " in " << low << " .. " << high;
        ASSERT_EQ (direction, expectedDirection) << start << " + " << value << " in " << low << " .. " << high;
        ASSERT_TRUE (folded >= low && folded <= high);
    }

    // A single fold is the rule's own float arithmetic.
    int direction = 1;
    // Exact equality ties step's single reflection to the float expression 2 * maximum - sum: here
    // 92 + 6 = 98.
    EXPECT_EQ (GestureGenerator::step (92.0f, 6, direction, minimumPitchMidics, maximumPitchMidics),
               2.0f * maximumPitchMidics - 98.0f);
    EXPECT_EQ (direction, -1);
}

//==============================================================================
using GeneratorLaunch = AutomataFixture;

TEST_F (GeneratorLaunch, DefaultsAddOneGroupThatOneUndoRemoves)
{
    juce::Array<juce::Point<float>> points;
    points.add ({ 5.0f, 60.0f });
    points.add ({ 6.0f, 62.0f });
    // The drawn gesture in group 1 makes sure the launch leaves existing gestures alone and puts
    // its own in another group.
    auto* drawn = document.createGestureFromDrawing (document.getSelectedSound(), points);
    ASSERT_NE (drawn, nullptr);
    drawn->setGroup (1);

    // A click alone does not finish the launch; pumping messages lets the queued work run before
    // the document is checked.
    panel->getLaunchButton().triggerClick();
    pumpMessages (30);

    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    // Six gestures: the drawn one plus the five generated ones, which must land in group 2 under
    // gestureParent and be visible.
    ASSERT_EQ (document.getGestures().size(), 6);
    const auto group = document.getGesturesInGroup (2);
    ASSERT_EQ (group.size(), 5);
    const float pitches[] = { 60, 64, 75, 85, 92 };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_NEAR (group[i]->getCueTime(), 0.25 * i, 1.0e-6);
        EXPECT_NEAR (group[i]->getCueLength(), 0.2475, 1.0e-6);
        EXPECT_NEAR (group[i]->getMiddlePitch(), pitches[i], 1.0e-4);
        EXPECT_EQ (group[i]->getParentComponent(), &gestureParent);
        EXPECT_TRUE (group[i]->isVisible());
    }
    // The panel also keeps the automaton line it launched from, the default 4, 11, 10, 7.
    EXPECT_EQ (panel->getResults(), (std::vector<int> { 4, 11, 10, 7 }));

    // The drawn gesture stays; the launch goes as a whole.
    ASSERT_TRUE (document.getUndoManager().undo());
    EXPECT_EQ (document.getGestures().size(), 1);
    EXPECT_EQ (document.getGestures()[0], drawn);
    ASSERT_TRUE (document.getUndoManager().redo());
    EXPECT_EQ (document.getGesturesInGroup (2).size(), 5);
}

TEST_F (GeneratorLaunch, RefusedLaunchesAddNothingAndSayWhy)
{
    using Data = AutomataSettingsData;
    // Records a successful run's results first, so each refused launch can be shown to leave them
    // untouched.
    panel->runAutomaton();
    const auto previousResults = panel->getResults();

    struct Case { Data::Setting setting; juce::var value; const char* reason; };
    const Case cases[] = {
        { Data::eventDurationSetting, 0.0, "must be greater than 0" },
        { Data::eventDurationSetting, -0.25, "must be greater than 0" },
        { Data::eventDurationSetting, std::numeric_limits<double>::quiet_NaN(), "finite" },
        { Data::lowestPitchOutputSetting, 100.0, "must be below" },
        { Data::highestPitchOutputSetting, 20.0, "must be below" },
        { Data::choosenLineSetting, -2, "Pas assez d'ant\xc3\xa9" "c\xc3\xa9" "dents fix\xc3\xa9s" },
        { Data::suiteSetting, "", nullptr },
        { Data::choosenLineSetting, 4000, "-1000" },
    };
    for (auto& c : cases)
    {
        messages.clear();
        // Each case starts again from default settings, so only the one setting changes.
        panel->setSettings (AutomataSettingsData());
        // A null reason marks the empty-base case. It needs a periodic suite, because a finite run
        // of an empty base at the default line yields nothing instead of an error (see SuiteTest).
        if (c.reason == nullptr)
        {
            // An empty base in a periodic run.
            set (Data::suiteTypeSetting, "PERIODIC");
        }
        set (c.setting, c.value);
        panel->getLaunchButton().triggerClick();
        pumpMessages (20);

        EXPECT_TRUE (document.getGestures().isEmpty()) << c.value.toString();
        // Each refusal must post exactly one message, add no gestures and keep the previous
        // results.
        ASSERT_EQ (messages.size(), 1) << c.value.toString();
        EXPECT_TRUE (messages[0].contains (c.reason != nullptr ? c.reason : Suite::emptySuite)) << messages[0];
        EXPECT_EQ (panel->getResults(), previousResults);
    }

    // A Sturmian rhythm whose seeds hold one bit only.
    messages.clear();
    panel->setSettings (AutomataSettingsData());
    set (Data::timeDistributionTypeSetting, "STURMIAN");
    set (Data::firstFiboSeedSetting, "1");
    set (Data::secondFiboSeedSetting, "1 1");
    panel->getLaunchButton().triggerClick();
    pumpMessages (20);
    EXPECT_TRUE (document.getGestures().isEmpty());
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].contains (GestureGenerator::noSturmianRuns)) << messages[0];
}

TEST_F (GeneratorLaunch, NoUsableSoundMakesNothing)
{
    // A sound path that does not resolve makes launch a silent no-op: no gestures, no message and
    // nothing pushed to undo.
    document.setSelectedSound ({ "Basic\\Missing.txt", SoundLocation::synthesisLibrary });
    panel->launch();
    EXPECT_TRUE (document.getGestures().isEmpty());
    EXPECT_TRUE (messages.isEmpty());
    EXPECT_FALSE (document.getUndoManager().canUndo());
}
