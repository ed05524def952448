#pragma once

#include <vamp-sdk/RealTime.h>

#include <cmath>
#include <cstddef>

// Helpers shared by the two Vamp plug-ins of the pitch tracker.
namespace pluginsupport
{
inline bool isPowerOfTwo(size_t n)
{
    return n != 0 && (n & (n - 1)) == 0;
}

// The yin's whole sample rate; 0 for a rate that is not a positive number a size_t holds.
inline size_t wholeSampleRate(float rate)
{
    return rate > 0.0f && rate < 1.0e18f ? static_cast<size_t>(rate) : 0;
}

// Time of a quarter block: the feature's place within the block. None for a rate that
// rounds to no whole number of samples per second (the time conversion divides by it).
inline Vamp::RealTime quarterBlockTime(size_t blockSize, float rate)
{
    if (!(rate > 0.5f && rate < 4294967296.0f))
        return Vamp::RealTime::zeroTime;
    return Vamp::RealTime::frame2RealTime(static_cast<long>(blockSize / 4),
                                          static_cast<unsigned int>(std::lrintf(rate)));
}
} // namespace pluginsupport
