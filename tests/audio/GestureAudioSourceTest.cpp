/*
 * Checks GestureAudioSource from its raw oscillator values up to rendered blocks, using the
 * helpers and constants from the shared audio test support header. The checks cover the glide and
 * phase continuity of the sine, the gain ramps compared with applyGainRamp, the fade at the
 * gesture's end and silence outside it, and the choice of waveform by method and file. Broken
 * expressions stay silent, extra channels are cleared, and grain buffers appear only once a sound
 * has been analysed.
 */
#include "AudioTestSupport.h"

#include <algorithm>
#include <limits>

using namespace audiotest;

namespace
{
// One full cycle in radians; the tests probe the double just below it rather than the value
// itself.
constexpr double twoPi = 6.283185307179586;

// The upward zero crossings of a signal, in samples, placed between the two
// samples that straddle each by linear interpolation.
std::vector<double> upwardCrossings (const std::vector<float>& samples)
{
    // Worked example: samples -0.5 then 0.5 at indices 9 and 10 give 9 + (-0.5)/(-1.0) = 9.5.
    std::vector<double> crossings;
    // A sample of exactly zero after a negative one counts, so a crossing through zero is recorded
    // once and not twice.
    for (size_t i = 1; i < samples.size(); ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
            crossings.push_back ((double) (i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]));
    return crossings;
}

// The frequency of a steady periodic signal, from its first and last upward crossings.
double measuredFrequency (const std::vector<float>& samples)
{
    // Fewer than two crossings give 0, which fails any comparison with a real frequency instead of
    // dividing by zero.
    const auto crossings = upwardCrossings (samples);
    if (crossings.size() < 2)
        return 0.0;
    // Crossings minus one is the number of whole periods in the span. For example, 3 crossings
    // spanning 100 samples are 2 periods per 100 samples, times the rate.
    return (double) (crossings.size() - 1) * rate / (crossings.back() - crossings.front());
}

// Each test gets a fresh context and synthesis folder; setExpression must run before makeSource,
// because an Expr source reads its expression when it is built.
struct GestureAudioSourceTest : ::testing::Test
{
    TestContext ctx;
    SynthesisFolder synthesis { ctx };
};
} // namespace

TEST (OscillatorValues, SquareSawAndSineAtTheirEdges)
{
    const double pi = 3.141592653589793;
    // The square switches exactly at pi: pi itself is +1, and the double just below it and phase 0
    // are -1.
    EXPECT_EQ (GestureAudioSource::oscillatorValue (GestureAudioSource::square, pi), 1.0f);
    EXPECT_EQ (GestureAudioSource::oscillatorValue (GestureAudioSource::square, std::nextafter (pi, 0.0)), -1.0f);
    EXPECT_EQ (GestureAudioSource::oscillatorValue (GestureAudioSource::square, 0.0), -1.0f);

    const double belowTwoPi = std::nextafter (twoPi, 0.0);
    EXPECT_EQ (GestureAudioSource::oscillatorValue (GestureAudioSource::saw, 0.0), 0.0f);
    // The saw starts at 0 and stays below 2 even one ulp short of a full cycle.
    EXPECT_LT (GestureAudioSource::oscillatorValue (GestureAudioSource::saw, belowTwoPi), 2.0f);

    float previousSaw = -1.0f;
    int64_t worstSine = 0;
    for (int i = 0; i <= 200000; ++i)
    {
        // 200001 phases across a cycle; the last is replaced by the double below twoPi, so 2π
        // itself is never passed.
        const double phase = i == 200000 ? belowTwoPi : twoPi * i / 200000.0;
        const auto saw = GestureAudioSource::oscillatorValue (GestureAudioSource::saw, phase);
        ASSERT_GE (saw, 0.0f);
        ASSERT_LT (saw, 2.0f);
        // The saw must never step down within one cycle.
        ASSERT_GE (saw, previousSaw);
        previousSaw = saw;

        worstSine = std::max (worstSine, ulpDistance (GestureAudioSource::oscillatorValue (GestureAudioSource::sine, phase),
                                                      (float) std::sin (phase)));
    }
    // Extra phases where float rounding of sin is hardest: tiny arguments where sin is about equal
    // to the phase, and both sides of pi where it crosses zero.
    for (double phase : { 1e-300, 1e-9, pi / 2, pi, std::nextafter (pi, 4.0), 3 * pi / 2, belowTwoPi })
        worstSine = std::max (worstSine, ulpDistance (GestureAudioSource::oscillatorValue (GestureAudioSource::sine, phase),
                                                      (float) std::sin (phase)));
    EXPECT_LE (worstSine, 1);
}

