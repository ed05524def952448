#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

// Sound files written byte by byte, so that their headers may declare what no
// writer would: a channel count, rate or length out of range. The samples are
// 16-bit silence, as many frames as the header declares (none when it declares
// fewer than none).
namespace SoundFileBytes
{
inline juce::MemoryBlock wav (int channels, juce::uint32 rate, int frames = 16)
{
    const auto bytesPerFrame = (juce::uint32) (2 * (juce::uint16) channels);
    const auto dataSize = bytesPerFrame * (juce::uint32) juce::jmax (0, frames);

    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataSize));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1); // integer samples
    out.writeShort ((short) channels);
    out.writeInt ((int) rate);
    out.writeInt ((int) (rate * bytesPerFrame));
    out.writeShort ((short) bytesPerFrame);
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt ((int) dataSize);
    out.writeRepeatedByte (0, dataSize);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock aiff (int channels, int frames, double rate)
{
    const auto bytesPerFrame = 2 * (juce::uint32) juce::jmax (0, channels);
    const auto dataSize = bytesPerFrame * (juce::uint32) juce::jmax (0, frames);

    // The rate as an 80-bit extended float: exponent, then a 64-bit mantissa with its top bit set.
    const int exponent = rate >= 1.0 ? (int) std::floor (std::log2 (rate)) : 0;
    const auto mantissa = rate >= 1.0 ? (juce::uint64) std::ldexp (rate, 63 - exponent) : (juce::uint64) 0;

    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    out.writeIntBigEndian ((int) (4 + 26 + 16 + dataSize));
    out.write ("AIFFCOMM", 8);
    out.writeIntBigEndian (18);
    out.writeShortBigEndian ((short) channels);
    out.writeIntBigEndian (frames);
    out.writeShortBigEndian (16);
    out.writeShortBigEndian ((short) (rate >= 1.0 ? 16383 + exponent : 0));
    out.writeInt64BigEndian ((juce::int64) mantissa);
    out.write ("SSND", 4);
    out.writeIntBigEndian ((int) (8 + dataSize));
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (0);
    out.writeRepeatedByte (0, dataSize);
    return out.getMemoryBlock();
}
} // namespace SoundFileBytes
