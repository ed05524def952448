// The hidden Markov models of the final pass and their decoder.

#include "audio/pitch/MonoNote.h"
#include "audio/pitch/MonoNoteHMM.h"
#include "audio/pitch/MonoPitch.h"
#include "audio/pitch/MonoPitchHMM.h"
#include "audio/pitch/SparseHMM.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numeric>
#include <stdexcept>

namespace
{
using Candidates = std::vector<std::pair<double, double>>;

// Checks the hidden Markov models behind the final pass: the SparseHMM decoder on small hand-built
// models, the state layout, transition sums and observation probabilities of MonoPitchHMM and
// MonoNoteHMM, and the MonoPitch and MonoNote front ends that turn per-block candidate lists into
// a pitch track and note frames. Candidates are pairs of MIDI pitch and probability, so midi
// converts a frequency with 440 Hz as 69, making 110 Hz 45. outgoing sums a model's transition
// probabilities per source state so the tests can require each to total one.
double midi(double frequency)
{
    return 69.0 + 12.0 * std::log2(frequency / 440.0);
}

// Sum of the outgoing transition probabilities of each state that has any.
std::map<size_t, double> outgoing(const SparseHMM& hmm)
{
    std::map<size_t, double> sums;
    for (size_t k = 0; k < hmm.transitionFrom.size(); ++k)
        sums[hmm.transitionFrom[k]] += hmm.transitionProbability[k];
    return sums;
}

TEST(SparseHMM, DecodesTheMostLikelyPath)
{
    // Two sticky states that stay with 0.9 and switch with 0.1; for the single block below, 0.6 ×
    // 0.3 = 0.18 against 0.4 × 0.7 = 0.28, so state 1 wins.
    SparseHMM hmm;
    hmm.initialProbabilities = {0.6, 0.4};
    hmm.transitionFrom = {0, 0, 1, 1};
    hmm.transitionTo = {0, 1, 0, 1};
    hmm.transitionProbability = {0.9, 0.1, 0.1, 0.9};

    // A single block: the largest initial-times-observation value.
    EXPECT_EQ(hmm.decode({{0.3, 0.7}}), (std::vector<int>{1}));
    // One contrary observation does not outweigh the stay probability ...
    EXPECT_EQ(hmm.decode({{0.9, 0.1}, {0.4, 0.6}, {0.9, 0.1}}), (std::vector<int>{0, 0, 0}));
    // ... but a lasting one switches.
    EXPECT_EQ(hmm.decode({{0.9, 0.1}, {0.1, 0.9}, {0.1, 0.9}, {0.1, 0.9}}), (std::vector<int>{0, 1, 1, 1}));

    // No blocks give an empty path, and a block with fewer observations than states throws.
    EXPECT_TRUE(hmm.decode({}).empty());
    EXPECT_THROW(hmm.decode({{1.0}}), std::invalid_argument);
}

TEST(SparseHMM, RestartsFromUniformAfterAZeroProbabilityBlock)
{
    SparseHMM hmm;
    hmm.initialProbabilities = {0.5, 0.5};
    hmm.transitionFrom = {0, 1};
    hmm.transitionTo = {0, 1};
    // Each state only loops to itself, so the path can never change state through the model.
    hmm.transitionProbability = {1.0, 1.0};

    testing::internal::CaptureStderr();
    // Block 0 leaves only state 0 possible and block 1 gives state 0 nothing, so every probability
    // is zero at frame 1; the decoder prints the warning and starts again from uniform, giving 0
    // then 1.
    const std::vector<int> path = hmm.decode({{1, 0}, {0, 1}, {0, 1}});
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_EQ(path, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(warning, "WARNING: Viterbi has been fed some zero probabilities, at least they become zero at frame 1"
                       " in combination with the model.\n");
}

TEST(MonoPitchHMM, HasItsStatesAndNormalisedTransitions)
{
    const MonoPitchHMM hmm;
    // 480 states: the first 240 voiced and the rest unvoiced copies, which carry negated
    // frequencies, as state 240 holds -55.
    ASSERT_EQ(hmm.initialProbabilities.size(), 480u);
    EXPECT_EQ(hmm.transitionFrom.size(), 10440u);
    EXPECT_EQ(hmm.transitionTo.size(), 10440u);
    EXPECT_EQ(hmm.transitionProbability.size(), 10440u);
    EXPECT_DOUBLE_EQ(hmm.stateFrequencies[0], 55.0);
    // Bin 60 lies one octave above bin 0, so voiced bins are 12 / 60 = 0.2 semitone apart.
    EXPECT_DOUBLE_EQ(hmm.stateFrequencies[60], 110.0);
    EXPECT_DOUBLE_EQ(hmm.stateFrequencies[240], -55.0);
    // Every state with outgoing edges must total one within rounding.
    for (const auto& [state, total] : outgoing(hmm))
        ASSERT_NEAR(total, 1.0, 1e-12) << state;
}

TEST(MonoPitchHMM, PlacesCandidatesInTheirNearestBin)
{
    const MonoPitchHMM hmm;
    const double top = hmm.stateFrequencies[239];
    // Each of the 240 unvoiced states gets the same share, 1/240 of the unvoiced mass.
    const double unvoicedAlone = 1.0 / 240.0;

    struct Case
    {
        Candidates candidates;
        int bin;         // -1: no bin
        double voiced;   // voiced sum
    };
    const std::vector<Case> cases{
        {{{midi(110.0), 0.8}}, 60, 0.8},
        {{{midi(110.0 * std::pow(2.0, 0.09 / 12.0)), 0.8}}, 60, 0.8},  // 0.45 of a bin above
        {{{midi(110.0), 0.8}, {midi(110.2), 0.3}}, 60, 1.1},           // the later one replaces the value
        {{{midi(55.0), 0.8}}, -1, 0.0},                                 // at the lowest frequency: ignored
        {{{midi(top), 0.8}}, -1, 0.0},                                  // nearest to the top bin
        {{{midi(3000.0), 0.8}}, -1, 0.0},                               // above it
    };
    for (const auto& c : cases)
    {
        const std::vector<double> out = hmm.observationProbabilities(c.candidates);
        // 481 values: 240 voiced states, 240 unvoiced ones, and a last entry that stays 0.
        ASSERT_EQ(out.size(), 481u);
        for (size_t j = 0; j < 240; ++j)
        {
            // Only the hit bin gets weight, half the last candidate's probability, while the
            // unvoiced states share 1 - 0.5 × voiced sum; one candidate of 0.8 puts 0.4 in bin 60
            // and (1 - 0.4) / 240 = 0.0025 in each unvoiced state.
            const double expected = static_cast<int>(j) == c.bin ? c.candidates.back().second * 0.5 : 0.0;
            ASSERT_DOUBLE_EQ(out[j], expected) << j;
            ASSERT_DOUBLE_EQ(out[j + 240], (1.0 - 0.5 * c.voiced) * unvoicedAlone) << j;
        }
        EXPECT_EQ(out[480], 0.0);
    }
}

TEST(MonoPitch, FollowsTheCandidatesAndReportsUnvoicedBlocksAsNegative)
{
    std::vector<Candidates> blocks;
    // Twenty blocks of 220 Hz with a weak second candidate near 110 Hz, twenty with none, then
    // twenty of 330 Hz.
    for (int i = 0; i < 20; ++i)
        blocks.push_back({{midi(220.0), 0.85}, {midi(110.3), 0.1}});
    for (int i = 0; i < 20; ++i)
        blocks.push_back({});
    for (int i = 0; i < 20; ++i)
        blocks.push_back({{midi(330.0), 0.9}});

    const std::vector<float> pitches = MonoPitch().process(blocks);
    ASSERT_EQ(pitches.size(), blocks.size());
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_FLOAT_EQ(pitches[i], 220.0f) << i;
        // Blocks without candidates come out as negative values rather than being dropped, so
        // there is one value per block.
        EXPECT_LT(pitches[20 + i], 0.0f) << 20 + i;
        EXPECT_FLOAT_EQ(pitches[40 + i], 330.0f) << 40 + i;
    }
}

TEST(MonoNoteHMM, HasItsStatesAndNoteChanges)
{
    const MonoNoteHMM hmm;
    // 516 states, four for each of 129 pitch indices, by index modulo 4: 0 attack, 1 stable, 2
    // silent, 3 inter-note.
    ASSERT_EQ(hmm.initialProbabilities.size(), 516u);
    // 7 per pitch index and 2 per note-change target; changes of 1/3 semitone are no
    // targets, so each index has at most 75 of them.
    EXPECT_EQ(hmm.transitionFrom.size(), 17293u);
    EXPECT_NEAR(std::accumulate(hmm.initialProbabilities.begin(), hmm.initialProbabilities.end(), 0.0), 1.0, 1e-12);

    std::map<size_t, size_t> targets;
    for (size_t k = 0; k < hmm.transitionFrom.size(); ++k)
    {
        const size_t from = hmm.transitionFrom[k];
        const size_t to = hmm.transitionTo[k];
        // Silent-to-attack edges are the note changes; the attack's pitch index must be the same
        // or 2 to 38 away, never exactly 1.
        if (from % 4 == 2 && to % 4 == 0)
        {
            ++targets[from];
            const long distance = std::labs(static_cast<long>(from / 4) - static_cast<long>(to / 4));
            EXPECT_TRUE(distance == 0 || (distance >= 2 && distance <= 38)) << from << " -> " << to;
        }
    }
    size_t most = 0;
    for (const auto& entry : targets)
        most = std::max(most, entry.second);
    // The silent state with the most note changes reaches 75 attack targets.
    EXPECT_EQ(most, 75u);

    const auto sums = outgoing(hmm);
    // Stable states, index modulo 4 equal to 1, are not part of this sum check.
    for (size_t b = 0; b < 129; ++b)
    {
        EXPECT_NEAR(sums.at(4 * b), 1.0, 1e-12);          // attack
        EXPECT_NEAR(sums.at(4 * b + 2), 1.0, 1e-12);      // silent
        EXPECT_NEAR(sums.at(4 * b + 3), 1.0, 1e-12);      // inter-note
    }
    EXPECT_EQ(hmm.pitchModels[4 * 72 + 1].mean, 60.0);
    EXPECT_EQ(hmm.pitchModels[4 * 72 + 1].width, 0.9);
}

TEST(MonoNoteHMM, WeighsStatesByTheirDistanceToTheCandidates)
{
    EXPECT_DOUBLE_EQ(gaussianWeight(1.0, 0.0, 2.0), std::exp(-2.0) / (std::sqrt(2.0 * M_PI) * 2.0));

    const MonoNoteHMM hmm;
    const auto silentness = [](const std::vector<double>& out) {
        double silent = 0.0;
        for (size_t i = 2; i < out.size(); i += 4)
            silent += out[i];
        return silent;
    };

    const std::vector<double> none = hmm.observationProbabilities({});
    // With no candidate the silent states together get 0.65, and all states still total one.
    EXPECT_NEAR(silentness(none), 0.65, 1e-12);
    EXPECT_NEAR(std::accumulate(none.begin(), none.end(), 0.0), 1.0, 1e-12);

    const std::vector<double> middleC = hmm.observationProbabilities({{60.0, 0.9}});
    // One candidate of probability 0.9 lowers the silent total to 0.2.
    EXPECT_NEAR(silentness(middleC), 0.2, 1e-12);
    EXPECT_NEAR(std::accumulate(middleC.begin(), middleC.end(), 0.0), 1.0, 1e-12);
    const auto best = std::max_element(middleC.begin(), middleC.end()) - middleC.begin();
    EXPECT_EQ(best, 4 * 72 + 1);  // the stable state of MIDI 60
}

TEST(MonoNote, SegmentsAStablePitchFromSilence)
{
    // Ten empty blocks, forty of MIDI 60 at 0.9, then ten empty, 60 blocks in all.
    std::vector<Candidates> blocks(10);
    for (int i = 0; i < 40; ++i)
        blocks.push_back({{60.0, 0.9}});
    for (int i = 0; i < 10; ++i)
        blocks.push_back({});

    const std::vector<NoteFrame> frames = MonoNote().process(blocks);
    ASSERT_EQ(frames.size(), blocks.size());
    for (size_t j = 0; j < frames.size(); ++j)
        EXPECT_EQ(frames[j].frameNumber, j);
    // The attack may begin one block before the first candidate.
    for (size_t j = 0; j < 9; ++j)
        EXPECT_EQ(frames[j].noteState, 3) << j;
    EXPECT_TRUE(frames[9].noteState == 1 || frames[9].noteState == 3);
    // By the first candidate block the leading inter-note state has ended.
    EXPECT_NE(frames[10].noteState, 3);
    // Blocks 10 and 11 are left free for the attack; from block 12 to block 49, the last with a
    // candidate, the note holds state 2 at pitch 60.
    for (size_t j = 12; j < 50; ++j)
    {
        EXPECT_EQ(frames[j].noteState, 2) << j;
        EXPECT_DOUBLE_EQ(frames[j].pitch, 60.0) << j;
    }
    // By the end of the trailing silence the note has ended.
    EXPECT_EQ(frames.back().noteState, 3);
}
} // namespace
