#pragma once

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/DesktopAtoms.h"
#include "model/DocumentContext.h"
#include "audio/SoundsPlayer.h"
#include "audio/plugins/InternalPluginFormat.h"
#include "model/AudioMediator.h"
#include "model/Gesture.h"

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// Delivers the messages pending now (the arrival of a track's compiled plug-ins).
inline void deliverPendingMessages (int milliseconds = 100)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// A context of the benchmark's own: a synthesis library in a temporary folder
// (the expression oscillator holds the given text), a document and a player
// prepared at 48000 Hz with blocks of 512 and one track with its default chain
// (input, the compiled Gain and Pan plug-ins, output), no audio device.
struct BenchSetup
{
    explicit BenchSetup (const juce::String& expression = "sin(x)+0.3*sin(3*x)")
    {
        folder.getFile().createDirectory();
        auto basic = folder.getFile().getChildFile ("Synthesis/Basic");
        basic.createDirectory();
        for (auto* name : { "Sine", "Saw", "Square" })
            basic.getChildFile (juce::String (name) + ".txt").replaceWithText (name);
        basic.getChildFile ("Expr.txt").replaceWithText (expression);
        const auto besideProgram = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
        besideProgram.getChildFile ("CompiledPlugins").createSymbolicLink (folder.getFile().getChildFile ("CompiledPlugins"), true);

        formatManager.addFormat (new juce::VST3PluginFormat());
        formatManager.addFormat (new InternalPluginFormat());
        context.deviceManager = &deviceManager;
        context.pluginFormatManager = &formatManager;
        context.applicationFolder = folder.getFile();
        context.userDocumentsFolder = folder.getFile();
        DocumentContext::install (&context);

        document = std::make_unique<AudioMediator>();
        context.audioMediator = document.get();
        player = std::make_unique<SoundsPlayer> (deviceManager, formatManager);
        context.soundsPlayer = player.get();
        player->prepareToPlay (512, 48000.0);
        player->createTrack (0);
        deliverPendingMessages();
    }

    ~BenchSetup()
    {
        document->getGestures().clear();
        context.soundsPlayer = nullptr;
        player = nullptr;
        context.audioMediator = nullptr;
        document = nullptr;
        DocumentContext::install (nullptr);
        folder.getFile().deleteRecursively();
    }

    // A gesture from (time, pitch) points with the oscillator of that file.
    Gesture* draw (const juce::String& file, std::initializer_list<juce::Point<float>> points)
    {
        Gesture::DrawnPoints drawn;
        for (auto p : points)
            drawn.add (p);
        auto gesture = Gesture::createFromDrawing ("%SynthesisLib%/" + file, drawn);
        return gesture != nullptr ? document->getGestures().add (gesture.release()) : nullptr;
    }

    juce::TemporaryFile folder;
    DocumentContext context;
    juce::AudioDeviceManager deviceManager;
    juce::AudioPluginFormatManager formatManager;
    std::unique_ptr<AudioMediator> document;
    std::unique_ptr<SoundsPlayer> player;
};

// What a benchmark program must tear down before JUCE shuts down (fixtures kept
// for the whole run).
inline std::vector<std::function<void()>>& benchTeardowns()
{
    static std::vector<std::function<void()>> teardowns;
    return teardowns;
}

// JUCE's message manager lives for the whole run (gestures are components).
#define SONDREL_BENCHMARK_MAIN()                                     \
    int main (int argc, char** argv)                                 \
    {                                                                \
        DesktopAtoms::ensure();                                      \
        juce::ScopedJuceInitialiser_GUI juce;                        \
        benchmark::Initialize (&argc, argv);                         \
        if (benchmark::ReportUnrecognizedArguments (argc, argv))     \
            return 1;                                                \
        benchmark::RunSpecifiedBenchmarks();                         \
        for (auto& teardown : benchTeardowns())                      \
            teardown();                                              \
        benchmark::Shutdown();                                       \
        return 0;                                                    \
    }
