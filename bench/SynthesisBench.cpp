// One block (48000 Hz, 512 samples) of the whole chain, player to master mix,
// with N gestures sounding: sine, saw, square and the expression
// "sin(x)+0.3*sin(3*x)". Each gesture is a slow glissando, so every block glides.
// "per_gesture_sample" is the time per sample of one gesture, mixing included.
#include "SynthesisSupport.h"

namespace
{
void blockOfGestures (benchmark::State& state, const char* file)
{
    BenchSetup setup;
    const auto count = (int) state.range (0);
    juce::Random random (7);
    for (int i = 0; i < count; ++i)
    {
        const auto from = 40.0f + 50.0f * random.nextFloat();
        const auto to = 40.0f + 50.0f * random.nextFloat();
        setup.draw (file, { { 0.0f, from }, { 3600.0f, to } });
    }

    auto& player = *setup.player;
    player.setGainDivisor (count);
    player.setTransportState (SoundsPlayer::playing);
    player.setPlayheadSeconds (1.0);

    juce::AudioBuffer<float> buffer (2, 512);
    const juce::AudioSourceChannelInfo info (&buffer, 0, 512);
    player.getNextAudioBlock (info);

    for (auto _ : state)
    {
        player.getNextAudioBlock (info);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.counters["per_gesture_sample"] = benchmark::Counter ((double) count * 512.0,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK_CAPTURE (blockOfGestures, sine, "Basic\\Sine.txt")->RangeMultiplier (10)->Range (1, 1000)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (blockOfGestures, saw, "Basic\\Saw.txt")->RangeMultiplier (10)->Range (1, 1000)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (blockOfGestures, square, "Basic\\Square.txt")->RangeMultiplier (10)->Range (1, 1000)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (blockOfGestures, expression, "Basic\\Expr.txt")->RangeMultiplier (10)->Range (1, 1000)->Unit (benchmark::kMicrosecond);

SONDREL_BENCHMARK_MAIN()
