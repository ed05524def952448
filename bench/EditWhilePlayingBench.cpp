// How long the player's callback lasts while the user edits. A thread standing
// in for the audio device (at real-time priority where the system allows it, as
// a device's thread runs; "realtime" tells whether it did) renders 2,000 blocks
// of 512, one every 2 ms (about five times as fast as a 48 kHz device asks for
// them), of 300 gestures (sine and expression oscillators) spread over two
// tracks with the default chain. With argument 1 the benchmark's main thread,
// the message thread, makes an edit every 10 blocks, in a fixed cycle: it moves
// a gesture, turns the first track's gain, adds a reverb to the first track or
// removes it, and reloads the second track's graph from a ".filtergraph" file.
// With argument 0 it only delivers messages.
// "longest_callback_us" is the longest block from the tenth on (the first
// blocks are the same in both cases and make no edit), "p99_callback_us" the
// 99th percentile and "mean_callback_us" the mean of the same blocks, all in
// wall time; "longest_callback_cpu_us" is the longest in the device thread's
// own processor time, which leaves out waiting for the lock and being
// preempted. "edits" counts the edits made while the blocks ran. The longest
// block varies from run to run: compare medians of repetitions
// (--benchmark_repetitions=7 --benchmark_enable_random_interleaving=true).
#include "SynthesisSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <pthread.h>
#include <thread>
#include <vector>

namespace
{
constexpr int numBlocks = 2000;
constexpr int warmUpBlocks = 10;
constexpr int blocksPerEdit = 10;
constexpr int numGestures = 300;
constexpr auto blockPeriod = std::chrono::microseconds (2000);

// Whether the calling thread now runs first-in first-out at a middle real-time priority.
bool makeRealtime()
{
    sched_param parameters {};
    parameters.sched_priority = (sched_get_priority_min (SCHED_FIFO) + sched_get_priority_max (SCHED_FIFO)) / 2;
    return pthread_setschedparam (pthread_self(), SCHED_FIFO, &parameters) == 0;
}

double threadCpuMicroseconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1.0e6 + (double) now.tv_nsec / 1.0e3;
}

AudioTrackGraph::NodeID findNode (AudioTrackGraph& graph, const juce::String& name)
{
    for (auto* node : graph.getTrack().getNodes())
        if (node->getProcessor()->getName() == name)
            return node->nodeID;
    return {};
}

