// The frame analyser and the plain Yin plug-in.

#include "TestSignals.h"

#include "audio/pitch/VampYin.h"
#include "audio/pitch/Yin.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testsignals;

namespace
{
// Converts the float generators' output to the double buffers the analyser takes.
std::vector<double> toDouble(const std::vector<float>& samples)
{
    return {samples.begin(), samples.end()};
}

TEST(Yin, PlainAnalysisOfASine)
{
    const Yin yin(2048, 44100, 0.15);
    // 0.05 s at 44100 Hz gives 2205 samples, enough to fill the 2048-sample frame.
    const YinResult result = yin.process(toDouble(sine(440.0, 44100, 0.05)).data());
    EXPECT_NEAR(cents(result.f0, 440.0), 0.0, 1.0);
    EXPECT_GT(result.periodicity, 0.99);
    // A sine of amplitude 0.5 has rms 0.5/√2, about 0.354.
    EXPECT_NEAR(result.rms, 0.5 / std::sqrt(2.0), 0.01);
    // Salience holds half the frame, 1024 lags for 2048, and plain analysis fills no candidates.
    EXPECT_EQ(result.salience.size(), 1024u);
    EXPECT_TRUE(result.candidates.empty());
}

TEST(Yin, PlainAnalysisMarksAnUnvoicedEstimateNegative)
{
    const Yin yin(2048, 44100, 0.15);
    const YinResult silence = yin.process(std::vector<double>(2048, 0.0).data());
    EXPECT_LT(silence.f0, 0.0);
    EXPECT_EQ(silence.periodicity, 0.0);
    EXPECT_EQ(silence.rms, 0.0);
}

TEST(Yin, ProbabilisticAnalysisOfASine)
{
    Yin yin(1024, 48000);
    // Built for 1024 and resized before use; 0.1 s at 48000 Hz gives 4800 samples for the 4096
    // frame, which yields 2048 salience values.
    yin.setFrameSize(4096);
    const YinResult result = yin.processProbabilisticYin(toDouble(sine(110.0, 48000, 0.1)).data());
    ASSERT_EQ(result.candidates.size(), 1u);
    EXPECT_NEAR(cents(result.candidates[0].first, 110.0), 0.0, 1.0);
    EXPECT_EQ(result.salience.size(), 2048u);
    // The probabilistic path reports its pitch only through the candidates and leaves f0 at 0.
    EXPECT_EQ(result.f0, 0.0);
}

TEST(Yin, ReusedAcrossFramesSizesAndCopiesMatchesAFreshAnalyser)
{
    // The difference function's transforms are prepared once per frame size and reused.
    const std::vector<double> noise = toDouble(gaussianNoise(4096, 0.3, 11));
    // 4410 samples, like the 4096 of noise, cover the largest frame used below.
    const std::vector<double> tone = toDouble(saw(196.0, 44100, 0.1));
    const auto expectSame = [](const YinResult& a, const YinResult& b, size_t frame) {
        EXPECT_EQ(a.salience, b.salience) << frame;
        EXPECT_EQ(a.candidates, b.candidates) << frame;
        EXPECT_EQ(a.f0, b.f0) << frame;
    };

    Yin reused(2048, 44100, 0.15);
    // Sizes grow, shrink and return to 2048, and results are compared with exact equality, so
    // state left over from an earlier size would show.
    for (size_t frame : {2048u, 4096u, 1024u, 2048u})
    {
        reused.setFrameSize(frame);
        const Yin fresh(frame, 44100, 0.15);
        // Noise again after the tone checks that nothing from one frame carries into the next.
        for (const auto* input : {&noise, &tone, &noise})
        {
            expectSame(reused.processProbabilisticYin(input->data()), fresh.processProbabilisticYin(input->data()), frame);
            expectSame(reused.process(input->data()), fresh.process(input->data()), frame);
        }
    }

    Yin assigned(4096, 44100, 0.15);
    // Assigning a 2048 analyser into a 4096 one, and copying it, must both give the results of a
    // fresh 2048 analyser.
    assigned = reused;
    const Yin copy(reused);
    const Yin fresh(2048, 44100, 0.15);
    expectSame(assigned.processProbabilisticYin(tone.data()), fresh.processProbabilisticYin(tone.data()), 2048);
    expectSame(copy.processProbabilisticYin(tone.data()), fresh.processProbabilisticYin(tone.data()), 2048);
}

TEST(VampYin, DescribesItself)
{
    VampYin plugin(44100.0f);
    EXPECT_EQ(plugin.getIdentifier(), "yin");
    EXPECT_EQ(plugin.getName(), "Yin");
    const auto parameters = plugin.getParameterDescriptors();
    ASSERT_EQ(parameters.size(), 2u);
    EXPECT_EQ(parameters[0].identifier, "yinThreshold");
    EXPECT_FLOAT_EQ(parameters[0].quantizeStep, 0.025f);
    EXPECT_EQ(parameters[1].defaultValue, 2.0f);
    EXPECT_EQ(plugin.getParameter("lowampsuppression"), 0.0f);

    const auto outputs = plugin.getOutputDescriptors();
    ASSERT_EQ(outputs.size(), 4u);
    EXPECT_EQ(outputs[0].identifier, "f0");
    EXPECT_EQ(outputs[1].identifier, "periodicity");
    EXPECT_EQ(outputs[2].identifier, "rms");
    EXPECT_EQ(outputs[3].identifier, "salience");
    EXPECT_EQ(outputs[3].binCount, 1024u);
    // Two channels are refused, and so is a 3000-sample block; one channel with step 256 and block
    // 2048 is accepted in the tests below.
    EXPECT_FALSE(plugin.initialise(2, 256, 2048));
    EXPECT_FALSE(plugin.initialise(1, 256, 3000));
}

TEST(VampYin, OutputUnvoicedChoosesHowAnUnvoicedF0IsReported)
{
    // A tone in strong noise: its dip stays above a threshold of 0.025, so it is unvoiced.
    std::vector<float> signal = sine(440.0, 44100, 0.05, 0.5);
    const std::vector<float> noise = gaussianNoise(signal.size(), 0.1, 3);
    for (size_t n = 0; n < signal.size(); ++n)
        signal[n] += noise[n];
    const float* block = signal.data();

    // Mode 0 leaves the f0 output empty for this unvoiced frame, mode 1 reports it positive and
    // mode 2 negative; periodicity, rms and salience come out in every mode.
    for (float mode : {0.0f, 1.0f, 2.0f})
    {
        VampYin plugin(44100.0f);
        plugin.setParameter("yinThreshold", 0.025f);
        plugin.setParameter("outputunvoiced", mode);
        ASSERT_TRUE(plugin.initialise(1, 256, 2048));
        plugin.getOutputDescriptors();
        auto features = plugin.process(&block, Vamp::RealTime::zeroTime);
        EXPECT_EQ(features[2].size(), 1u);
        EXPECT_EQ(features[3].size(), 1u);
        ASSERT_EQ(features[1].size(), 1u);
        // 0.975 is one minus the threshold set above.
        EXPECT_LT(features[1][0].values[0], 0.975f);
        if (mode == 0.0f)
        {
            EXPECT_TRUE(features[0].empty());
            continue;
        }
        ASSERT_EQ(features[0].size(), 1u);
        const float f0 = features[0][0].values[0];
        // The deepest dip lies at a multiple of the period.
        const double multiple = std::round(440.0 / std::fabs(f0));
        // An estimate at a sub-multiple of 440, such as 220 or about 146.7, rounds to a multiple
        // of 2 or 3, and that multiple must bring it within 20 cents of 440.
        EXPECT_GE(multiple, 1.0);
        EXPECT_NEAR(cents(std::fabs(f0) * multiple, 440.0), 0.0, 20.0);
        EXPECT_EQ(f0 < 0.0f, mode == 2.0f);
    }
}

TEST(VampYin, VoicedF0IsReportedInEveryMode)
{
    // A clean 330 Hz sine is voiced at the default threshold, so f0 is reported within a cent in
    // all three modes.
    const std::vector<float> signal = sine(330.0, 44100, 0.05);
    const float* block = signal.data();
    for (float mode : {0.0f, 1.0f, 2.0f})
    {
        VampYin plugin(44100.0f);
        plugin.setParameter("outputunvoiced", mode);
        ASSERT_TRUE(plugin.initialise(1, 256, 2048));
        plugin.getOutputDescriptors();
        const auto features = plugin.process(&block, Vamp::RealTime::zeroTime);
        ASSERT_EQ(features.at(0).size(), 1u);
        EXPECT_NEAR(cents(features.at(0)[0].values[0], 330.0), 0.0, 1.0);
    }
}
} // namespace
