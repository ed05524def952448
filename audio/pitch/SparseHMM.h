#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// Hidden Markov model with a sparse list of transitions, decoded with the Viterbi algorithm.
class SparseHMM
{
public:
    virtual ~SparseHMM() = default;

    // Observation probability of every state for the candidates (MIDI pitch, probability)
    // of one block. The base has none.
    virtual std::vector<double> observationProbabilities(
        const std::vector<std::pair<double, double>>& candidates) const;

    // Most likely state of each block. Each observation must hold at least one value per
    // state (std::invalid_argument otherwise); no blocks give an empty path. A block at
    // which every path has probability zero is reported on the standard error stream and
    // decoding restarts there from uniform probabilities.
    std::vector<int> decode(const std::vector<std::vector<double>>& observations) const;

    std::vector<double> initialProbabilities;
    std::vector<size_t> transitionFrom;
    std::vector<size_t> transitionTo;
    std::vector<double> transitionProbability;
};
