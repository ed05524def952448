// Renders the reference score to a WAV file: 100 glissandi of 6 s spread over
// 60 s (gliss-score.txt: start, length and the two frequencies of each, the list
// of the reference script), at 48000 Hz in blocks of 512, two channels of 24
// bits, through the track's default chain. "per_gesture_sample" divides the
// time by the samples the gestures sound (100 x 6 s x 48000). The score is
// played with the sine oscillator, and again with a factory sound (grains of
// the analysed reed organ).
#include "SynthesisSupport.h"
#include "model/Pitch.h"

namespace
{
void renderScore (benchmark::State& state, bool withSoundFile)
{
    BenchSetup setup;
    if (withSoundFile)
    {
        // The factory sounds beside the program.
        const auto besideProgram = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
        besideProgram.getChildFile ("DefaultSounds").createSymbolicLink (setup.folder.getFile().getChildFile ("DefaultSounds"), true);
    }
    const SoundLocation sound = withSoundFile ? SoundLocation ("Winds\\Reed Organ.aiff", SoundLocation::factorySounds)
                                              : SoundLocation ("Basic\\Sine.txt", SoundLocation::synthesisLibrary);

    const auto score = juce::File (__FILE__).getSiblingFile ("gliss-score.txt");
    juce::StringArray lines;
    score.readLines (lines);
    lines.removeEmptyStrings();

    double gestureSeconds = 0.0;
    for (auto& line : lines)
    {
        const auto fields = juce::StringArray::fromTokens (line, " ", "");
        const auto start = fields[0].getFloatValue(), length = fields[1].getFloatValue();
        juce::Array<juce::Point<float>> points;
        points.add ({ start, frequencyToMidi (fields[2].getFloatValue()) });
        points.add ({ start + length, frequencyToMidi (fields[3].getFloatValue()) });
        setup.document->createGestureFromDrawing (sound, points);
        gestureSeconds += length;
    }
    if (lines.size() != 100 || setup.document->getGestures().size() != 100)
    {
        state.SkipWithError ("the score did not load");
        return;
    }

    // A sound file sounds once analysed.
    for (int i = 0; i < 500 && withSoundFile; ++i)
    {
        auto mosaic = setup.document->getGestures().getFirst()->getMosaic();
        if (mosaic == nullptr || mosaic->getState() >= AudioMosaic::stateAnalysed)
            break;
        deliverPendingMessages (20);
    }

    setup.player->setGainDivisor (20); // amplitude 0.05, as in the reference
    const auto target = setup.folder.getFile().getChildFile ("gliss.wav");

    double start, end;
    setup.document->getProjectTimeSpan (start, end);
    for (auto _ : state)
        if (! setup.player->renderToFile (target, 0.0, end))
            state.SkipWithError ("render failed");

    state.counters["per_gesture_sample"] = benchmark::Counter (gestureSeconds * 48000.0,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["file_MB"] = (double) target.getSize() / 1.0e6;
}
} // namespace

void renderReferenceScore (benchmark::State& state) { renderScore (state, false); }
void renderReferenceScoreWithASoundFile (benchmark::State& state) { renderScore (state, true); }

BENCHMARK (renderReferenceScore)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (renderReferenceScoreWithASoundFile)->Unit (benchmark::kMillisecond)->UseRealTime();

SONDREL_BENCHMARK_MAIN()
