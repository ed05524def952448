// The automaton at its largest allowed settings: a periodic run of the line
// 1000 or -1000 (1000 constraints) over 10000 elements, and the whole launch
// of that run, which draws 10000 gestures into a document and onto a drawing
// view. Both run on the message thread, which they hold for that long.
#include "SynthesisSupport.h"

#include "app/canvas/DisplayGestures.h"
#include "automata/AutomataSettingsView.h"
#include "automata/GestureGenerator.h"

namespace
{
AutomataSettingsData largest (int line)
{
    AutomataSettingsData settings;
    settings.suiteType = "PERIODIC";
    settings.choosenLine = line;
    settings.howManyElements = AutomataSettingsData::maximumElements;
    return settings;
}

void runLargestLine (benchmark::State& state)
{
    const auto settings = largest ((int) state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (AutomataSettingsView::computeResults (settings));
}

void launchLargestLine (benchmark::State& state)
{
    BenchSetup setup;
    setup.document->setSelectedSound ({ "Basic\\Sine.txt", SoundLocation::synthesisLibrary });
    DisplayGestures view;
    view.setSize (1200, 700);

    AutomataSettingsView panel (setup.document.get(), nullptr);
    panel.setSettings (largest ((int) state.range (0)));

    for (auto _ : state)
    {
        const auto outcome = GestureGenerator::launch (panel, setup.document.get(), &view);
        state.PauseTiming();
        if (outcome.failed() || setup.document->getGestures().size() != AutomataSettingsData::maximumElements)
            state.SkipWithError ("the launch did not draw every gesture");
        setup.document->clearGestures();
        setup.document->getUndoManager().clearUndoHistory();
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK (runLargestLine)->Arg (1000)->Arg (-1000)->Unit (benchmark::kMillisecond);
BENCHMARK (launchLargestLine)->Arg (1000)->Arg (-1000)->Unit (benchmark::kMillisecond)->Iterations (3);

SONDREL_BENCHMARK_MAIN()
