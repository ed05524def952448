/*
 * Turns per-block candidates into note states: each block becomes a row of note-model observation
 * values, and each decoded state maps back to a pitch and a state role.
 */
#include "MonoNote.h"

MonoNote::MonoNote() = default;

std::vector<NoteFrame> MonoNote::process(const std::vector<std::vector<std::pair<double, double>>>& candidates) const
{
    std::vector<std::vector<double>> observations;
    observations.reserve(candidates.size());
    for (const auto& block : candidates)
        observations.push_back(m_hmm.observationProbabilities(block));

    const std::vector<int> path = m_hmm.decode(observations);
    const auto& par = m_hmm.par;

    std::vector<NoteFrame> frames;
    frames.reserve(path.size());
    for (size_t j = 0; j < path.size(); ++j)
    {
        const auto state = static_cast<size_t>(path[j]);
        // State 14, for example, is pitch step 14 / 4 = 3, MIDI 3 / 3 + 36 = 37, note state 14 % 4
        // + 1 = 3 (silent).
        const double pitch = static_cast<double>(state / par.statesPerPitch) / static_cast<double>(par.pitchesPerSemitone)
                           + static_cast<double>(par.lowestPitch);
        frames.push_back({j, pitch, static_cast<int>(state % par.statesPerPitch) + 1});
    }
    return frames;
}
