#pragma once

#include <vamp-sdk/RealTime.h>

#include <cstdint>
#include <memory>
#include <vector>

class PYIN;

// Pitch tracker for other programs: accepts mono samples in pieces of any length, runs the
// probabilistic Yin tracker over every complete block and returns one pitch per block
// (hertz, or -1 when the block has no candidate or its most probable candidate lies
// below the cut-off index). Not safe for use from two threads at once.
class PyinCpp
{
public:
    // Throws std::invalid_argument unless sampleRate, blockSize and stepSize are positive,
    // stepSize is at most sampleRate and blockSize is a power of two.
    PyinCpp(int sampleRate, int blockSize, int stepSize);
    ~PyinCpp();

    PyinCpp(const PyinCpp&) = delete;
    PyinCpp& operator=(const PyinCpp&) = delete;

    // Appends the samples and returns the pitches of the blocks they completed. A block is
    // processed once one more sample has arrived after its last one.
    std::vector<float> feed(const std::vector<float>& samples);
    // All pitches since construction or the last clear.
    const std::vector<float>& getPitches() const;
    // Forgets all samples and pitches and starts again at time 0.
    void clear();
    // Reserves room for count samples; a negative count throws std::length_error.
    void reserve(int count);
    float getCutOff();
    // Smallest candidate index that may be reported, truncated toward zero
    // (NaN gives 0; values beyond the int range are clamped).
    void setCutOff(float cutOff);

private:
    int m_sampleRate;
    int m_step;
    int m_block;
    std::unique_ptr<Vamp::RealTime> m_stepTime;
    std::unique_ptr<PYIN> m_tracker;
    std::unique_ptr<Vamp::RealTime> m_timestamp;
    std::vector<float> m_samples;
    std::vector<float> m_pitches;
    int m_cutOff;
    int64_t m_readPosition;
};
