#include "AudioTestSupport.h"

#include <limits>

using namespace audiotest;

namespace
{
constexpr double twoPi = 6.283185307179586;

// The oscillator's phase and frequency, stepped as the source does.
struct ReferenceOscillator
{
    double phase = 0.0, frequency = 440.0;

    std::vector<double> phasesForBlock (double pitch, int n)
    {
        std::vector<double> phases;
        const double target = 440.0 * std::pow (2.0, (pitch - 69.0) / 12.0);
        const double step = (target - frequency) / n;
        double increment = twoPi * frequency / rate;
        for (int i = 0; i < n; ++i)
        {
            phases.push_back (phase);
            if (target != frequency)
            {
                frequency += step;
                increment = twoPi * frequency / rate;
            }
            phase = std::fmod (phase + increment, twoPi);
        }
        frequency = target;
        return phases;
    }
};

struct GestureAudioSourceTest : ::testing::Test
{
    TestContext ctx;
    SynthesisFolder synthesis { ctx };
};
} // namespace

TEST (OscillatorValues, SquareSawAndSineAtTheirEdges)
{
    const double pi = 3.141592653589793;
    EXPECT_EQ (GestureAudioSource::oscillatorValue (GestureAudioSource::square, pi), 1.0f);
    EXPECT_EQ (GestureAudioSource::oscillatorValue (GestureAudioSource::square, std::nextafter (pi, 0.0)), -1.0f);
    EXPECT_EQ (GestureAudioSource::oscillatorValue (GestureAudioSource::square, 0.0), -1.0f);

    const double belowTwoPi = std::nextafter (twoPi, 0.0);
    EXPECT_EQ (GestureAudioSource::oscillatorValue (GestureAudioSource::saw, 0.0), 0.0f);
    EXPECT_LT (GestureAudioSource::oscillatorValue (GestureAudioSource::saw, belowTwoPi), 2.0f);

    float previousSaw = -1.0f;
    int64_t worstSine = 0;
    for (int i = 0; i <= 200000; ++i)
    {
        const double phase = i == 200000 ? belowTwoPi : twoPi * i / 200000.0;
        const auto saw = GestureAudioSource::oscillatorValue (GestureAudioSource::saw, phase);
        ASSERT_GE (saw, 0.0f);
        ASSERT_LT (saw, 2.0f);
        ASSERT_GE (saw, previousSaw);
        previousSaw = saw;

        worstSine = std::max (worstSine, ulpDistance (GestureAudioSource::oscillatorValue (GestureAudioSource::sine, phase),
                                                      (float) std::sin (phase)));
    }
    for (double phase : { 1e-300, 1e-9, pi / 2, pi, std::nextafter (pi, 4.0), 3 * pi / 2, belowTwoPi })
        worstSine = std::max (worstSine, ulpDistance (GestureAudioSource::oscillatorValue (GestureAudioSource::sine, phase),
                                                      (float) std::sin (phase)));
    EXPECT_LE (worstSine, 1);
}

TEST_F (GestureAudioSourceTest, SineGlidesPerSampleAndLandsOnTheTargetFrequency)
{
    auto source = makeSource ("Basic\\Sine.txt");
    ReferenceOscillator reference;

    // Pitch 69 stays at 440 Hz; then 69 -> 81 glides from 440 Hz to 880 Hz over one block.
    const double pitches[] = { 69.0, 69.0, 81.0, 74.5 };
    for (size_t b = 0; b < std::size (pitches); ++b)
    {
        source->setParameters (pitches[b], 1.0, 0.5);
        const auto block = renderBlock (*source);
        const auto phases = reference.phasesForBlock (pitches[b], blockSize);

        EXPECT_EQ (source->getFrequency(), 440.0 * std::pow (2.0, (pitches[b] - 69.0) / 12.0));
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (block.getSample (0, i), block.getSample (1, i));

        // The first block ramps in from silence; the others run at gain 1.
        if (b == 0)
            continue;

        int64_t worst = 0;
        for (int i = 0; i < blockSize; ++i)
            worst = std::max (worst, ulpDistance (block.getSample (0, i), (float) std::sin (phases[(size_t) i])));
        EXPECT_LE (worst, 1) << "block " << b;
    }
    EXPECT_EQ (source->getFrequency(), 440.0 * std::pow (2.0, 5.5 / 12.0));
}

