// One 512-sample stereo block through each internal plug-in, as a track graph
// runs it: the instance the internal format creates, prepared at 48000 Hz.
// Every block starts from the same noise, copied in within the timing
// ("copy" times that copy alone).
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "audio/plugins/InternalPluginFormat.h"

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// Noise on the first two channels, silence on the others (a side-chain).
juce::AudioBuffer<float> noise (int channels)
{
    juce::AudioBuffer<float> buffer (channels, blockSize);
    buffer.clear();
    juce::Random random (1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);
    return buffer;
}

void processBlock (benchmark::State& state, const char* name)
{
    InternalPluginFormat format;
    juce::String error;
    auto* description = format.findDescription (name);
    auto plugin = description != nullptr ? format.createInstanceFromDescription (*description, rate, blockSize, error)
                                         : nullptr;
    if (plugin == nullptr || ! plugin->enableAllBuses())
    {
        state.SkipWithError ("the plug-in did not load");
        return;
    }
    plugin->prepareToPlay (rate, blockSize);

    const auto source = noise (juce::jmax (2, plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()));
    juce::AudioBuffer<float> buffer (source);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        plugin->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["channels"] = buffer.getNumChannels();
}

void copy (benchmark::State& state)
{
    const auto source = noise (2);
    juce::AudioBuffer<float> buffer (source);
    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

// The framework's reverb on the same blocks, for comparison with "Reverb".
void frameworkReverb (benchmark::State& state)
{
    const auto source = noise (2);
    juce::AudioBuffer<float> buffer (source);
    juce::Reverb reverb;
    reverb.setSampleRate (rate);
    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}
} // namespace

BENCHMARK (copy)->Unit (benchmark::kMicrosecond);

BENCHMARK_CAPTURE (processBlock, gain, "Gain PlugIn")->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlock, reverb, "Reverb")->Unit (benchmark::kMicrosecond);
BENCHMARK (frameworkReverb)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlock, noiseGate, "NoiseGate")->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlock, surround, "Surround PlugIn")->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
