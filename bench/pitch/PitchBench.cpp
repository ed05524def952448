// Speed of the pitch tracker on harmonic tones at 44.1 kHz.

#include "audio/pitch/PYIN.h"
#include "audio/pitch/PyinCpp.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int sampleRate = 44100;

std::vector<float> tenSeconds()
{
    std::vector<float> signal(10 * sampleRate);
    for (size_t n = 0; n < signal.size(); ++n)
    {
        const double t = static_cast<double>(n) / sampleRate;
        double value = 0.0;
        for (int k = 1; k <= 8; ++k)
            value += std::sin(2.0 * M_PI * 220.0 * k * t) / k;
        signal[n] = static_cast<float>(0.3 * value);
    }
    return signal;
}

void feedTenSeconds(benchmark::State& state)
{
    const std::vector<float> signal = tenSeconds();
    const auto blockSize = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        PyinCpp tracker(sampleRate, blockSize, 256);
        benchmark::DoNotOptimize(tracker.feed(signal));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(signal.size()));
}
BENCHMARK(feedTenSeconds)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

// 60 s of a 220 Hz band-limited saw, block 2048, step 256. The "realTime" counter is
// seconds of sound tracked per second of computation.
void feedSixtySecondsOfSaw(benchmark::State& state)
{
    constexpr int seconds = 60;
    std::vector<float> signal(seconds * sampleRate);
    const int harmonics = static_cast<int>(0.45 * sampleRate / 220.0);
    double peak = 0.0;
    for (int k = 1; k <= harmonics; ++k)
        peak += 1.0 / k;
    for (size_t n = 0; n < signal.size(); ++n)
    {
        // Harmonics by the recurrence sin((k+1)x) = 2 cos(x) sin(kx) - sin((k-1)x).
        const double x = std::fmod(2.0 * M_PI * 220.0 * static_cast<double>(n) / sampleRate, 2.0 * M_PI);
        const double c = std::cos(x);
        double previous = 0.0;
        double current = std::sin(x);
        double value = 0.0;
        for (int k = 1; k <= harmonics; ++k)
        {
            value += current / k;
            const double next = 2.0 * c * current - previous;
            previous = current;
            current = next;
        }
        signal[n] = static_cast<float>(0.5 * value / peak);
    }

    for (auto _ : state)
    {
        PyinCpp tracker(sampleRate, 2048, 256);
        benchmark::DoNotOptimize(tracker.feed(signal));
    }
    state.counters["realTime"] = benchmark::Counter(static_cast<double>(seconds) * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(feedSixtySecondsOfSaw)->Unit(benchmark::kMillisecond);

// Smoothed pitch track and notes of 10 s of blocks.
void finalPassTenSeconds(benchmark::State& state)
{
    const std::vector<float> signal = tenSeconds();
    for (auto _ : state)
    {
        state.PauseTiming();
        PYIN tracker(static_cast<float>(sampleRate));
        tracker.initialise(1, 256, 2048);
        for (size_t start = 0; start + 2048 <= signal.size(); start += 256)
        {
            const float* block = signal.data() + start;
            tracker.process(&block, Vamp::RealTime::frame2RealTime(static_cast<long>(start), sampleRate));
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(tracker.getRemainingFeatures());
    }
}
BENCHMARK(finalPassTenSeconds)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