TEST_F (GestureAudioSourceTest, GainRampFollowsApplyGainRampArithmetic)
{
    synthesis.setExpression ("1");
    auto source = makeSource ("Basic\\Expr.txt");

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
    EXPECT_LT (block.getSample (0, blockSize - 1), 0.25f);

    // Steady gain, then a change, ramps from where the previous block ended.
    block = renderBlock (*source);
    EXPECT_EQ (block.getSample (1, 0), 0.25f);
    EXPECT_EQ (block.getSample (1, blockSize - 1), 0.25f);

    source->setParameters (60.0, 0.75, 0.01);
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
    renderBlock (*source);

    // 256 samples remain: this block reaches the end and ramps down to 0.
    source->setParameters (60.0, 0.5, 1.0 - 256.0 / rate);
    auto block = renderBlock (*source);
    juce::AudioBuffer<float> expected (1, blockSize);
    juce::FloatVectorOperations::fill (expected.getWritePointer (0), 1.0f, blockSize);
    expected.applyGainRamp (0, 0, blockSize, 0.5f, 0.0f);
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (block.getSample (0, i), expected.getSample (0, i));

    source->setParameters (60.0, 0.5, 1.0 + 256.0 / rate);
    EXPECT_TRUE (isSilent (renderBlock (*source)));

    // Back inside, it ramps up from silence again.
    source->setParameters (60.0, 0.5, 0.2);
    block = renderBlock (*source);
    EXPECT_EQ (block.getSample (0, 0), 0.0f);
}

TEST_F (GestureAudioSourceTest, SilentOutsideTheGestureOrWithoutALength)
{
    struct Case { double position, length; };
    const Case cases[] = { { -0.01, 1.0 }, { 1.01, 1.0 }, { std::nan (""), 1.0 },
                           { 0.0, 0.0 }, { 0.5, -1.0 }, { 0.5, std::numeric_limits<double>::infinity() },
                           { 0.5, std::nan ("") } };

    for (const auto& c : cases)
    {
        auto source = makeSource ("Basic\\Sine.txt", c.length);
        source->setParameters (69.0, 1.0, c.position);
        EXPECT_TRUE (isSilent (renderBlock (*source))) << c.position << " " << c.length;
    }
}

TEST_F (GestureAudioSourceTest, OscillatorIsChosenByItsFile)
{
    struct Case { const char* method; const char* file; int waveform; bool sounds; };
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
        renderBlock (*source);
        EXPECT_TRUE (isSilent (renderBlock (*source))) << text;
    }

    synthesis.setExpression ("pi + epsilon - 3");
    auto constants = makeSource ("Basic\\Expr.txt");
    constants->setParameters (69.0, 1.0, 0.5);
    renderBlock (*constants);
    EXPECT_FLOAT_EQ (renderBlock (*constants).getSample (0, 7), (float) (juce::MathConstants<double>::pi + 1e-10 - 3.0));
}

TEST_F (GestureAudioSourceTest, WritesChannelZeroAloneOrClearsChannelsBeyondTwo)
{
    auto source = makeSource ("Basic\\Square.txt");
    source->setParameters (69.0, 1.0, 0.5);
    renderBlock (*source);

    const auto mono = renderBlock (*source, blockSize, 1);
    EXPECT_EQ (std::abs (mono.getSample (0, 3)), 1.0f);

    const auto three = renderBlock (*source, blockSize, 3);
    EXPECT_EQ (std::abs (three.getSample (1, 5)), 1.0f);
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
    AudioMosaic::Ptr unfinished (new AudioMosaic ("%UserSounds%/Missing.wav", nullptr, pool, rate));
    source->setMosaic (unfinished);
    EXPECT_TRUE (isSilent (renderBlock (*source)));
    for (int length : { source->getGrainLength(), source->getCrossfadeLength(), source->getRingLength() })
        EXPECT_EQ (length, 0);

    // Once the sound is analysed its gesture hands the news on (message thread),
    // and the buffers fit the prepared rate and block size.
    unfinished->publishAnalysis (48000);
    source->prepareGrains();
    EXPECT_EQ (source->getGrainLength(), 7200);
    EXPECT_EQ (source->getCrossfadeLength(), 2400);
    EXPECT_EQ (source->getRingLength(), 3 * 7200);

    // A sound that is analysed already brings its buffers with it.
    auto longBlocks = std::make_unique<GestureAudioSource> ("ResynthFromSampleV2", "a.wav", 1.0);
    longBlocks->prepareToPlay (10000, rate);
    EXPECT_EQ (longBlocks->getRingLength(), 0);
    longBlocks->setMosaic (unfinished);
    EXPECT_EQ (longBlocks->getRingLength(), 30000);
    source->setMosaic (nullptr);
}
