/*
 * Yin pitch analysis of one frame. Both analyses get the cumulative-mean normalised difference
 * over W lags, half the frame size, from the shared YinDifference and work buffer. process then
 * picks one lag by threshold search and parabolic interpolation. processProbabilisticYin instead
 * spreads probability over lags by a distribution of thresholds and turns each lag with
 * probability into a frequency candidate. Both read 2W samples, so setFrameSize must follow any
 * change of frame length.
 */
#include "Yin.h"

#include "YinLagFunctions.h"

#include <cmath>
#include <cstdlib>

// m_thresholdDistr selects distribution table 2 until setThresholdDistr is called.
Yin::Yin(size_t frameSize, size_t sampleRate, double threshold)
    : m_frameSize(frameSize),
      m_sampleRate(sampleRate),
      m_threshold(threshold),
      m_thresholdDistr(2),
      m_bufferSize(frameSize / 2),
      m_difference(m_bufferSize),
      m_buffer(m_bufferSize)
{
}

int Yin::setThreshold(double threshold)
{
    m_threshold = static_cast<float>(threshold);
    return 0;
}

int Yin::setThresholdDistr(float distribution)
{
    // The negated comparison makes NaN, for which every comparison is false, also select 0.
    if (!(distribution >= 0.0f))
        m_thresholdDistr = 0;
    else if (distribution >= 8.0f)
        m_thresholdDistr = 8;
    else
        m_thresholdDistr = static_cast<size_t>(distribution);
    return 0;
}

int Yin::setFrameSize(size_t frameSize)
{
    m_frameSize = frameSize;
    m_bufferSize = frameSize / 2;
    // Rebuilding only on a size change keeps the prepared transform and buffers when the same
    // frame size is set again, as reset does on every call.
    if (m_difference.getBufferSize() != m_bufferSize)
    {
        m_difference = YinDifference(m_bufferSize);
        m_buffer.assign(m_bufferSize, 0.0);
    }
    return 0;
}

YinResult Yin::process(const double* input) const
{
    const size_t W = m_bufferSize;
    YinResult result;
    const double* buffer = normalisedDifference(input);

    // Positive tau is the first dip below the threshold. Negative tau is the deepest dip found
    // when none fell below it, and it yields a negative f0 to mark that case. 0 means no lag was
    // found.
    const int tau = yinFirstDip(buffer, W, m_threshold);
    const int lag = std::abs(tau);
    if (tau != 0)
        result.f0 = static_cast<double>(m_sampleRate) / yinInterpolateLag(buffer, lag, W);
    if (tau < 0)
        result.f0 = -result.f0;

    double energy = 0.0;
    // rms covers only the first W samples, half of the frame.
    for (size_t j = 0; j < W; ++j)
        energy += input[j] * input[j];
    result.rms = W > 0 ? std::sqrt(energy / static_cast<double>(W)) : 0.0;
    // Periodicity is one minus the normalised difference at the chosen lag. With no lag it reads
    // lag 0, which yinNormalise set to 1, giving 0.
    result.periodicity = W > 0 ? 1.0 - buffer[static_cast<size_t>(lag)] : 0.0;

    result.salience.resize(W);
    for (size_t j = 0; j < W; ++j)
        result.salience[j] = buffer[j] < 1.0 ? 1.0 - buffer[j] : 0.0;
    return result;
}

YinResult Yin::processProbabilisticYin(const double* input) const
{
    const size_t W = m_bufferSize;
    YinResult result;
    const double* buffer = normalisedDifference(input);

    result.salience = yinLagProbabilities(buffer, static_cast<int>(m_thresholdDistr), W);
    // Lags are visited in increasing order, so candidates are listed by increasing lag.
    for (size_t tau = 0; tau < W; ++tau)
    {
        const double probability = result.salience[tau];
        if (probability > 0.0)
        {
            const double lag = yinInterpolateLag(buffer, static_cast<int>(tau), W);
            result.candidates.emplace_back(static_cast<double>(m_sampleRate) / lag, probability);
        }
    }
    return result;
}

const double* Yin::normalisedDifference(const double* input) const
{
    // Returns a pointer into m_buffer, which the next analysis overwrites.
    m_difference.process(input, m_buffer.data());
    yinNormalise(m_buffer.data(), m_bufferSize);
    return m_buffer.data();
}
