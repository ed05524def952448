#include "AudioTestSupport.h"
#include "common/NextDefinition.h"

#include "audio/SoundsPlayer.h"
#include "audio/plugins/InternalPluginFormat.h"
#include "base/ParameterCurve.h"
#include "model/AudioMediator.h"
#include "model/Gesture.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <new>
#include <thread>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

// Every form of operator new is replaced in this program by one that counts the
// allocations of the thread marked as the audio thread, then forwards to the
// next definition (the sanitizer's or the standard library's), so the default
// operator delete still matches and the sanitizer's checks of new and delete hold.
// What a hosted VST3 plug-in allocates in its own code (its shared object inside
// a ".vst3" bundle) is counted apart, to tell the host's allocations from theirs.
// With SONDREL_TRACE_AUDIO_ALLOCATIONS set, each counted allocation prints where
// it came from.
namespace allocationcount
{
thread_local bool onAudioThread = false;
std::atomic<long> counted { 0 }, inPlugins { 0 };
std::atomic<bool> trace { false };

bool calledFromPlugin (const void* caller)
{
    Dl_info info;
    return dladdr (caller, &info) != 0 && info.dli_fname != nullptr && std::strstr (info.dli_fname, ".vst3/") != nullptr;
}

void note (std::size_t size, const void* caller)
{
    if (! onAudioThread)
        return;

    const bool plugin = calledFromPlugin (caller);
    (plugin ? inPlugins : counted).fetch_add (1);
    if (trace.load())
    {
        onAudioThread = false; // what printing allocates is not counted
        char line[96];
        const int length = std::snprintf (line, sizeof (line), "audio thread allocates %zu bytes%s:\n", size,
                                          plugin ? " in a plug-in" : "");
        ::write (2, line, (size_t) length);
#if defined(__SANITIZE_ADDRESS__)
        __sanitizer_print_stack_trace();
#else
        void* frames[48];
        backtrace_symbols_fd (frames, backtrace (frames, 48), 2);
#endif
        onAudioThread = true;
    }
}

// Marks the calling thread as the audio thread while it lives.
struct AudioThreadMark
{
    AudioThreadMark() { onAudioThread = true; }
    ~AudioThreadMark() { onAudioThread = false; }
};
} // namespace allocationcount

using Plain = void* (*) (std::size_t);
using PlainNoThrow = void* (*) (std::size_t, const std::nothrow_t&);
using Aligned = void* (*) (std::size_t, std::align_val_t);
using AlignedNoThrow = void* (*) (std::size_t, std::align_val_t, const std::nothrow_t&);

void* operator new (std::size_t size)
{
    static const auto forward = nextDefinition<Plain> ("_Znwm");
    allocationcount::note (size, __builtin_return_address (0));
    return forward (size);
}

void* operator new[] (std::size_t size)
{
    static const auto forward = nextDefinition<Plain> ("_Znam");
    allocationcount::note (size, __builtin_return_address (0));
    return forward (size);
}

void* operator new (std::size_t size, const std::nothrow_t& tag) noexcept
{
    static const auto forward = nextDefinition<PlainNoThrow> ("_ZnwmRKSt9nothrow_t");
    allocationcount::note (size, __builtin_return_address (0));
    return forward (size, tag);
}

void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    static const auto forward = nextDefinition<PlainNoThrow> ("_ZnamRKSt9nothrow_t");
    allocationcount::note (size, __builtin_return_address (0));
    return forward (size, tag);
}

void* operator new (std::size_t size, std::align_val_t alignment)
{
    static const auto forward = nextDefinition<Aligned> ("_ZnwmSt11align_val_t");
    allocationcount::note (size, __builtin_return_address (0));
    return forward (size, alignment);
}

void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    static const auto forward = nextDefinition<Aligned> ("_ZnamSt11align_val_t");
    allocationcount::note (size, __builtin_return_address (0));
    return forward (size, alignment);
}

void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept
{
    static const auto forward = nextDefinition<AlignedNoThrow> ("_ZnwmSt11align_val_tRKSt9nothrow_t");
    allocationcount::note (size, __builtin_return_address (0));
    return forward (size, alignment, tag);
}

void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept
{
    static const auto forward = nextDefinition<AlignedNoThrow> ("_ZnamSt11align_val_tRKSt9nothrow_t");
    allocationcount::note (size, __builtin_return_address (0));
    return forward (size, alignment, tag);
}

using namespace audiotest;

namespace
{
// Waits, delivering messages, until the condition holds or ten seconds pass.
template <typename Condition>
bool pumpUntil (Condition condition)
{
    for (int i = 0; i < 1000 && ! condition(); ++i)
        pumpMessages (10);
    return condition();
}

bool hasReverb (AudioTrackGraph& graph)
{
    for (auto* node : graph.getTrack().getNodes())
        if (node->getProcessor()->getName() == "Reverb")
            return true;
    return false;
}
} // namespace