TEST_F (GestureAudioSourceTest, SineGlidesPerSampleAndLandsOnTheTargetFrequency)
{
    auto source = makeSource ("Basic\\Sine.txt");
    // Pitch 69 gives 440 Hz, 81 gives 880 Hz, and 74.5 gives 440 × 2^(5.5/12), about 604.6 Hz.
    const auto hertz = [] (double pitch) { return 440.0 * std::pow (2.0, (pitch - 69.0) / 12.0); };

    // Each pitch for one block of glide, then twenty steady blocks; the first
    // block ramps in from silence.
    std::vector<float> all;
    double highest = 0.0;
    for (const double pitch : { 69.0, 81.0, 74.5 })
    {
        source->setParameters (pitch, 1.0, 0.5);
        // The glide block is kept apart so that the frequency is measured only on steady blocks.
        const auto glide = renderBlock (*source);
        std::vector<float> glideSamples (glide.getReadPointer (0), glide.getReadPointer (0) + blockSize);
        all.insert (all.end(), glideSamples.begin(), glideSamples.end());

        std::vector<float> steady;
        for (int b = 0; b < 20; ++b)
        {
            const auto block = renderBlock (*source);
            // Left and right must match sample for sample.
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (block.getSample (0, i), block.getSample (1, i));
            steady.insert (steady.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
        }
        all.insert (all.end(), steady.begin(), steady.end());

        // Twenty blocks of crossings pin the frequency to within 0.01 Hz.
        EXPECT_NEAR (measuredFrequency (steady), hertz (pitch), 0.01) << "pitch " << pitch;
        EXPECT_GT (*std::max_element (steady.begin(), steady.end()), 0.999f);
        // Exact equality: getFrequency must use the same formula as hertz.
        EXPECT_EQ (source->getFrequency(), hertz (pitch));
        highest = std::max (highest, hertz (pitch));

        // The glide from 440 Hz to 880 Hz moves a little every sample: its periods shorten one after another.
        if (pitch == 81.0)
        {
            const auto crossings = upwardCrossings (glideSamples);
            // At least five crossings give three successive periods to compare.
            ASSERT_GE (crossings.size(), 5u);
            for (size_t i = 2; i < crossings.size(); ++i)
                EXPECT_LT (crossings[i] - crossings[i - 1], crossings[i - 1] - crossings[i - 2]) << i;
        }
    }

    // The phase runs on across every block and pitch change: no step larger than
    // the highest frequency's.
    float largestStep = 0.0f;
    // A phase reset at a block or pitch change would show as a jump larger than the slope bound
    // below.
    for (size_t i = 1; i < all.size(); ++i)
        largestStep = std::max (largestStep, std::abs (all[i] - all[i - 1]));
    // A unit sine at f Hz changes by at most 2π·f/rate per sample; at 880 Hz and 48000 that is
    // about 0.115, with 0.1% slack.
    EXPECT_LE (largestStep, (float) (twoPi * highest / rate) * 1.001f);
}

TEST_F (GestureAudioSourceTest, GainRampFollowsApplyGainRampArithmetic)
{
    // With the constant expression "1", each output sample equals the gain envelope itself.
    synthesis.setExpression ("1");
    auto source = makeSource ("Basic\\Expr.txt");

    // Runs applyGainRamp over ones so that the expected values come from the same float
    // arithmetic, which allows the exact comparisons below.
    auto expectedRamp = [] (float from, float to, int n)
    {
        juce::AudioBuffer<float> ones (1, n);
        juce::FloatVectorOperations::fill (ones.getWritePointer (0), 1.0f, n);
        ones.applyGainRamp (0, 0, n, from, to);
        return ones;
    };

    // The first block at p = 0 ramps from silence to 0.25; no block starts at full scale.
    source->setParameters (60.0, 0.25, 0.0);
    auto block = renderBlock (*source);
    auto expected = expectedRamp (0.0f, 0.25f, blockSize);
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (block.getSample (0, i), expected.getSample (0, i)) << i;
    EXPECT_EQ (block.getSample (0, 0), 0.0f);
    // applyGainRamp stops one step short of its target, so the first block never reaches 0.25.
    EXPECT_LT (block.getSample (0, blockSize - 1), 0.25f);

    // Steady gain, then a change, ramps from where the previous block ended.
    block = renderBlock (*source);
    // Channel 1 is checked here; once steady, both ends of the block sit exactly at the gain.
    EXPECT_EQ (block.getSample (1, 0), 0.25f);
    EXPECT_EQ (block.getSample (1, blockSize - 1), 0.25f);

    source->setParameters (60.0, 0.75, 0.01);
    // A 100-sample block ramps over its own length, not over blockSize.
    block = renderBlock (*source, 100);
    expected = expectedRamp (0.25f, 0.75f, 100);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (block.getSample (0, i), expected.getSample (0, i)) << i;
}

TEST_F (GestureAudioSourceTest, FadesOutInTheBlockOfTheGesturesEndThenIsSilent)
{
    synthesis.setExpression ("1");
    auto source = makeSource ("Basic\\Expr.txt", 1.0); // 48000 samples long

    source->setParameters (60.0, 0.5, 0.5);
    // This block only gets past the ramp in from silence.
    renderBlock (*source);

    // 256 samples remain: this block reaches the end and ramps down to 0.
    source->setParameters (60.0, 0.5, 1.0 - 256.0 / rate);
    auto block = renderBlock (*source);
    juce::AudioBuffer<float> expected (1, blockSize);
    juce::FloatVectorOperations::fill (expected.getWritePointer (0), 1.0f, blockSize);
    expected.applyGainRamp (0, 0, blockSize, 0.5f, 0.0f);
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (block.getSample (0, i), expected.getSample (0, i));

    // Past the end the source writes silence.
    source->setParameters (60.0, 0.5, 1.0 + 256.0 / rate);
    EXPECT_TRUE (isSilent (renderBlock (*source)));

    // Back inside, it ramps up from silence again.
    source->setParameters (60.0, 0.5, 0.2);
    block = renderBlock (*source);
    // Re-entering the gesture starts the ramp again from 0.
    EXPECT_EQ (block.getSample (0, 0), 0.0f);
}

TEST_F (GestureAudioSourceTest, SilentOutsideTheGestureOrWithoutALength)
{
    struct Case { double position, length; };
    // Positions before, after and NaN, then lengths of zero, negative, infinite and NaN; every
    // case must render silence.
    const Case cases[] = { { -0.01, 1.0 }, { 1.01, 1.0 }, { std::nan (""), 1.0 },
                           { 0.0, 0.0 }, { 0.5, -1.0 }, { 0.5, std::numeric_limits<double>::infinity() },
                           { 0.5, std::nan ("") } };

    for (const auto& c : cases)
    {
        // A fresh source for each case, so no ramp or phase carries over.
        auto source = makeSource ("Basic\\Sine.txt", c.length);
        source->setParameters (69.0, 1.0, c.position);
        EXPECT_TRUE (isSilent (renderBlock (*source))) << c.position << " " << c.length;
    }
}

TEST_F (GestureAudioSourceTest, OscillatorIsChosenByItsFile)
{
    struct Case { const char* method; const char* file; int waveform; bool sounds; };
    // Only the method "BasicOscillator" with an exact backslash path picks an oscillator; any
    // other method, file or slash falls back to grains, which stay silent with no sound loaded.
    const Case cases[] = {
        { "BasicOscillator", "Basic\\Sine.txt", GestureAudioSource::sine, true },
        { "BasicOscillator", "Basic\\Saw.txt", GestureAudioSource::saw, true },
        { "BasicOscillator", "Basic\\Square.txt", GestureAudioSource::square, true },
        { "BasicOscillator", "Basic\\Expr.txt", GestureAudioSource::expressionWave, true },
        { "BasicOscillator", "Basic\\Other.txt", GestureAudioSource::grains, false },
        { "BasicOscillator", "Basic/Sine.txt", GestureAudioSource::grains, false },
        { "ResynthFromSampleV2", "Basic\\Sine.txt", GestureAudioSource::grains, false },
    };

    for (const auto& c : cases)
    {
        auto source = makeSource (c.file, 10.0, c.method);
        EXPECT_EQ (source->getWaveform(), c.waveform) << c.file;
        source->setParameters (69.0, 1.0, 0.5);
        // The first block is discarded because it ramps up from 0.
        renderBlock (*source);
        EXPECT_EQ (! isSilent (renderBlock (*source)), c.sounds) << c.method << " " << c.file;
    }
}

TEST_F (GestureAudioSourceTest, ExpressionOfTheSineMatchesTheSineOscillator)
{
    auto sine = makeSource ("Basic\\Sine.txt");
    auto expression = makeSource ("Basic\\Expr.txt");
    ASSERT_TRUE (expression->hasUsableExpression());

    int64_t worst = 0;
    // 57.3 appears twice so that the second block compares the two sources at a steady pitch after
    // the glide.
    for (double pitch : { 69.0, 57.3, 57.3, 90.0 })
    {
        sine->setParameters (pitch, 0.8, 0.3);
        expression->setParameters (pitch, 0.8, 0.3);
        const auto a = renderBlock (*sine);
        const auto b = renderBlock (*expression);
        for (int i = 0; i < blockSize; ++i)
            worst = std::max (worst, ulpDistance (a.getSample (0, i), b.getSample (0, i)));
    }
    EXPECT_LE (worst, 1);
}

TEST_F (GestureAudioSourceTest, BrokenExpressionsAreSilentAndNonFiniteValuesAreZero)
{
    // Found at construction: rendering never throws and writes silence.
    for (auto* text : { "sin(x", "", "y + 1", "x +* 2" })
    {
        synthesis.setExpression (text);
        std::unique_ptr<GestureAudioSource> source;
        // Parsing fails when the source is built, and that must not throw.
        ASSERT_NO_THROW (source = makeSource ("Basic\\Expr.txt"));
        EXPECT_FALSE (source->hasUsableExpression()) << text;
        source->setParameters (69.0, 1.0, 0.5);
        EXPECT_NO_THROW (EXPECT_TRUE (isSilent (renderBlock (*source))) << text);
    }

    // Values that are not finite, or too large for a float, are written as 0.
    for (auto* text : { "1/0", "sqrt(-1)", "inf", "1e300", "x < pi ? inf : -inf" })
    {
        synthesis.setExpression (text);
        auto source = makeSource ("Basic\\Expr.txt");
        EXPECT_TRUE (source->hasUsableExpression()) << text;
        source->setParameters (69.0, 1.0, 0.5);
        // The ramp block is skipped so that the check below sees a steady block.
        renderBlock (*source);
        EXPECT_TRUE (isSilent (renderBlock (*source))) << text;
    }

    synthesis.setExpression ("pi + epsilon - 3");
    auto constants = makeSource ("Basic\\Expr.txt");
    constants->setParameters (69.0, 1.0, 0.5);
    renderBlock (*constants);
    // epsilon is taken here as 1e-10; sample 7 is any sample of a steady block.
    EXPECT_FLOAT_EQ (renderBlock (*constants).getSample (0, 7), (float) (juce::MathConstants<double>::pi + 1e-10 - 3.0));
}

TEST_F (GestureAudioSourceTest, WritesChannelZeroAloneOrClearsChannelsBeyondTwo)
{
    auto source = makeSource ("Basic\\Square.txt");
    source->setParameters (69.0, 1.0, 0.5);
    renderBlock (*source);

    // A one-channel buffer receives the signal in channel 0 alone; a square at full gain has
    // magnitude 1.
    const auto mono = renderBlock (*source, blockSize, 1);
    EXPECT_EQ (std::abs (mono.getSample (0, 3)), 1.0f);

    const auto three = renderBlock (*source, blockSize, 3);
    EXPECT_EQ (std::abs (three.getSample (1, 5)), 1.0f);
    // In a three-channel buffer, channels 0 and 1 carry the signal and channel 2 is cleared.
    EXPECT_EQ (three.getMagnitude (2, 0, blockSize), 0.0f);
}

TEST_F (GestureAudioSourceTest, GrainBuffersComeOnlyWithAnAnalysedSound)
{
    // Prepared without a sound, or with one still analysing: silent, and no buffers
    // (a project of thousands of such gestures must not cost a quarter megabyte each).
    auto source = makeSource ("Voice\\Hello.wav", 2.0, "ResynthFromSampleV2");
    source->setParameters (60.0, 1.0, 0.5);
    EXPECT_TRUE (isSilent (renderBlock (*source)));

    juce::ThreadPool pool (1);
    // A mosaic for a missing file that has not yet published any analysis.
    AudioMosaic::Ptr unfinished (new AudioMosaic ("%UserSounds%/Missing.wav", nullptr, pool, rate));
    source->setMosaic (unfinished);
    EXPECT_TRUE (isSilent (renderBlock (*source)));
    // Until analysis arrives, every grain buffer length stays 0.
    for (int length : { source->getGrainLength(), source->getCrossfadeLength(), source->getRingLength() })
        EXPECT_EQ (length, 0);

    // Once the sound is analysed its gesture hands the news on (message thread),
    // and the buffers fit the prepared rate and block size.
    unfinished->publishAnalysis (48000);
    // After publication, prepareGrains must be called for the buffers to be allocated.
    source->prepareGrains();
    EXPECT_EQ (source->getGrainLength(), 7200);
    EXPECT_EQ (source->getCrossfadeLength(), 2400);
    // The ring holds three grains: 21600 samples.
    EXPECT_EQ (source->getRingLength(), 3 * 7200);

    // A sound that is analysed already brings its buffers with it.
    auto longBlocks = std::make_unique<GestureAudioSource> ("ResynthFromSampleV2", "a.wav", 1.0);
    // Prepared with 10000-sample blocks and no mosaic yet, so there is no ring.
    longBlocks->prepareToPlay (10000, rate);
    EXPECT_EQ (longBlocks->getRingLength(), 0);
    longBlocks->setMosaic (unfinished);
    // Setting an already analysed mosaic allocates at once, and the ring becomes three blocks of
    // 10000.
    EXPECT_EQ (longBlocks->getRingLength(), 30000);
    // Drops this source's reference to the shared mosaic before the test ends.
    source->setMosaic (nullptr);
}
