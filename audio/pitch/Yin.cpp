#include "Yin.h"

#include "YinLagFunctions.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
// The normalised difference function of one frame, over W lags.
std::vector<double> normalisedDifference(const double* input, size_t W)
{
    std::vector<double> buffer(W);
    yinDifference(input, buffer.data(), W);
    yinNormalise(buffer.data(), W);
    return buffer;
}
} // namespace

Yin::Yin(size_t frameSize, size_t sampleRate, double threshold)
    : m_frameSize(frameSize),
      m_sampleRate(sampleRate),
      m_threshold(threshold),
      m_thresholdDistr(2),
      m_bufferSize(frameSize / 2)
{
}

int Yin::setThreshold(double threshold)
{
    m_threshold = static_cast<float>(threshold);
    return 0;
}

int Yin::setThresholdDistr(float distribution)
{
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
    return 0;
}

YinResult Yin::process(const double* input) const
{
    const size_t W = m_bufferSize;
    YinResult result;
    auto buffer = normalisedDifference(input, W);

    const int tau = yinFirstDip(buffer.data(), W, m_threshold);
    const int lag = std::abs(tau);
    if (tau != 0)
        result.f0 = static_cast<double>(m_sampleRate) / yinInterpolateLag(buffer.data(), lag, W);
    if (tau < 0)
        result.f0 = -result.f0;

    double energy = 0.0;
    for (size_t j = 0; j < W; ++j)
        energy += input[j] * input[j];
    result.rms = W > 0 ? std::sqrt(energy / static_cast<double>(W)) : 0.0;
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
    auto buffer = normalisedDifference(input, W);

    result.salience = yinLagProbabilities(buffer.data(), static_cast<int>(m_thresholdDistr), W);
    for (size_t tau = 0; tau < W; ++tau)
    {
        const double probability = result.salience[tau];
        if (probability > 0.0)
        {
            const double lag = yinInterpolateLag(buffer.data(), static_cast<int>(tau), W);
            result.candidates.emplace_back(static_cast<double>(m_sampleRate) / lag, probability);
        }
    }
    return result;
}
