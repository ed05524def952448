// Loading a project of N bare "<Gesture/>" entries (no name, no sound, no
// curves) into a document with a player (48000 Hz, blocks of 512, one track)
// and a drawing view that shows every gesture, as in the program. Each
// iteration loads the file into a fresh document and view.
// "allocated_MB" is the memory in use once the project is loaded (glibc's
// mallinfo2: the heap and the blocks mapped on their own) minus before; "peak_rss_MB" is the process's peak resident size
// so far (run one size per process for a per-size figure).
#include "SynthesisSupport.h"
#include "app/canvas/DisplayGestures.h"

#include <malloc.h>
#include <sys/resource.h>

namespace
{
juce::File writeBareProject (const juce::File& folder, int count)
{
    juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Sondrel>\n"
                       "  <ProjectSettings Version=\"3.0.1\"/>\n  <Gestures>\n");
    for (int i = 0; i < count; ++i)
        text << "    <Gesture/>\n";
    text << "  </Gestures>\n</Sondrel>\n";

    auto file = folder.getChildFile ("bare-" + juce::String (count) + ".yarvxml");
    file.replaceWithText (text);
    return file;
}

double allocatedMegabytes()
{
    const auto info = mallinfo2();
    return (double) (info.uordblks + info.hblkhd) / 1.0e6;
}

void loadUnnamedGestures (benchmark::State& state)
{
    BenchSetup setup;
    const auto count = (int) state.range (0);
    const auto file = writeBareProject (setup.folder.getFile(), count);
    double allocated = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        setup.document->clearGestures();
        setup.document = nullptr;
        setup.document = std::make_unique<AudioMediator>();
        setup.context.audioMediator = setup.document.get();
        auto view = std::make_unique<DisplayGestures>();
        view->setSize (1600, 900);
        setup.document->addListener (view.get());
        const double before = allocatedMegabytes();
        state.ResumeTiming();

        juce::String error;
        if (! setup.document->loadProject (file, error))
            state.SkipWithError (error.toRawUTF8());

        state.PauseTiming();
        if (setup.document->getGestures().size() != count)
            state.SkipWithError ("not every gesture loaded");
        allocated = allocatedMegabytes() - before;
        setup.document->clearGestures();
        setup.document->removeListener (view.get());
        view = nullptr;
        state.ResumeTiming();
    }

    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    state.counters["allocated_MB"] = allocated;
    state.counters["peak_rss_MB"] = (double) usage.ru_maxrss / 1024.0;
}
} // namespace

BENCHMARK (loadUnnamedGestures)->Arg (5000)->Arg (10000)->Arg (20000)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

SONDREL_BENCHMARK_MAIN()
