// The probabilistic Yin tracker as a plug-in: descriptors, per-block features and the final pass.

#include "TestSignals.h"

#include "audio/pitch/PYIN.h"
#include "audio/pitch/VampYin.h"
#include "audio/pitch/YinLagFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numeric>

using namespace testsignals;

namespace
{
// Exercises the PYIN plug-in through its Vamp interface: the descriptors and parameters it
// reports, the sizes initialise accepts, the per-block features from process, and the smoothed
// pitch track and notes that getRemainingFeatures computes from the blocks kept since the last
// reset. The helper run slides a 2048-sample window in steps of 256 over a signal and passes each
// window's start as its timestamp. Calling getOutputDescriptors changes how process files its
// features, so tests that read outputs by number call it before processing. The rate 44100 is
// shared by every tracker here.
constexpr float rate = 44100.0f;

// Runs the tracker over the signal in blocks of 2048 samples every 256.
std::vector<Vamp::Plugin::FeatureSet> run(PYIN& tracker, const std::vector<float>& signal)
{
    std::vector<Vamp::Plugin::FeatureSet> results;
    // The loop stops at the last full window, so a signal shorter than 2048 samples gives no
    // results and samples after the last window are dropped; 4096 samples give starts 0, 256, ...,
    // 2048, nine windows.
    for (size_t start = 0; start + 2048 <= signal.size(); start += 256)
    {
        const float* block = signal.data() + start;
        // process takes an array of channel pointers, so the single mono channel is passed as the
        // address of one pointer; the timestamp is the window's first sample converted at 44100
        // Hz, the same as rate.
        results.push_back(tracker.process(&block, Vamp::RealTime::frame2RealTime(static_cast<long>(start), 44100)));
    }
    return results;
}

// Joins the pieces end to end in the given order; the tests use it to put silences around tones.
std::vector<float> concatenate(std::initializer_list<std::vector<float>> parts)
{
    std::vector<float> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

TEST(PYIN, DescribesItself)
{
    PYIN tracker(rate);
    EXPECT_EQ(tracker.getIdentifier(), "pyin");
    EXPECT_EQ(tracker.getName(), "pYin");
    EXPECT_EQ(tracker.getDescription(), "Monophonic pitch and note tracking based on a probabilistic Yin extension.");
    EXPECT_EQ(tracker.getPluginVersion(), 1);
    EXPECT_TRUE(tracker.getPrograms().empty());
    EXPECT_EQ(tracker.getInputDomain(), Vamp::Plugin::TimeDomain);
    EXPECT_EQ(tracker.getPreferredBlockSize(), 2048u);
    EXPECT_EQ(tracker.getPreferredStepSize(), 256u);

    const auto parameters = tracker.getParameterDescriptors();
    ASSERT_EQ(parameters.size(), 2u);
    EXPECT_EQ(parameters[0].identifier, "threshdistr");
    EXPECT_EQ(parameters[0].name, "Yin threshold distribution");
    EXPECT_EQ(parameters[0].maxValue, 7.0f);
    EXPECT_EQ(parameters[0].defaultValue, 2.0f);
    // Eight named distributions, one for each value from 0 up to maxValue 7.
    ASSERT_EQ(parameters[0].valueNames.size(), 8u);
    EXPECT_EQ(parameters[0].valueNames[4], "Beta (mean 0.30)");
    EXPECT_EQ(parameters[1].identifier, "outputunvoiced");
    EXPECT_EQ(parameters[1].name, "Output estimates classified as unvoiced?");
    EXPECT_EQ(parameters[1].valueNames,
              (std::vector<std::string>{"No", "Yes", "Yes, as negative frequencies"}));

    // Block 4096 and step 512 are used here so the expected output rate is rate / 512 and the
    // salience bin count 2048 is half this block.
    ASSERT_TRUE(tracker.initialise(1, 512, 4096));
    const auto outputs = tracker.getOutputDescriptors();
    const std::vector<std::string> identifiers{"f0candidates", "f0probs", "voicedprob",
                                               "candidatesalience", "smoothedpitchtrack", "notes"};
    ASSERT_EQ(outputs.size(), identifiers.size());
    for (size_t i = 0; i < outputs.size(); ++i)
        EXPECT_EQ(outputs[i].identifier, identifiers[i]);
    EXPECT_EQ(outputs[1].description, "Probabilities  of estimated fundamental frequency candidates.");
    EXPECT_EQ(outputs[3].binCount, 2048u);
    EXPECT_FLOAT_EQ(outputs[0].sampleRate, rate / 512.0f);
    EXPECT_EQ(outputs[5].sampleType, Vamp::Plugin::OutputDescriptor::VariableSampleRate);
    EXPECT_TRUE(outputs[5].hasDuration);
}

TEST(PYIN, KnowsOnlyItsParameters)
{
    PYIN tracker(rate);
    // lowampsuppression is not one of the two descriptors, yet it has a value of its own that can
    // be set and read back; an unknown name is ignored on set and reads as 0.
    EXPECT_EQ(tracker.getParameter("threshdistr"), 2.0f);
    EXPECT_EQ(tracker.getParameter("lowampsuppression"), 0.3f);
    tracker.setParameter("outputunvoiced", 2.0f);
    tracker.setParameter("lowampsuppression", 0.1f);
    tracker.setParameter("nonsense", 5.0f);
    EXPECT_EQ(tracker.getParameter("outputunvoiced"), 2.0f);
    EXPECT_EQ(tracker.getParameter("lowampsuppression"), 0.1f);
    EXPECT_EQ(tracker.getParameter("nonsense"), 0.0f);
}

TEST(PYIN, InitialiseRefusesOtherChannelCountsAndBlockSizes)
{
    PYIN tracker(rate);
    // Only one channel is accepted, and a block of 2000 or 0 is refused while 1024 with step 128
    // passes.
    EXPECT_FALSE(tracker.initialise(2, 256, 2048));
    EXPECT_FALSE(tracker.initialise(0, 256, 2048));
    EXPECT_FALSE(tracker.initialise(1, 256, 2000));
    EXPECT_FALSE(tracker.initialise(1, 256, 0));
    EXPECT_TRUE(tracker.initialise(1, 128, 1024));
}

TEST(PYIN, FilesEveryBlockFeatureUnderOutputZeroUntilDescribed)
{
    PYIN tracker(rate);  // never initialised: blocks of 2048
    const std::vector<float> tone = sine(440.0, 44100, 0.1);
    const float* block = tone.data();
    const Vamp::RealTime start(1, 0);

    // Before getOutputDescriptors has been called, all four per-block features come back together
    // under output 0, in output order.
    auto features = tracker.process(&block, start);
    ASSERT_EQ(features.size(), 1u);
    const auto all = features[0];
    ASSERT_EQ(all.size(), 4u);
    ASSERT_EQ(all[0].values.size(), 1u);  // one candidate for a clean tone
    // cents gives the distance from 440 Hz; a clean sine must land within one cent.
    EXPECT_NEAR(cents(all[0].values[0], 440.0), 0.0, 1.0);
    // Every threshold falls into the one dip: its probability is the whole distribution.
    const auto& weights = yinThresholdDistribution(2);
    EXPECT_NEAR(all[1].values[0], std::accumulate(weights.begin(), weights.end(), 0.0), 1e-4);
    // With a single candidate the voiced probability equals that candidate's probability.
    EXPECT_FLOAT_EQ(all[2].values[0], all[1].values[0]);
    // 1024 salience values, half the default block of 2048.
    EXPECT_EQ(all[3].values.size(), 1024u);
    for (const auto& feature : all)
    {
        EXPECT_TRUE(feature.hasTimestamp);
        EXPECT_FALSE(feature.hasDuration);
        // Each feature is stamped 512 samples after the block's start, a quarter of the 2048 block
        // and about 11.6 ms at 44100 Hz.
        EXPECT_EQ(feature.timestamp, start + Vamp::RealTime::frame2RealTime(512, 44100));
    }

    // Only the call matters: once outputs have been described, each feature is filed under its own
    // output number 0 to 3.
    tracker.getOutputDescriptors();
    features = tracker.process(&block, start);
    ASSERT_EQ(features.size(), 4u);
    for (int output = 0; output < 4; ++output)
        EXPECT_EQ(features[output].size(), 1u);
    // The same block gives the same probabilities as before, so the first call leaves nothing that
    // changes them.
    EXPECT_EQ(features[1][0].values, all[1].values);
}

TEST(PYIN, SilenceHasNoCandidate)
{
    PYIN tracker(rate);
    const std::vector<float> silence(2048, 0.0f);
    const float* block = silence.data();
    // Zero input yields no candidate and no probability, and a voiced probability of exactly 0.
    const auto features = tracker.process(&block, Vamp::RealTime::zeroTime);
    const auto& all = features.at(0);
    EXPECT_TRUE(all[0].values.empty());
    EXPECT_TRUE(all[1].values.empty());
    EXPECT_EQ(all[2].values, std::vector<float>{0.0f});
}

TEST(PYIN, ThresholdDistributionIsTruncatedAtReset)
{
    // A tone with a weak subharmonic: a shallow dip at its period, a deep one at twice it.
    std::vector<float> signal = sine(440.0, 44100, 0.1, 0.5);
    const std::vector<float> sub = sine(220.0, 44100, 0.1, 0.3);
    for (size_t n = 0; n < signal.size(); ++n)
        signal[n] += sub[n];
    const float* block = signal.data();

    // A fresh tracker per distribution keeps earlier settings and blocks out; setParameter comes
    // before initialise, and the probabilities feature of the single block is returned.
    const auto probabilities = [&](float distribution) {
        PYIN tracker(rate);
        tracker.setParameter("threshdistr", distribution);
        tracker.initialise(1, 256, 2048);
        return tracker.process(&block, Vamp::RealTime::zeroTime).at(0).at(1).values;
    };
    const std::vector<float> single = probabilities(7.0f);  // all at the first dip below 0.20
    ASSERT_EQ(single.size(), 1u);
    EXPECT_FLOAT_EQ(single[0], 1.0f);
    // 7.9 gives the same result as 7, so the value is cut down to a whole distribution number.
    EXPECT_EQ(probabilities(7.9f), single);
    EXPECT_EQ(probabilities(8.0f).size(), 2u);  // uniform: both dips
}

TEST(PYIN, FinalPassWithoutBlocksIsEmpty)
{
    PYIN tracker(rate);
    // With no blocks kept, the final pass returns no outputs at all.
    EXPECT_TRUE(tracker.getRemainingFeatures().empty());
}

TEST(PYIN, FinalPassSmoothsThePitchAndFindsTheNotes)
{
    PYIN tracker(rate);
    ASSERT_TRUE(tracker.initialise(1, 256, 2048));
    tracker.getOutputDescriptors();
    // Half a second of silence at 44100 Hz around each tone puts the 440 Hz sine at 0.5 s and the
    // 330 Hz saw at 0.5 + 1 + 0.5 = 2.0 s.
    const std::vector<float> silence(22050, 0.0f);
    run(tracker, concatenate({silence, sine(440.0, 44100, 1.0), silence, saw(330.0, 44100, 1.0), silence}));

    const auto features = tracker.getRemainingFeatures();
    // Output 4 is the smoothed pitch track and output 5 the notes, in the order of the output
    // identifiers.
    ASSERT_EQ(features.count(4), 1u);
    size_t near440 = 0, near330 = 0;
    for (const auto& feature : features.at(4))
    {
        ASSERT_EQ(feature.values.size(), 1u);
        const float pitch = feature.values[0];
        ASSERT_GE(pitch, 0.0f);  // unvoiced blocks are left out
        near440 += std::fabs(cents(pitch, 440.0)) < 5.0;
        near330 += std::fabs(cents(pitch, 330.0)) < 5.0;
    }
    // One second of tone spans about 44100 / 256 = 172 steps, so more than 150 values within 5
    // cents means most of each tone's blocks.
    EXPECT_GT(near440, 150u);
    EXPECT_GT(near330, 150u);

    ASSERT_EQ(features.count(5), 1u);
    const auto& notes = features.at(5);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_NEAR(cents(notes[0].values[0], 440.0), 0.0, 5.0);
    EXPECT_NEAR(cents(notes[1].values[0], 330.0), 0.0, 5.0);
    // Onsets and durations, within about a block.
    EXPECT_NEAR(notes[0].timestamp.sec + notes[0].timestamp.nsec * 1e-9, 0.5, 0.06);
    EXPECT_NEAR(notes[0].duration.sec + notes[0].duration.nsec * 1e-9, 1.0, 0.1);
    EXPECT_NEAR(notes[1].timestamp.sec + notes[1].timestamp.nsec * 1e-9, 2.0, 0.06);
    for (const auto& note : notes)
        EXPECT_TRUE(note.hasDuration);
}

TEST(PYIN, UnvoicedBlocksFollowTheOutputUnvoicedParameter)
{
    // 11025 samples are a quarter second of silence, so the signal holds both unvoiced and voiced
    // blocks.
    const std::vector<float> signal = concatenate({std::vector<float>(11025, 0.0f), sine(220.0, 44100, 0.5)});
    size_t blocks = 0;
    for (float mode : {0.0f, 1.0f, 2.0f})
    {
        PYIN tracker(rate);
        tracker.setParameter("outputunvoiced", mode);
        ASSERT_TRUE(tracker.initialise(1, 256, 2048));
        tracker.getOutputDescriptors();
        blocks = run(tracker, signal).size();
        const auto track = tracker.getRemainingFeatures().at(4);
        size_t negative = 0;
        for (const auto& feature : track)
            negative += feature.values[0] < 0.0f;
        // Mode 0 leaves unvoiced blocks out of the track; modes 1 and 2 keep one value per block,
        // and only mode 2 reports the unvoiced ones as negative frequencies.
        if (mode == 0.0f)
        {
            EXPECT_LT(track.size(), blocks);
            EXPECT_EQ(negative, 0u);
        }
        else
        {
            EXPECT_EQ(track.size(), blocks);
            EXPECT_EQ(negative > 0, mode == 2.0f);
        }
    }
}

TEST(PYIN, UnusableSampleRatesGiveNoTimeOffsetInsteadOfCrashing)
{
    // Rates that round to no whole sample per second: the block's time offset cannot be
    // computed, and the features keep the block's own timestamp.
    const std::vector<float> tone = sine(440.0, 44100, 0.1);
    const float* block = tone.data();
    const Vamp::RealTime start(3, 0);
    for (float badRate : {0.0f, 0.4f, std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(), 1.0e30f})
    {
        // The same checks run on both plug-in classes through their common Vamp::Plugin base.
        std::vector<std::unique_ptr<Vamp::Plugin>> plugins;
        plugins.push_back(std::make_unique<PYIN>(badRate));
        plugins.push_back(std::make_unique<VampYin>(badRate));
        for (const auto& plugin : plugins)
        {
            // No initialise is called, so the default block of 2048 is used; the 0.1 s tone
            // supplies 4410 samples, enough for one block.
            const auto features = plugin->process(&block, start);
            ASSERT_EQ(features.count(0), 1u) << badRate;
            for (const auto& feature : features.at(0))
                EXPECT_EQ(feature.timestamp, start) << plugin->getIdentifier() << " " << badRate;
            // The final pass is run too at each bad rate; it only has to return.
            plugin->getRemainingFeatures();
        }
    }
}

TEST(PYIN, ResetForgetsTheKeptBlocks)
{
    PYIN tracker(rate);
    ASSERT_TRUE(tracker.initialise(1, 256, 2048));
    run(tracker, sine(440.0, 44100, 0.2));
    // reset drops the blocks that process kept, so the final pass has nothing to work on.
    tracker.reset();
    EXPECT_TRUE(tracker.getRemainingFeatures().empty());
}
} // namespace
