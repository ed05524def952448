/*
 * Wraps the PYIN plug-in for callers that push samples in pieces of any length. feed appends them
 * to a growing buffer and cuts out each complete block at the read position. Each block goes to
 * the tracker with a timestamp that advances by one step time per block, and the tracker's
 * output-0 features become one pitch per block. The buffer is compacted after each feed, so only
 * samples at or past the read position survive. clear rewinds the stream but keeps the cut-off.
 */
#include "PyinCpp.h"

#include "PYIN.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace
{
// Runs first in the constructor's initialiser list, so bad arguments throw before the tracker or
// any buffer is allocated. The step-to-rate check keeps the whole quotient sampleRate / stepSize
// at least 1 for the step time below.
int checkedSampleRate(int sampleRate, int blockSize, int stepSize)
{
    if (sampleRate <= 0)
        throw std::invalid_argument("PyinCpp: sample rate must be positive");
    if (blockSize <= 0 || (blockSize & (blockSize - 1)) != 0)
        throw std::invalid_argument("PyinCpp: block size must be a positive power of two");
    if (stepSize <= 0)
        throw std::invalid_argument("PyinCpp: step size must be positive");
    if (stepSize > sampleRate)
        throw std::invalid_argument("PyinCpp: step size must not exceed the sample rate");
    return sampleRate;
}
} // namespace

PyinCpp::PyinCpp(int sampleRate, int blockSize, int stepSize)
    : m_sampleRate(checkedSampleRate(sampleRate, blockSize, stepSize)),
      m_step(std::min(stepSize, blockSize)),
      m_block(blockSize),
      // Computed from the given step size, also when the step is limited to the block.
      m_stepTime(std::make_unique<Vamp::RealTime>(
          0, static_cast<int>(std::lround(1000000.0 / (sampleRate / stepSize))))),
      m_tracker(std::make_unique<PYIN>(static_cast<float>(sampleRate))),
      m_timestamp(std::make_unique<Vamp::RealTime>(0, 0)),
      m_cutOff(0),
      m_readPosition(0)
{
    // The result is not checked because the arguments already meet its conditions of one channel
    // and a power-of-two block size.
    m_tracker->initialise(1, static_cast<size_t>(m_step), static_cast<size_t>(m_block));
}

PyinCpp::~PyinCpp() = default;

std::vector<float> PyinCpp::feed(const std::vector<float>& samples)
{
    // Count of pitches already held, so that only those of blocks completed by this call are
    // returned.
    const size_t known = m_pitches.size();
    m_samples.insert(m_samples.end(), samples.begin(), samples.end());

    while (static_cast<int64_t>(m_samples.size()) - m_readPosition > m_block)
    {
        // The pointer stays valid through the loop because nothing is inserted into m_samples
        // until the next call.
        const float* block = m_samples.data() + m_readPosition;
        const Vamp::Plugin::FeatureSet features = m_tracker->process(&block, *m_timestamp);
        // The tracker's final pass is never run here: drop the candidates it keeps per block.
        m_tracker->reset();
        *m_timestamp = *m_timestamp + *m_stepTime;
        m_readPosition += m_step;

        // The tracker's output numbers are never assigned: all its features are in output 0,
        // the candidate frequencies first and their probabilities second.
        const auto output = features.find(0);
        // Every loop pass pushes exactly one entry, so m_pitches holds one pitch per processed
        // block. Missing output 0, fewer than two features or no candidates all give -1.
        if (output == features.end() || output->second.size() < 2 || output->second[0].values.empty())
        {
            m_pitches.push_back(-1.0f);
            continue;
        }
        const auto& frequencies = output->second[0].values;
        const auto& probabilities = output->second[1].values;
        // The most probable candidate wins, and among equal probabilities the lowest index is
        // taken. With a cut-off of 3, a best index of 2 gives -1.
        const auto best = std::max_element(probabilities.begin(), probabilities.end());
        const auto index = static_cast<size_t>(best - probabilities.begin());
        if (best == probabilities.end() || index >= frequencies.size()
            || static_cast<int64_t>(index) < m_cutOff)
            m_pitches.push_back(-1.0f);
        else
            m_pitches.push_back(frequencies[index]);
    }

    // Drop the samples no later block reads, once they are at least as many as the rest,
    // so that memory stays bounded and each sample is moved about once.
    const int64_t remaining = static_cast<int64_t>(m_samples.size()) - m_readPosition;
    if (m_readPosition > 0 && m_readPosition >= remaining)
    {
        const int64_t consumed = std::min(m_readPosition, static_cast<int64_t>(m_samples.size()));
        // The read position is then rebased to the front. For example, 3000 samples read up to
        // 2048 leaves 952 samples and read position 0.
        m_samples.erase(m_samples.begin(), m_samples.begin() + static_cast<std::ptrdiff_t>(consumed));
        m_readPosition -= consumed;
    }

    return std::vector<float>(m_pitches.begin() + static_cast<std::ptrdiff_t>(known), m_pitches.end());
}

const std::vector<float>& PyinCpp::getPitches() const
{
    return m_pitches;
}

void PyinCpp::clear()
{
    m_readPosition = 0;
    // The cut-off and step time are kept; only the stream position, timestamp, tracker state and
    // buffers start over.
    m_timestamp = std::make_unique<Vamp::RealTime>(0, 0);
    m_tracker->reset();
    m_samples.clear();
    m_pitches.clear();
}

void PyinCpp::reserve(int count)
{
    if (count == 0)
        return;
    if (count < 0)
        throw std::length_error("vector<T> too long");
    if (m_samples.capacity() < static_cast<size_t>(count))
        m_samples.reserve(static_cast<size_t>(count));
    // Room for one pitch per step of samples: 44100 samples with a step of 441 reserves 100
    // pitches.
    const auto pitchCount = static_cast<size_t>(count / m_step);
    if (m_pitches.capacity() < pitchCount)
        m_pitches.reserve(pitchCount);
}

float PyinCpp::getCutOff()
{
    return static_cast<float>(m_cutOff);
}

void PyinCpp::setCutOff(float cutOff)
{
    // Truncation toward zero turns 2.9 into 2 and -1.5 into -1. A negative cut-off lets every
    // candidate index through.
    if (std::isnan(cutOff))
        m_cutOff = 0;
    else if (cutOff >= static_cast<float>(std::numeric_limits<int>::max()))
        m_cutOff = std::numeric_limits<int>::max();
    else if (cutOff <= static_cast<float>(std::numeric_limits<int>::min()))
        m_cutOff = std::numeric_limits<int>::min();
    else
        m_cutOff = static_cast<int>(cutOff);
}
