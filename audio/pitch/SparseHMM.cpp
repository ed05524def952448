/*
 * Viterbi decoding over a model whose transitions are three parallel lists (from, to, probability)
 * rather than a full matrix, so each frame costs one pass over the transition list. Probabilities
 * are renormalised at every frame to sum to 1, which keeps long inputs from underflowing.
 * Back-pointers per frame and state record the best predecessor, and the path is read backwards
 * from the most probable final state.
 */
#include "SparseHMM.h"

#include <iostream>
#include <stdexcept>

std::vector<double> SparseHMM::observationProbabilities(
    const std::vector<std::pair<double, double>>&) const
{
    return {};
}

std::vector<int> SparseHMM::decode(const std::vector<std::vector<double>>& observations) const
{
    const size_t stateCount = initialProbabilities.size();
    const size_t frameCount = observations.size();
    // With no frames or no states the result holds one 0 per frame, which is empty when there are
    // no frames.
    if (frameCount == 0 || stateCount == 0)
        return std::vector<int>(frameCount, 0);
    for (const auto& observation : observations)
        if (observation.size() < stateCount)
            throw std::invalid_argument("SparseHMM::decode: observation shorter than the state count");

    std::vector<int> path(frameCount, static_cast<int>(stateCount - 1));
    // Back-pointers default to state 0, which stays the predecessor of any state that no
    // transition reaches with a positive score.
    std::vector<std::vector<size_t>> backpointers(frameCount, std::vector<size_t>(stateCount, 0));
    std::vector<double> oldDelta(stateCount);
    std::vector<double> delta(stateCount, 0.0);

    const auto setUniform = [&] {
        for (size_t i = 0; i < stateCount; ++i)
            oldDelta[i] = 1.0 / static_cast<double>(stateCount);
    };

    // For frame 0 the prior is multiplied by the observation and normalised; if every product is
    // zero, decoding starts from uniform probabilities instead.
    double sum = 0.0;
    for (size_t i = 0; i < stateCount; ++i)
    {
        oldDelta[i] = initialProbabilities[i] * observations[0][i];
        sum += oldDelta[i];
    }
    if (sum > 0.0)
        for (auto& value : oldDelta)
            value /= sum;
    else
        setUniform();

    const size_t transitionCount = transitionProbability.size();
    for (size_t t = 1; t < frameCount; ++t)
    {
        auto& pointers = backpointers[t];
        // Max-product step over the sparse list: delta[to] keeps the largest oldDelta[from] * p.
        // On ties the earlier transition in the list wins because the comparison is strict.
        for (size_t k = 0; k < transitionCount; ++k)
        {
            const size_t to = transitionTo[k];
            const double candidate = oldDelta[transitionFrom[k]] * transitionProbability[k];
            if (candidate > delta[to])
            {
                delta[to] = candidate;
                pointers[to] = transitionFrom[k];
            }
        }

        sum = 0.0;
        for (size_t i = 0; i < stateCount; ++i)
        {
            delta[i] *= observations[t][i];
            sum += delta[i];
        }
        // Normalising also clears delta, since the next frame's maximum search starts from 0.
        if (sum > 0.0)
        {
            for (size_t i = 0; i < stateCount; ++i)
            {
                oldDelta[i] = delta[i] / sum;
                delta[i] = 0.0;
            }
        }
        else
        {
            std::cerr << "WARNING: Viterbi has been fed some zero probabilities, at least they become zero at frame "
                      << t << " in combination with the model." << std::endl;
            // This frame's back-pointers are kept, but the next frame starts from uniform
            // probabilities.
            setUniform();
            for (auto& value : delta)
                value = 0.0;
        }
    }

    // The first most probable final state is taken: final probabilities 0.2, 0.5, 0.3 give state
    // 1.
    double best = 0.0;
    for (size_t i = 0; i < stateCount; ++i)
    {
        if (oldDelta[i] > best)
        {
            best = oldDelta[i];
            path[frameCount - 1] = static_cast<int>(i);
        }
    }
    // Walks back from the last frame, each state's back-pointer giving the state of the frame
    // before it.
    for (size_t t = frameCount - 1; t > 0; --t)
        path[t - 1] = static_cast<int>(backpointers[t][static_cast<size_t>(path[t])]);
    return path;
}
