/*
 * Generates deterministic float test signals with a known pitch: plain sines, band-limited saw,
 * square and triangle waves, sines with sinusoidal vibrato, and seeded Gaussian noise. cents()
 * compares an estimate against the true frequency. Saw, square and triangle all go through
 * harmonicTone and differ only in the amplitude lambda they pass for each harmonic number. Each
 * tone generator returns seconds * sampleRate samples, truncated, and wraps its phase into [0, 2π)
 * before calling sin or cos.
 */
#pragma once

// Synthetic test signals with a known pitch.

#include <cmath>
#include <cstdint>
#include <vector>

namespace testsignals
{
constexpr double twoPi = 6.283185307179586;

inline double cents(double frequency, double reference)
{
    // Positive when frequency is above reference; 880 against 440 gives 1200, one octave.
    return 1200.0 * std::log2(frequency / reference);
}

// Sum of harmonics k * f0 for k in [firstHarmonic, lastHarmonic] below 0.45 of the rate,
// with the amplitude given by amplitudeOf(k) (0 skips the harmonic). Harmonics are built
// with the recurrence sin((k+1)x) = 2 cos(x) sin(kx) - sin((k-1)x).
template <typename Amplitude>
std::vector<float> harmonicTone(double f0, int sampleRate, double seconds, int firstHarmonic, int lastHarmonic,
                                Amplitude amplitudeOf, double gain = 0.5)
{
    // Truncates, so 0.05 s at 44100 Hz gives 2205 samples.
    const auto count = static_cast<size_t>(seconds * sampleRate);
    int top = lastHarmonic;
    // Drops harmonics at or above 0.45 of the rate; for f0 = 196 at 44100 the limit is 19845 Hz,
    // and top ends at 101 because 102 × 196 = 19992.
    while (top > 0 && top * f0 >= 0.45 * sampleRate)
        --top;
    double peak = 0.0;
    // The sum of absolute amplitudes bounds |sum|, so dividing by it keeps every sample within
    // ±gain.
    for (int k = firstHarmonic; k <= top; ++k)
        peak += std::fabs(amplitudeOf(k));
    std::vector<float> out(count);
    for (size_t n = 0; n < count; ++n)
    {
        const double x = std::fmod(twoPi * f0 * static_cast<double>(n) / sampleRate, twoPi);
        const double c = std::cos(x);
        double previous = 0.0;   // sin(0 x)
        double current = std::sin(x);
        double sum = 0.0;
        // Starts from k = 1 even when firstHarmonic is higher, because each step of the recurrence
        // needs the two lower sines.
        for (int k = 1; k <= top; ++k)
        {
            if (k >= firstHarmonic)
                sum += amplitudeOf(k) * current;
            const double next = 2.0 * c * current - previous;
            previous = current;
            current = next;
        }
        out[n] = static_cast<float>(gain * sum / peak);
    }
    return out;
}

inline std::vector<float> sine(double frequency, int sampleRate, double seconds, double amplitude = 0.5)
{
    const auto count = static_cast<size_t>(seconds * sampleRate);
    std::vector<float> out(count);
    for (size_t n = 0; n < count; ++n)
        out[n] = static_cast<float>(amplitude * std::sin(std::fmod(twoPi * frequency * static_cast<double>(n) / sampleRate, twoPi)));
    return out;
}

inline std::vector<float> saw(double f0, int sampleRate, double seconds)
{
    return harmonicTone(f0, sampleRate, seconds, 1, 1000, [](int k) { return 1.0 / k; });
}

inline std::vector<float> square(double f0, int sampleRate, double seconds)
{
    return harmonicTone(f0, sampleRate, seconds, 1, 1000, [](int k) { return k % 2 == 1 ? 1.0 / k : 0.0; });
}

inline std::vector<float> triangle(double f0, int sampleRate, double seconds)
{
    return harmonicTone(f0, sampleRate, seconds, 1, 1000, [](int k) {
        // Odd harmonics only, alternating in sign: k = 1 gives +1, k = 3 gives −1/9, k = 5 gives
        // +1/25.
        return k % 2 == 1 ? ((k / 2) % 2 == 0 ? 1.0 : -1.0) / (static_cast<double>(k) * k) : 0.0;
    });
}

// Frequency at time t of a tone with sinusoidal vibrato of depthCents around centre.
inline double vibratoFrequency(double centre, double depthCents, double rate, double t)
{
    return centre * std::pow(2.0, depthCents / 1200.0 * std::sin(twoPi * rate * t));
}

inline std::vector<float> vibratoSine(double centre, double depthCents, double rate, int sampleRate, double seconds)
{
    const auto count = static_cast<size_t>(seconds * sampleRate);
    std::vector<float> out(count);
    // Accumulates the instantaneous frequency sample by sample, so the phase stays continuous
    // while the frequency moves; the first sample is sin(0) = 0.
    double phase = 0.0;
    for (size_t n = 0; n < count; ++n)
    {
        out[n] = static_cast<float>(0.5 * std::sin(phase));
        phase = std::fmod(phase + twoPi * vibratoFrequency(centre, depthCents, rate, static_cast<double>(n) / sampleRate) / sampleRate, twoPi);
    }
    return out;
}

// Deterministic Gaussian noise (xorshift generator and the Box-Muller transform).
inline std::vector<float> gaussianNoise(size_t count, double deviation, uint64_t seed = 0x9E3779B97F4A7C15ull)
{
    uint64_t state = seed;
    const auto uniform = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The 53 bits left after the shift, plus one half, over this divisor give a value strictly
        // inside (0, 1), so the log below never sees zero.
        return (static_cast<double>(state >> 11) + 0.5) / 9007199254740992.0;
    };
    std::vector<float> out(count);
    for (size_t n = 0; n < count; ++n)
        out[n] = static_cast<float>(deviation * std::sqrt(-2.0 * std::log(uniform())) * std::cos(twoPi * uniform()));
    return out;
}
} // namespace testsignals