void editWhilePlaying (benchmark::State& state)
{
    const bool edits = state.range (0) != 0;
    state.SetLabel (edits ? "with edits" : "without edits");

    BenchSetup setup;
    auto& player = *setup.player;
    player.createTrack (1);
    deliverPendingMessages();
    auto* first = player.getTrackGraphs()[0];
    auto* second = player.getTrackGraphs()[1];
    if (first == nullptr || second == nullptr || first->getTrack().getNumNodes() != 4 || second->getTrack().getNumNodes() != 4)
    {
        state.SkipWithError ("the compiled plug-ins did not load");
        return;
    }

    // 2,000 blocks last 21.3 s: a gesture starts every 70 ms and lasts 0.3 to 1.4 s.
    std::vector<Gesture*> gestures;
    for (int i = 0; i < numGestures; ++i)
    {
        const float start = 0.05f + 0.07f * (float) i;
        const float length = 0.3f + 0.1f * (float) (i % 12);
        auto* gesture = setup.draw (i % 2 == 0 ? "Basic\\Sine.txt" : "Basic\\Expr.txt",
                                    { { start, 48.0f + (float) (i % 24) },
                                      { start + 0.3f * length, 60.0f },
                                      { start + length, 55.0f + (float) (i % 7) } });
        if (gesture == nullptr)
        {
            state.SkipWithError ("a gesture was not drawn");
            return;
        }
        gesture->routeToTrack (i % 2);
        gestures.push_back (gesture);
    }

    const auto graphFile = setup.folder.getFile().getChildFile ("track1.filtergraph");
    if (! second->saveDocument (graphFile).wasOk())
    {
        state.SkipWithError ("the graph file was not written");
        return;
    }

    const InternalPluginFormat internal;
    const auto reverbDescription = *internal.findDescription ("Reverb");
    auto* gain = first->getTrack().getNodeForId (AudioTrackGraph::NodeID (2))->getProcessor()->getParameters()[0];
    deliverPendingMessages (50);

    double longest = 0.0, longestCpu = 0.0, p99 = 0.0, mean = 0.0;
    int editsMade = 0;
    bool realtime = false;
    for (auto _ : state)
    {
        player.setPlayheadSeconds (0.0);
        player.setTransportState (SoundsPlayer::playing);

        std::vector<double> durations ((size_t) numBlocks), cpuDurations ((size_t) numBlocks);
        std::atomic<int> blocksDone { 0 };
        std::thread device ([&]
        {
            realtime = makeRealtime();
            juce::AudioBuffer<float> buffer (2, 512);
            const juce::AudioSourceChannelInfo info (&buffer, 0, 512);
            auto next = std::chrono::steady_clock::now();
            for (int block = 0; block < numBlocks; ++block)
            {
                std::this_thread::sleep_until (next);
                next += blockPeriod;
                const auto start = std::chrono::steady_clock::now();
                const auto cpuStart = threadCpuMicroseconds();
                player.getNextAudioBlock (info);
                cpuDurations[(size_t) block] = threadCpuMicroseconds() - cpuStart;
                const auto end = std::chrono::steady_clock::now();
                durations[(size_t) block] = std::chrono::duration<double, std::micro> (end - start).count();
                blocksDone.store (block + 1, std::memory_order_release);
            }
        });

        int edit = 0, moves = 0;
        while (blocksDone.load (std::memory_order_acquire) < numBlocks)
        {
            if (edits && blocksDone.load (std::memory_order_acquire) >= blocksPerEdit * (edit + 1))
            {
                switch (edit % 8)
                {
                    case 1:
                    case 5:
                        gain->setValueNotifyingHost (edit % 16 == 1 ? 0.4f : 0.9f);
                        break;
                    case 3:
                        if (const auto id = findNode (*first, "Reverb"); id.uid != 0)
                        {
                            first->removePluginNode (id);
                            first->rebuildChain();
                        }
                        else
                        {
                            first->addPlugin (reverbDescription, { 200, 0 });
                        }
                        break;
                    case 7:
                        second->loadFrom (graphFile, false, false);
                        break;
                    default:
                    {
                        // A gesture there and back again.
                        const double step = moves % 2 == 0 ? 0.02 : -0.02;
                        gestures[(size_t) ((moves / 2 * 37) % numGestures)]->moveBy (step, step > 0.0 ? 0.5 : -0.5);
                        ++moves;
                        break;
                    }
                }
                ++edit;
            }
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        device.join();

        state.PauseTiming();
        player.setTransportState (SoundsPlayer::stopped);
        editsMade = edit;

        std::vector<double> measured (durations.begin() + warmUpBlocks, durations.end());
        double sum = 0.0;
        for (auto d : measured)
            sum += d;
        mean = sum / (double) measured.size();
        longest = *std::max_element (measured.begin(), measured.end());
        longestCpu = *std::max_element (cpuDurations.begin() + warmUpBlocks, cpuDurations.end());
        std::nth_element (measured.begin(), measured.begin() + (long) (measured.size() * 99 / 100), measured.end());
        p99 = measured[measured.size() * 99 / 100];
        state.ResumeTiming();
    }

    state.counters["longest_callback_us"] = longest;
    state.counters["longest_callback_cpu_us"] = longestCpu;
    state.counters["p99_callback_us"] = p99;
    state.counters["mean_callback_us"] = mean;
    state.counters["edits"] = editsMade;
    state.counters["realtime"] = realtime ? 1.0 : 0.0;
}
} // namespace

BENCHMARK (editWhilePlaying)->Arg (0)->Arg (1)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

SONDREL_BENCHMARK_MAIN()
