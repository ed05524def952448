// Opening and saving a project of 5,000 gestures of 20 points each (about
// 5.6 MB). "parseOnly" reads the file into a value tree and nothing more;
// "openToDrawnCanvas" opens the file into a new project and paints the main
// window's content (gestures, canvas, strip) once, as the program does after
// Open (emptying the project before is not timed); "save" writes the project.
// "openHourOnTwoTracks" opens another file of 5,000 sine gestures of 20 points,
// spread over an hour (one every 0.72 s, 5.7 s long) on two tracks, into the
// main window's content, and parses the same file as "parseOnly" does:
// "open_per_parse" is the opening's time over the parse's, measured side by side.
// "unsavedChangesCheck" is what quitting asks first (whether the project has
// unsaved changes) with that project open, one of its gestures moved and the
// move undone: the answer is no, found only once everything is looked at.
// Needs a display: run under xvfb-run.
#include "SynthesisSupport.h"
#include "app/MainContentComponent.h"
#include "app/canvas/DisplayArea.h"
#include "base/SafeXml.h"
#include "model/project/ProjectFile.h"

namespace
{
struct ProjectFixture
{
    ProjectFixture()
    {
        content = std::make_unique<MainContentComponent> (setup.deviceManager, setup.document.get());
        setup.context.mainContent = content.get();
        content->setSize (1600, 1000);
        content->hideSideBar();
        deliverPendingMessages (50);

        auto& random = juce::Random::getSystemRandom();
        const AudioMediator::ScopedBatch batch (*setup.document);
        for (int g = 0; g < 5000; ++g)
        {
            juce::Array<juce::Point<float>> points;
            const float start = (float) (g % 500) * 7.0f;
            for (int p = 0; p < 20; ++p)
                points.add ({ start + (float) p * 0.3f, 50.0f + (float) random.nextInt (30) });
            setup.document->createGestureFromDrawing ({ "Basic\\Sine.txt", SoundLocation::synthesisLibrary }, points);
        }
        file = setup.folder.getFile().getChildFile ("big.yarvxml");
        juce::String error;
        saved = setup.document->saveProject (file, error);
    }

    ~ProjectFixture()
    {
        setup.document->clearGestures();
        setup.context.mainContent = nullptr;
        content = nullptr;
    }

    BenchSetup setup;
    std::unique_ptr<MainContentComponent> content;
    juce::File file;
    bool saved = false;
};

// The project of an hour on two tracks, written once by the fixture's document.
juce::File hourOnTwoTracks (ProjectFixture& f)
{
    static juce::File file;
    if (file != juce::File())
        return file;

    auto& document = *f.setup.document;
    document.newProject();
    deliverPendingMessages (200);
    auto& random = juce::Random::getSystemRandom();
    {
        const AudioMediator::ScopedBatch batch (document);
        for (int g = 0; g < 5000; ++g)
        {
            juce::Array<juce::Point<float>> points;
            const float start = (float) g * 3600.0f / 5000.0f;
            for (int p = 0; p < 20; ++p)
                points.add ({ start + (float) p * 0.3f, 50.0f + (float) random.nextInt (30) });
            if (auto* gesture = document.createGestureFromDrawing ({ "Basic\\Sine.txt", SoundLocation::synthesisLibrary }, points))
                gesture->routeToTrack (g % 2);
        }
    }
    file = f.setup.folder.getFile().getChildFile ("hour.yarvxml");
    juce::String error;
    if (! document.saveProject (file, error))
        file = juce::File();
    return file;
}

ProjectFixture& fixture()
{
    static std::unique_ptr<ProjectFixture> instance;
    if (instance == nullptr)
    {
        instance = std::make_unique<ProjectFixture>();
        benchTeardowns().push_back ([] { instance = nullptr; });
    }
    return *instance;
}

void parseOnly (benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state)
    {
        juce::String error;
        auto xml = SafeXml::load (f.file, ProjectFile::maximumFileSize, error);
        auto tree = xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
        benchmark::DoNotOptimize (tree);
    }
    state.counters["file_MB"] = (double) f.file.getSize() / 1.0e6;
}

void openToDrawnCanvas (benchmark::State& state)
{
    auto& f = fixture();
    double loading = 0, painting = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        f.setup.document->newProject();
        deliverPendingMessages (20);
        state.ResumeTiming();

        const auto start = juce::Time::getMillisecondCounterHiRes();
        juce::String error;
        if (! f.setup.document->loadProject (f.file, error))
            state.SkipWithError (error.toRawUTF8());
        const auto loaded = juce::Time::getMillisecondCounterHiRes();
        f.content->getDisplayArea()->getDrawingView()->refreshGestureBounds();
        auto image = f.content->createComponentSnapshot (f.content->getLocalBounds());
        benchmark::DoNotOptimize (image);
        loading += loaded - start;
        painting += juce::Time::getMillisecondCounterHiRes() - loaded;
    }
    state.counters["gestures"] = (double) f.setup.document->getGestures().size();
    state.counters["load_ms"] = loading / (double) state.iterations();
    state.counters["paint_ms"] = painting / (double) state.iterations();
}

void save (benchmark::State& state)
{
    auto& f = fixture();
    const auto target = f.file.getSiblingFile ("again.yarvxml");
    for (auto _ : state)
    {
        juce::String error;
        if (! f.setup.document->saveProject (target, error))
            state.SkipWithError (error.toRawUTF8());
    }
}
void openHourOnTwoTracks (benchmark::State& state)
{
    auto& f = fixture();
    const auto file = hourOnTwoTracks (f);
    if (file == juce::File())
    {
        state.SkipWithError ("the project was not written");
        return;
    }

    double parsing = 0, opening = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        f.setup.document->newProject();
        deliverPendingMessages (20);
        const auto parseStart = juce::Time::getMillisecondCounterHiRes();
        {
            juce::String error;
            auto xml = SafeXml::load (file, ProjectFile::maximumFileSize, error);
            auto tree = xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
            benchmark::DoNotOptimize (tree);
        }
        parsing += juce::Time::getMillisecondCounterHiRes() - parseStart;
        state.ResumeTiming();

        const auto openStart = juce::Time::getMillisecondCounterHiRes();
        juce::String error;
        if (! f.setup.document->loadProject (file, error))
            state.SkipWithError (error.toRawUTF8());
        opening += juce::Time::getMillisecondCounterHiRes() - openStart;
    }
    state.counters["gestures"] = (double) f.setup.document->getGestures().size();
    state.counters["parse_ms"] = parsing / (double) state.iterations();
    state.counters["open_ms"] = opening / (double) state.iterations();
    state.counters["open_per_parse"] = opening / parsing;
}

void unsavedChangesCheck (benchmark::State& state)
{
    auto& f = fixture();
    const auto file = hourOnTwoTracks (f);
    auto& document = *f.setup.document;
    juce::String error;
    if (file == juce::File() || ! document.loadProject (file, error))
    {
        state.SkipWithError ("the project was not opened");
        return;
    }
    deliverPendingMessages (20);
    document.getGestures().getFirst()->moveBy (0.5, 0.0);
    document.getUndoManager().undo();

    for (auto _ : state)
        if (document.hasUnsavedChanges())
            state.SkipWithError ("the project counts as changed");
}
} // namespace

BENCHMARK (parseOnly)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (openToDrawnCanvas)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
BENCHMARK (save)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (openHourOnTwoTracks)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
BENCHMARK (unsavedChangesCheck)->Unit (benchmark::kMillisecond)->UseRealTime();

SONDREL_BENCHMARK_MAIN()
