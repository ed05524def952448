/*
 * Lays out 240 voiced bins (48 semitones of 5) from 55 Hz, their unvoiced twins at the same index
 * plus 240, and sparse transitions between them; observationProbabilities maps one block's
 * candidates onto those bins. The same index offset links a bin and its twin in both functions.
 */
#include "MonoPitchHMM.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

MonoPitchHMM::MonoPitchHMM()
{
    // 60 bins per octave: bin i is 55 times 2^(i/60) Hz, so bin 60 is 110 Hz.
    const size_t binsPerOctave = 12 * binsPerSemitone;
    stateFrequencies.resize(2 * voicedStateCount);
    for (size_t i = 0; i < voicedStateCount; ++i)
    {
        stateFrequencies[i] = lowestFrequency * std::pow(2.0, static_cast<double>(i) / static_cast<double>(binsPerOctave));
        stateFrequencies[i + voicedStateCount] = -stateFrequencies[i];
    }

    // Only the equality of the initial probabilities matters: decoding normalises them.
    initialProbabilities.assign(2 * voicedStateCount, 0.5 * static_cast<double>(voicedStateCount));

    // Integer division makes changeWindow (5 / 2) * 5 + 1 = 11, so halfWindow is 5 bins, one
    // semitone.
    const auto halfWindow = static_cast<long>(changeWindow / 2);
    const auto lastBin = static_cast<long>(voicedStateCount) - 1;
    for (long i = 0; i <= lastBin; ++i)
    {
        const long first = std::max(0L, i - halfWindow);
        const long last = std::min(i + halfWindow, lastBin);
        double total = 0.0;
        for (long j = first; j <= last; ++j)
            total += static_cast<double>(halfWindow + 1 - std::labs(i - j));

        const auto from = static_cast<size_t>(i);
        for (long j = first; j <= last; ++j)
        {
            const auto to = static_cast<size_t>(j);
            const double weight = static_cast<double>(halfWindow + 1 - std::labs(i - j)) / total;
            const double stay = stayProbability * weight;
            // Each neighbour pair gets four transitions, and 1% of the probability flips voicing.
            const double change = (1.0 - stayProbability) * weight;

            transitionFrom.push_back(from);
            transitionTo.push_back(to);
            transitionProbability.push_back(stay);

            transitionFrom.push_back(from);
            transitionTo.push_back(to + voicedStateCount);
            transitionProbability.push_back(change);

            transitionFrom.push_back(from + voicedStateCount);
            transitionTo.push_back(to + voicedStateCount);
            transitionProbability.push_back(stay);

            transitionFrom.push_back(from + voicedStateCount);
            transitionTo.push_back(to);
            transitionProbability.push_back(change);
        }
    }
}

std::vector<double> MonoPitchHMM::observationProbabilities(
    const std::vector<std::pair<double, double>>& candidates) const
{
    std::vector<double> out(2 * voicedStateCount + 1, 0.0);
    double voicedSum = 0.0;

    for (const auto& [pitch, probability] : candidates)
    {
        const double frequency = 440.0 * std::pow(2.0, (pitch - 69.0) / 12.0);
        if (frequency <= lowestFrequency)
            continue;
        // Walk up the bins until the distance rises; the bin before the rise is the nearest.
        // A frequency nearest to the last bin, or above it, gets no bin.
        double previousDistance = std::fabs(frequency - stateFrequencies[0]);
        for (size_t j = 1; j < voicedStateCount; ++j)
        {
            const double distance = std::fabs(frequency - stateFrequencies[j]);
            if (distance > previousDistance)
            {
                out[j - 1] = probability;
                voicedSum += probability;
                break;
            }
            previousDistance = distance;
        }
    }

    for (size_t j = 0; j < voicedStateCount; ++j)
    {
        if (voicedSum > 0.0)
            out[j] *= candidateTrust;
        // With a candidate total of 0.8 the voiced values are halved and each twin gets (1 - 0.5 *
        // 0.8) / 240 = 0.0025.
        out[j + voicedStateCount] = (1.0 - voicedSum * candidateTrust) / static_cast<double>(voicedStateCount);
    }
    return out;
}
