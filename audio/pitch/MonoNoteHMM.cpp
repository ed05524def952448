/*
 * Builds the note model's state weights, starting weights and sparse transitions once, and turns
 * one block's candidates into per-state observation values. States come in groups of four per
 * 1/3-semitone pitch step, so index / 4 is the step and index % 4 the role; both functions rely on
 * that layout.
 */
#include "MonoNoteHMM.h"

#include <cmath>
#include <cstdlib>

double gaussianWeight(double x, double mean, double k)
{
    const double distance = x - mean;
    return std::exp(-0.5 * distance * distance * k * k) / (std::sqrt(2.0 * M_PI) * k);
}

MonoNoteHMM::MonoNoteHMM()
{
    // 43 semitones times 3 steps gives 129 pitches and 516 states.
    const size_t pitchCount = par.semitoneCount * par.pitchesPerSemitone;
    const size_t perPitch = par.statesPerPitch;

    pitchModels.resize(par.stateCount);
    initialProbabilities.assign(par.stateCount, 0.0);
    // Only silent states get a starting weight, 1/129 each, so a path starts in silence.
    for (size_t i = 0; i < par.stateCount; ++i)
        if (i % perPitch == 2)
            initialProbabilities[i] = 1.0 / static_cast<double>(pitchCount);

    const auto add = [this](size_t from, size_t to, double probability) {
        transitionFrom.push_back(from);
        transitionTo.push_back(to);
        transitionProbability.push_back(probability);
    };

    for (size_t b = 0; b < pitchCount; ++b)
    {
        const double mean = static_cast<double>(b) / static_cast<double>(par.pitchesPerSemitone)
                          + static_cast<double>(par.lowestPitch);
        const size_t attack = perPitch * b;
        const size_t stable = attack + 1;
        const size_t silent = attack + 2;
        const size_t inter = attack + 3;
        pitchModels[attack] = {mean, par.attackWidth};
        pitchModels[stable] = {mean, par.stableWidth};
        pitchModels[silent] = {mean, 1.0};
        pitchModels[inter] = {mean, par.interWidth};

        add(attack, attack, par.attackStay);
        add(attack, stable, 1.0 - par.attackStay);
        add(stable, stable, par.stableStay);
        add(stable, silent, par.stableToSilent);
        add(stable, inter, 1.0 - par.stableStay - par.stableToSilent);
        add(silent, silent, par.silentStay);
        add(inter, inter, par.interStay);

        std::vector<size_t> targets;
        std::vector<double> silentWeights;
        std::vector<double> interWeights;
        double silentTotal = 0.0;
        double interTotal = 0.0;
        for (size_t i = 0; i < pitchCount; ++i)
        {
            const double change = static_cast<double>(b > i ? b - i : i - b)
                                / static_cast<double>(par.pitchesPerSemitone);
            // Kept targets are the same pitch or a change strictly between 0.5 and 13 semitones:
            // in 1/3 steps, 1/3 is excluded and 2/3 up to 12 2/3 (38 steps) are included.
            if (change != 0.0 && !(change > par.smallestChange && change < par.largestChange))
                continue;
            const double w1 = gaussianWeight(change, 0.0, par.noteChangeWidth);
            // The inter-note state gives its own pitch no weight, so it only leads to another
            // pitch, while the silent state may re-attack the same one.
            const double w2 = change == 0.0 ? 0.0 : w1;
            targets.push_back(i);
            silentWeights.push_back(w1);
            interWeights.push_back(w2);
            silentTotal += w1;
            interTotal += w2;
        }
        for (size_t t = 0; t < targets.size(); ++t)
        {
            const size_t to = perPitch * targets[t];
            // Normalising by the totals makes each state's note changes share exactly its leaving
            // probability: 0.5 from silence, 0.01 from inter-note.
            add(silent, to, (1.0 - par.silentStay) * silentWeights[t] / silentTotal);
            add(inter, to, interTotal > 0.0 ? (1.0 - par.interStay) * interWeights[t] / interTotal : 0.0);
        }
    }
}

std::vector<double> MonoNoteHMM::observationProbabilities(
    const std::vector<std::pair<double, double>>& candidates) const
{
    const size_t pitchCount = par.semitoneCount * par.pitchesPerSemitone;
    std::vector<double> out(par.stateCount, 0.0);

    double pitched = 0.0;
    for (const auto& candidate : candidates)
        pitched += candidate.second;

    double total = 0.0;
    for (size_t i = 0; i < par.stateCount; ++i)
    {
        // Silent states take no candidate value; they share the unpitched part below.
        if (i % par.statesPerPitch == 2)
            continue;
        double value = 1.0;
        if (!candidates.empty())
        {
            const auto& model = pitchModels[i];
            // Each state scores against its nearest candidate by MIDI distance, the earlier on
            // ties; without candidates every non-silent state gets 1.
            size_t nearest = 0;
            double nearestDistance = std::fabs(candidates[0].first - model.mean);
            for (size_t c = 1; c < candidates.size(); ++c)
            {
                const double distance = std::fabs(candidates[c].first - model.mean);
                if (distance < nearestDistance)
                {
                    nearest = c;
                    nearestDistance = distance;
                }
            }
            value = std::pow(candidates[nearest].second, par.probabilityExponent)
                  * gaussianWeight(nearestDistance, 0.0, model.width);
        }
        out[i] = value;
        total += value;
    }

    // With a candidate total of 0.9 this is 0.35 + 0.45 = 0.8: the 387 non-silent states share 0.8
    // in proportion to their values and each of the 129 silent states gets 0.2 / 129.
    const double pitchedWeight = par.candidateTrust * par.pitchedPrior + (1.0 - par.candidateTrust) * pitched;
    for (size_t i = 0; i < par.stateCount; ++i)
    {
        if (i % par.statesPerPitch == 2)
            out[i] = (1.0 - pitchedWeight) / static_cast<double>(pitchCount);
        else if (total > 0.0)
            out[i] = out[i] / total * pitchedWeight;
    }
    return out;
}
