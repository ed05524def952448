/*
 * Decodes one pitch-model state per block, then reports for a voiced state the block's candidate
 * whose frequency lies nearest that state's bin, so the output keeps the candidate's own frequency
 * rather than the bin's.
 */
#include "MonoPitch.h"

#include <cmath>

MonoPitch::MonoPitch() = default;

std::vector<float> MonoPitch::process(const std::vector<std::vector<std::pair<double, double>>>& candidates) const
{
    std::vector<std::vector<double>> observations;
    observations.reserve(candidates.size());
    for (const auto& block : candidates)
        observations.push_back(m_hmm.observationProbabilities(block));

    const std::vector<int> path = m_hmm.decode(observations);

    std::vector<float> pitches;
    pitches.reserve(candidates.size());
    for (size_t t = 0; t < path.size(); ++t)
    {
        const auto stateFrequency = static_cast<float>(m_hmm.stateFrequencies[static_cast<size_t>(path[t])]);
        // Unvoiced twins have negative frequencies and pass through as they are.
        if (stateFrequency <= 0.0f)
        {
            pitches.push_back(stateFrequency);
            continue;
        }
        float nearest = 0.0f;
        float nearestDistance = 0.0f;
        bool found = false;
        for (const auto& candidate : candidates[t])
        {
            // MIDI 69 is 440 Hz and each 12 steps double it, so MIDI 57 gives 220 Hz. Candidates
            // at or below 55 Hz, skipped by the observations, still compete here.
            const auto frequency = static_cast<float>(440.0 * std::pow(2.0, (candidate.first - 69.0) / 12.0));
            const float distance = std::fabs(frequency - stateFrequency);
            if (!found || distance < nearestDistance)
            {
                nearest = frequency;
                nearestDistance = distance;
                found = true;
            }
        }
        pitches.push_back(nearest);
    }
    return pitches;
}
