// Analysis of a 60 s tonal sound (a 220 Hz tone of eight harmonics, 16-bit
// WAV at 44.1 kHz) at 44.1 kHz on a pool of one thread, from opening the file
// to the published pitch curve. "x_real_time" is the sound's length divided
// by the time the analysis takes.
#include <benchmark/benchmark.h>

#include "audio/analysis/AudioMosaic.h"
#include "base/SharedAudioFormatManager.h"

#include <cmath>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int seconds = 60;

juce::File writeTonalSound (const juce::File& file)
{
    const int length = seconds * (int) sampleRate;
    juce::AudioBuffer<float> buffer (1, length);
    for (int n = 0; n < length; ++n)
    {
        const double t = n / sampleRate;
        double value = 0.0;
        for (int k = 1; k <= 8; ++k)
            value += std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * k * t) / k;
        buffer.setSample (0, n, (float) (0.3 * value));
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, 1, 16, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (buffer, 0, length);
    return file;
}

void analyseSixtySeconds (benchmark::State& state)
{
    juce::TemporaryFile temporary (".wav");
    const auto file = writeTonalSound (temporary.getFile());
    juce::SharedResourcePointer<SharedAudioFormatManager> formats;
    juce::ThreadPool pool (1);

    for (auto _ : state)
    {
        AudioMosaic::Ptr sound (new AudioMosaic ("%UserSounds%/tone.wav",
                                                 std::unique_ptr<juce::AudioFormatReader> (formats->createReaderFor (file)),
                                                 pool, sampleRate));
        while (pool.getNumJobs() > 0)
            juce::Thread::sleep (1);

        if (! sound->isAnalysed())
        {
            state.SkipWithError ("the analysis failed");
            break;
        }
    }

    state.counters["x_real_time"] = benchmark::Counter ((double) seconds, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK (analyseSixtySeconds)->Unit (benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
