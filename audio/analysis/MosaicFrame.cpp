#include "audio/analysis/MosaicFrame.h"

#include <array>
#include <cmath>

namespace
{
// The Hann window of one frame, computed in single precision.
const std::array<float, MosaicFrame::size>& hannWindow()
{
    static const auto window = []
    {
        std::array<float, MosaicFrame::size> w {};
        for (int j = 0; j < MosaicFrame::size; ++j)
            w[(size_t) j] = 0.5f - 0.5f * std::cos (6.2831855f * (float) j / (float) MosaicFrame::size);
        return w;
    }();
    return window;
}

double signOf (float x)
{
    return x > 0.0f ? 1.0 : (x < 0.0f ? -1.0 : 0.0);
}
} // namespace

int MosaicFrame::classify (double rmsValue, double energyValue, double crossingValue)
{
    if (! (rmsValue >= 0.01))
        return silence;
    if (energyValue > 0.1 && crossingValue < 0.15)
        return tonal;
    return other;
}

void MosaicFrame::measure()
{
    const int channels = samples.getNumChannels();
    const int n = juce::jmin (size, samples.getNumSamples());
    rms = energy = crossing = 0.0;

    if (channels <= 0 || n <= 0)
    {
        frameClass = silence;
        return;
    }

    const auto& window = hannWindow();
    double energySum = 0.0, crossingSum = 0.0, rmsSum = 0.0;

    for (int c = 0; c < channels; ++c)
    {
        const float* x = samples.getReadPointer (c);
        double squares = 0.0, windowed = 0.0;
        double crossings = 0.0;

        for (int j = 0; j < n; ++j)
        {
            const float v = window[(size_t) j] * x[j];
            windowed += (double) v * (double) v;
            squares += (double) x[j] * (double) x[j];
        }

        // Counts one for each step from a positive sample to a non-positive one
        // and from a negative sample to a non-negative one (for |x| < 1). In
        // double, so that a sample a hair off zero keeps its side.
        for (int j = 0; j + 1 < n; ++j)
            crossings += std::trunc (std::abs ((double) x[j + 1] - signOf (x[j])));

        energySum += windowed;
        crossingSum += crossings / (2.0 * size);
        rmsSum += (double) (float) std::sqrt (squares / size);
    }

    energy = energySum / channels;
    crossing = crossingSum / channels;
    rms = rmsSum / channels;
    frameClass = classify (rms, energy, crossing);
}
