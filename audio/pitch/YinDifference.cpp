/*
 * Computes the Yin difference d(tau) = sum over j of (x[j] - x[j+tau])^2 by expanding it into two
 * window energies minus twice the cross terms. All W cross terms come at once from one FFT-based
 * convolution instead of W direct sums. The transform and buffers are allocated once in the
 * constructor; copies build their own, and assignment between equal sizes keeps the existing ones.
 */
#include "YinDifference.h"

YinDifference::YinDifference(size_t bufferSize)
    : m_bufferSize(bufferSize)
{
    // With W of 0 no transform or buffer is made; process checks the same size and returns at
    // once.
    if (m_bufferSize == 0)
        return;
    const size_t n = 2 * m_bufferSize;
    m_fft = std::make_unique<Vamp::FFTReal>(static_cast<unsigned int>(n));
    m_kernel.assign(n, 0.0);
    // A real transform of 2W values yields W + 1 complex bins, stored as interleaved pairs, hence
    // 2W + 2 doubles.
    m_inputTransform.assign(n + 2, 0.0);
    m_kernelTransform.assign(n + 2, 0.0);
    m_convolution.assign(n, 0.0);
}

YinDifference::YinDifference(const YinDifference& other)
    : YinDifference(other.m_bufferSize)
{
}

YinDifference& YinDifference::operator=(const YinDifference& other)
{
    // With equal sizes this object keeps its own transform and buffers, which already fit; only a
    // size change builds a new set.
    if (this != &other && m_bufferSize != other.m_bufferSize)
        *this = YinDifference(other.m_bufferSize);
    return *this;
}

YinDifference::YinDifference(YinDifference&& other) noexcept = default;

YinDifference& YinDifference::operator=(YinDifference&& other) noexcept = default;

YinDifference::~YinDifference() = default;

size_t YinDifference::getBufferSize() const
{
    return m_bufferSize;
}

void YinDifference::process(const double* input, double* buffer)
{
    const size_t W = m_bufferSize;
    if (W == 0)
        return;

    // Cross terms r(tau) = sum x[j] x[j + tau] by circular convolution with the reversed window.
    for (size_t i = 0; i < W; ++i)
        m_kernel[i] = input[W - 1 - i];
    m_fft->forward(input, m_inputTransform.data());
    m_fft->forward(m_kernel.data(), m_kernelTransform.data());
    // Pointwise complex product of the two half spectra, written back into the input transform: (a
    // + ib)(c + id) = (ac - bd) + i(ad + bc).
    for (size_t k = 0; k <= W; ++k)
    {
        const double aRe = m_inputTransform[2 * k];
        const double aIm = m_inputTransform[2 * k + 1];
        const double bRe = m_kernelTransform[2 * k];
        const double bIm = m_kernelTransform[2 * k + 1];
        m_inputTransform[2 * k] = aRe * bRe - aIm * bIm;
        m_inputTransform[2 * k + 1] = aRe * bIm + aIm * bRe;
    }
    m_fft->inverse(m_inputTransform.data(), m_convolution.data());

    // Energy of the window at lag 0 and of each shifted window.
    double p0 = 0.0;
    for (size_t j = 0; j < W; ++j)
        p0 += input[j] * input[j];
    double p = p0;
    // Entry W-1+tau of the convolution is the sum over j < W of x[j] x[j+tau], because kernel
    // index W-1-j meets input index tau+j. The largest index reached, 2W-2, stays below 2W, so
    // nothing wraps around.
    for (size_t tau = 0; tau < W; ++tau)
    {
        // The shifted energy is updated with one subtraction and one addition per lag rather than
        // a fresh sum of W squares.
        if (tau > 0)
            p = p - input[tau - 1] * input[tau - 1] + input[tau + W] * input[tau + W];
        buffer[tau] = p0 + p - 2.0 * m_convolution[W - 1 + tau];
    }
}
