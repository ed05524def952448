#pragma once

#include <vamp-sdk/FFT.h>

#include <cstddef>
#include <memory>
#include <vector>

// The Yin difference function for one lag-buffer size W (frames of 2W samples), with its
// real transform and work buffers prepared once, so that each frame costs three transforms
// and no allocation. A copy prepares its own. Not safe for use from two threads at once.
class YinDifference
{
public:
    explicit YinDifference(size_t bufferSize);
    YinDifference(const YinDifference& other);
    YinDifference& operator=(const YinDifference& other);
    YinDifference(YinDifference&& other) noexcept;
    YinDifference& operator=(YinDifference&& other) noexcept;
    ~YinDifference();

    size_t getBufferSize() const;

    // d(tau), tau = 0 .. W-1, of 2W input samples into buffer (see yinDifference).
    // Does nothing when W is 0.
    void process(const double* input, double* buffer);

private:
    size_t m_bufferSize;
    std::unique_ptr<Vamp::FFTReal> m_fft;
    std::vector<double> m_kernel;          // 2W values; the upper half stays 0
    std::vector<double> m_inputTransform;  // W + 1 interleaved complex values
    std::vector<double> m_kernelTransform; // W + 1 interleaved complex values
    std::vector<double> m_convolution;     // 2W values
};