// The whole callback path (the player's block, the parameter pass, the master
// mix, each track's sources and its chain of the compiled Gain and Pan plug-ins
// and the internal reverb) allocates nothing once its first block is through,
// while gestures of the sine and the expression oscillator start and end and
// curves move the plug-ins' parameters; the compiled plug-ins' own code too.
TEST (AudioThreadAllocation, BlocksAfterTheFirstAllocateNothing)
{
    TestContext ctx;
    SynthesisFolder synthesis { ctx, "sin(x) + 0.3 * sin(3 * x)" };
    // The compiled plug-ins are found in the application folder.
    juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getChildFile ("CompiledPlugins")
        .createSymbolicLink (synthesis.folder.getFile().getChildFile ("CompiledPlugins"), true);
    AudioMediator document;
    SoundsPlayer player { ctx.deviceManager, ctx.pluginFormatManager };
    ctx.context.audioMediator = &document;
    ctx.context.soundsPlayer = &player;
    player.prepareToPlay (blockSize, rate);

    constexpr int numTracks = 3;
    for (int t = 0; t < numTracks; ++t)
        player.createTrack (t);
    ASSERT_TRUE (pumpUntil ([&]
    {
        for (auto* graph : player.getTrackGraphs())
            if (graph->awaitsPlugins() || graph->getTrack().getNumNodes() != 4)
                return false;
        return true;
    })) << "the compiled plug-ins did not arrive";

    InternalPluginFormat internal;
    for (auto* graph : player.getTrackGraphs())
        graph->addPlugin (*internal.findDescription ("Reverb"), { 200, 0 });
    ASSERT_TRUE (pumpUntil ([&]
    {
        for (auto* graph : player.getTrackGraphs())
            if (! hasReverb (*graph))
                return false;
        return true;
    })) << "the reverb did not arrive";

    // Curves over the whole run on the gain (node 2) and the pan (node 3) of every track.
    juce::OwnedArray<ParameterCurve> curves;
    for (int t = 0; t < numTracks; ++t)
    {
        for (int nodeId : { 2, 3 })
        {
            auto* curve = curves.add (new ParameterCurve ({ nodeId == 2 ? "GainPlugin gain" : "PanPlugin pan", t, nodeId, 0 },
                                                          0.5f, t == 1 ? 2 : 1, {}, nullptr));
            for (int p = 0; p < 12; ++p)
                curve->getCurve().addPoint (p * 1.0 + 0.1 * t, ((p + t + nodeId) % 4) / 3.0);
            player.addParameterCurve (curve);
        }
    }
    ASSERT_EQ (player.getNumAutomatedParameters(), numTracks * 2);

    // 1,000 blocks last 10.7 s: 200 gestures start every 50 ms from 0.1 s and
    // last 0.2 to 1.3 s, so they start and end all through the run.
    constexpr int numBlocks = 1000;
    constexpr int numGestures = 200;
    for (int i = 0; i < numGestures; ++i)
    {
        const float start = 0.1f + 0.05f * (float) i;
        const float length = 0.2f + 0.1f * (float) (i % 12);
        Gesture::DrawnPoints points;
        points.add ({ start, 48.0f + (float) (i % 24) });
        points.add ({ start + 0.3f * length, 60.0f });
        points.add ({ start + length, 55.0f + (float) (i % 7) });
        auto gesture = Gesture::createFromDrawing (i % 2 == 0 ? "%SynthesisLib%/Basic\\Sine.txt"
                                                              : "%SynthesisLib%/Basic\\Expr.txt", points);
        ASSERT_NE (gesture, nullptr);
        document.getGestures().add (gesture.release())->routeToTrack (i % numTracks);
    }
    for (auto* graph : player.getTrackGraphs())
        EXPECT_EQ (graph->getTrack().getNumGestureSources(), numGestures / numTracks + (graph->getTrackId() < numGestures % numTracks));
    pumpMessages (50); // the render sequences built after the last change

    allocationcount::trace = std::getenv ("SONDREL_TRACE_AUDIO_ALLOCATIONS") != nullptr;
    player.setPlayheadSeconds (0.0);
    player.setTransportState (SoundsPlayer::playing);

    long firstBlock = 0, later = 0, laterInPlugins = 0;
    float peak = 0.0f;
    bool allFinite = true;
    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        const juce::AudioSourceChannelInfo info (&buffer, 0, blockSize);
        const allocationcount::AudioThreadMark mark;
        for (int block = 0; block < numBlocks; ++block)
        {
            player.getNextAudioBlock (info);
            if (block == 0)
            {
                firstBlock = allocationcount::counted.exchange (0);
                allocationcount::inPlugins = 0;
            }
            for (int c = 0; c < 2; ++c)
            {
                peak = juce::jmax (peak, buffer.getMagnitude (c, 0, blockSize));
                for (int i = 0; i < blockSize; ++i)
                    allFinite = allFinite && std::isfinite (buffer.getSample (c, i));
            }
        }
        later = allocationcount::counted.exchange (0);
        laterInPlugins = allocationcount::inPlugins.exchange (0);
    });
    audioThread.join();
    allocationcount::trace = false;

    EXPECT_EQ (later, 0) << "allocations on the audio thread after the first block (first block: " << firstBlock
                         << "); set SONDREL_TRACE_AUDIO_ALLOCATIONS to see where";
    EXPECT_EQ (laterInPlugins, 0) << "allocations in the compiled plug-ins' code on the audio thread after the first block";
    EXPECT_GT (peak, 0.0f);
    EXPECT_TRUE (allFinite);
    EXPECT_EQ (player.getPlayheadSamples(), (juce::int64) numBlocks * blockSize);

    player.setTransportState (SoundsPlayer::stopped);
    for (auto* curve : curves)
        player.removeParameterCurve (curve);
    document.getGestures().clear();
    ctx.context.soundsPlayer = nullptr;
    ctx.context.audioMediator = nullptr;
}
