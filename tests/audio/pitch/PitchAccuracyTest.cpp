// Ground truth of the tracker's per-block pitch on synthetic signals.

#include "TestSignals.h"

#include "audio/pitch/PyinCpp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

using namespace testsignals;

namespace
{
// Checks the pitch that PyinCpp reports for each block against the known frequency of synthetic
// signals: a table of tones by waveform, frequency and rate, a vibrato whose true frequency is
// known at each instant, noisy sines, constant signals and gain changes. track feeds a whole
// signal to a new tracker with 2048-sample blocks and 256-sample steps and returns one pitch per
// block, -1 for a block without candidate. Errors are measured in cents, and each test bounds the
// worst block.
constexpr int blockSize = 2048;
constexpr int stepSize = 256;

std::vector<float> track(const std::vector<float>& signal, int sampleRate)
{
    // A new tracker per call, so no samples or pitches carry over between signals.
    PyinCpp tracker(sampleRate, blockSize, stepSize);
    return tracker.feed(signal);
}

// One test case: the waveform name, its frequency, the sample rate, and the largest error in cents
// allowed on any block.
struct ToneCase
{
    std::string shape;
    double frequency;
    int sampleRate;
    double toleranceCents;
};

// Builds one second of the named waveform; any name not matched falls through to the
// missing-fundamental tone.
std::vector<float> makeTone(const ToneCase& c)
{
    if (c.shape == "sine")
        return sine(c.frequency, c.sampleRate, 1.0);
    if (c.shape == "saw")
        return saw(c.frequency, c.sampleRate, 1.0);
    if (c.shape == "square")
        return square(c.frequency, c.sampleRate, 1.0);
    if (c.shape == "triangle")
        return triangle(c.frequency, c.sampleRate, 1.0);
    // Harmonics 2 to 6 only: the fundamental itself is absent.
    return harmonicTone(c.frequency, c.sampleRate, 1.0, 2, 6, [](int) { return 1.0; });
}

// Per rate: 10 plain sines within 1 cent, 4 high sines within 3, 7 tones for each of 3 harmonic
// shapes within 3 or 4 cents, and 3 missing-fundamental tones, so 10 + 4 + 21 + 3 = 38 cases and
// 76 over both rates.
std::vector<ToneCase> toneCases()
{
    std::vector<ToneCase> cases;
    for (int rate : {44100, 48000})
    {
        for (double f : {55.0, 82.41, 110.0, 155.56, 220.0, 311.13, 440.0, 622.25, 880.0, 1000.0})
            cases.push_back({"sine", f, rate, 1.0});
        for (double f : {1250.0, 1500.0, 1760.0, 2000.0})
            cases.push_back({"sine", f, rate, 3.0});
        for (const char* shape : {"saw", "square", "triangle"})
        {
            for (double f : {55.0, 110.0, 220.0, 440.0, 1000.0})
                cases.push_back({shape, f, rate, 3.0});
            for (double f : {1500.0, 2000.0})
                cases.push_back({shape, f, rate, 4.0});
        }
        for (double f : {100.0, 150.0, 300.0})
            cases.push_back({"missingfundamental", f, rate, 3.0});
    }
    return cases;
}

class ToneAccuracy : public ::testing::TestWithParam<ToneCase>
{
};

TEST_P(ToneAccuracy, EveryBlockWithinTolerance)
{
    const ToneCase& c = GetParam();
    const std::vector<float> pitches = track(makeTone(c), c.sampleRate);
    ASSERT_FALSE(pitches.empty());
    double worst = 0.0;
    for (float pitch : pitches)
    {
        // -1 marks a block without candidate, so every block of a steady tone must report a
        // positive pitch.
        ASSERT_GT(pitch, 0.0f) << "a block without candidate";
        worst = std::max(worst, std::fabs(cents(pitch, c.frequency)));
    }
    EXPECT_LE(worst, c.toleranceCents);
    // Keeps the worst error in the test report, so the margin left under the tolerance can be
    // read.
    RecordProperty("worstCents", std::to_string(worst));
}

INSTANTIATE_TEST_SUITE_P(Synthetic, ToneAccuracy, ::testing::ValuesIn(toneCases()),
                         [](const ::testing::TestParamInfo<ToneCase>& info) {
                             // Names like sine_44000cHz_44100: the frequency in hundredths of a
                             // hertz, truncated to an integer, keeps the decimals of tones such as
                             // 82.41 Hz in the name.
                             return info.param.shape + "_" + std::to_string(static_cast<int>(info.param.frequency * 100))
                                  + "cHz_" + std::to_string(info.param.sampleRate);
                         });
} // namespace

namespace
{
TEST(PitchAccuracy, VibratoIsFollowedWithinFiveCents)
{
    for (int rate : {44100, 48000})
    {
        for (double centre : {220.0, 440.0, 880.0})
        {
            const std::vector<float> pitches = track(vibratoSine(centre, 50.0, 5.0, rate, 1.0), rate);
            ASSERT_FALSE(pitches.empty());
            double worst = 0.0;
            double lowest = 1e9, highest = -1e9;
            for (size_t b = 0; b < pitches.size(); ++b)
            {
                ASSERT_GT(pitches[b], 0.0f);
                // The difference function spans samples 0 .. W + period of the block.
                const double period = rate / centre;
                // The truth is taken at the middle of the span the block's difference function
                // covers, its start b × 256 plus half of W + period with W half the block; at 440
                // Hz and 44100 Hz the period is about 100.2 samples, so block 0 is compared at
                // (1024 + 100.2) / 2 = 562 samples, about 12.7 ms.
                const double t = (static_cast<double>(b * stepSize) + (blockSize / 2 + period) / 2.0) / rate;
                const double truth = vibratoFrequency(centre, 50.0, 5.0, t);
                worst = std::max(worst, std::fabs(cents(pitches[b], truth)));
                lowest = std::min(lowest, cents(pitches[b], centre));
                highest = std::max(highest, cents(pitches[b], centre));
            }
            EXPECT_LE(worst, 5.0) << centre << " Hz at " << rate;
            // The pitches must also swing more than 40 cents each way from the centre, so a track
            // that stays at the centre fails.
            EXPECT_LT(lowest, -40.0);
            EXPECT_GT(highest, 40.0);
        }
    }
}

TEST(PitchAccuracy, SineInWhiteNoiseAt20dBHasNoGrossError)
{
    for (int rate : {44100, 48000})
    {
        for (double f : {110.0, 220.0, 440.0, 880.0, 1000.0, 1500.0, 2000.0})
        {
            std::vector<float> signal = sine(f, rate, 1.0, 0.5);
            // Signal power 0.125; noise power a hundredth of it.
            const std::vector<float> noise = gaussianNoise(signal.size(), std::sqrt(0.00125), static_cast<uint64_t>(f * rate));
            // The noise seed, f times rate, makes each case's noise reproducible and different
            // from the others.
            for (size_t n = 0; n < signal.size(); ++n)
                signal[n] += noise[n];
            const std::vector<float> pitches = track(signal, rate);
            double worst = 0.0;
            for (float pitch : pitches)
            {
                ASSERT_GT(pitch, 0.0f) << f << " Hz at " << rate;
                worst = std::max(worst, std::fabs(cents(pitch, f)));
            }
            // 50 cents, half a semitone, catches only gross errors such as octave jumps, not fine
            // inaccuracy.
            EXPECT_LE(worst, 50.0) << f << " Hz at " << rate;
        }
    }
}

TEST(PitchAccuracy, SilenceAndDcHaveNoCandidate)
{
    for (float level : {0.0f, 0.5f, -0.25f, 1e-6f})
    {
        // Constant levels, zero, positive, negative and tiny, must each give -1 on every block.
        const std::vector<float> pitches = track(std::vector<float>(44100, level), 44100);
        ASSERT_FALSE(pitches.empty());
        for (float pitch : pitches)
            EXPECT_EQ(pitch, -1.0f) << "level " << level;
    }
}

TEST(PitchAccuracy, AmplitudeDoesNotChangeThePitch)
{
    const std::vector<float> reference = track(saw(261.63, 44100, 0.5), 44100);
    for (float gain : {0.001f, 0.1f, 1.9f})
    {
        std::vector<float> signal = saw(261.63, 44100, 0.5);
        for (auto& s : signal)
            s *= gain;
        const std::vector<float> pitches = track(signal, 44100);
        ASSERT_EQ(pitches.size(), reference.size());
        for (size_t b = 0; b < pitches.size(); ++b)
            EXPECT_NEAR(cents(pitches[b], reference[b]), 0.0, 0.01) << "gain " << gain << " block " << b;
    }
}
} // namespace
