#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <initializer_list>
#include <optional>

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

// A mono 16-bit WAV of the given frames of silence whose data chunk declares
// the given size in bytes, which may be more than it holds.
inline juce::MemoryBlock wavDeclaring (int frames, juce::uint32 declaredDataSize)
{
    auto bytes = wav (1, 44100, frames);
    const auto size = juce::ByteOrder::swapIfBigEndian (declaredDataSize);
    bytes.copyFrom (&size, 40, 4); // the data chunk's size, after its name
    return bytes;
}

// An RF64 file (the WAV of 64-bit sizes) of mono silence, the given frames of
// 8 or 16 bits, whose ds64 chunk declares the given data size in bytes: a
// size with its top bit set reads as a negative number.
inline juce::MemoryBlock rf64 (int bits, int frames, juce::uint64 declaredDataSize)
{
    const auto bytesPerFrame = (juce::uint32) (bits / 8);
    const auto dataSize = bytesPerFrame * (juce::uint32) juce::jmax (0, frames);
    const juce::uint32 rate = 44100;

    juce::MemoryOutputStream out;
    out.write ("RF64", 4);
    out.writeInt (-1);
    out.write ("WAVEds64", 8);
    out.writeInt (28);
    out.writeInt64 ((juce::int64) (4 + 36 + 24 + 8 + dataSize)); // what follows "RF64" and its size
    out.writeInt64 ((juce::int64) declaredDataSize);
    out.writeInt64 ((juce::int64) (declaredDataSize / juce::jmax<juce::uint32> (1, bytesPerFrame)));
    out.writeInt (0); // no table
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (1); // integer samples
    out.writeShort (1);
    out.writeInt ((int) rate);
    out.writeInt ((int) (rate * bytesPerFrame));
    out.writeShort ((short) bytesPerFrame);
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt (-1);
    out.writeRepeatedByte (bits == 8 ? 0x80 : 0, dataSize); // 8-bit samples are unsigned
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

// Files put together chunk by chunk, for headers that no other builder here
// writes. A chunk is its name, the size it declares (its body's unless given:
// a size may claim more than the body holds), its body, and a pad byte after a
// body of odd size. RIFF (WAV) sizes are little-endian, AIFF's big-endian.
inline juce::MemoryBlock chunk (const char* name, const juce::MemoryBlock& body, bool bigEndian,
                                std::optional<juce::uint32> declaredSize = {})
{
    const auto size = declaredSize.value_or ((juce::uint32) body.getSize());
    juce::MemoryOutputStream out;
    out.write (name, 4);
    if (bigEndian)
        out.writeIntBigEndian ((int) size);
    else
        out.writeInt ((int) size);
    out << body;
    if ((body.getSize() & 1) != 0)
        out.writeByte (0);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock riffChunk (const char* name, const juce::MemoryBlock& body,
                                    std::optional<juce::uint32> declaredSize = {})
{
    return chunk (name, body, false, declaredSize);
}

inline juce::MemoryBlock aiffChunk (const char* name, const juce::MemoryBlock& body,
                                    std::optional<juce::uint32> declaredSize = {})
{
    return chunk (name, body, true, declaredSize);
}

inline juce::MemoryBlock joined (std::initializer_list<juce::MemoryBlock> parts)
{
    juce::MemoryOutputStream out;
    for (const auto& part : parts)
        out << part;
    return out.getMemoryBlock();
}

// "RIFF", the size of what follows, "WAVE" and the chunks.
inline juce::MemoryBlock riffWave (std::initializer_list<juce::MemoryBlock> chunks)
{
    const auto body = joined (chunks);
    return joined ({ riffChunk ("RIFF", joined ({ juce::MemoryBlock ("WAVE", 4), body })) });
}

// The fields of a WAV's fmt chunk, as written: 16-bit mono at 44.1 kHz unless set.
struct WavFormat
{
    juce::uint16 tag = 1; // 1 integer samples, 3 floating point, 0xfffe extensible
    juce::uint16 channels = 1;
    juce::uint32 rate = 44100;
    juce::uint32 bytesPerSecond = 88200;
    juce::uint16 blockAlign = 2;
    juce::uint16 bits = 16;
};

inline juce::MemoryBlock fmtChunk (const WavFormat& format)
{
    juce::MemoryOutputStream out;
    out.writeShort ((short) format.tag);
    out.writeShort ((short) format.channels);
    out.writeInt ((int) format.rate);
    out.writeInt ((int) format.bytesPerSecond);
    out.writeShort ((short) format.blockAlign);
    out.writeShort ((short) format.bits);
    return riffChunk ("fmt ", out.getMemoryBlock());
}

// "FORM", the size of what follows, "AIFF" and the chunks.
inline juce::MemoryBlock aiffForm (std::initializer_list<juce::MemoryBlock> chunks)
{
    const auto body = joined (chunks);
    return joined ({ aiffChunk ("FORM", joined ({ juce::MemoryBlock ("AIFF", 4), body })) });
}

// An AIFF COMM chunk; the rate is written as an 80-bit extended float.
inline juce::MemoryBlock commChunk (juce::uint16 channels, juce::uint32 frames, juce::uint16 bits, double rate)
{
    const int exponent = (int) std::floor (std::log2 (rate));
    juce::MemoryOutputStream out;
    out.writeShortBigEndian ((short) channels);
    out.writeIntBigEndian ((int) frames);
    out.writeShortBigEndian ((short) bits);
    out.writeShortBigEndian ((short) (16383 + exponent));
    out.writeInt64BigEndian ((juce::int64) (juce::uint64) std::ldexp (rate, 63 - exponent));
    return aiffChunk ("COMM", out.getMemoryBlock());
}

// "FORM", the size of what follows, "AIFC", its version chunk and the chunks.
inline juce::MemoryBlock aifcForm (std::initializer_list<juce::MemoryBlock> chunks)
{
    juce::MemoryOutputStream version;
    version.writeIntBigEndian ((int) 0xa2805140);
    const auto body = joined (chunks);
    return joined ({ aiffChunk ("FORM", joined ({ juce::MemoryBlock ("AIFC", 4), aiffChunk ("FVER", version.getMemoryBlock()), body })) });
}

// An AIFF-C COMM chunk: an AIFF one's fields, the compression type and an empty name.
inline juce::MemoryBlock aifcCommChunk (juce::uint16 channels, juce::uint32 frames, juce::uint16 bits, double rate,
                                        const char* compression)
{
    const auto aiff = commChunk (channels, frames, bits, rate);
    juce::MemoryOutputStream out;
    out.write (static_cast<const char*> (aiff.getData()) + 8, aiff.getSize() - 8);
    out.write (compression, 4);
    out.writeShort (0); // a name of no characters, and its pad byte
    return aiffChunk ("COMM", out.getMemoryBlock());
}

// An AIFF SSND chunk of the given sample bytes, from its start (no offset).
inline juce::MemoryBlock ssndChunk (const juce::MemoryBlock& samples)
{
    juce::MemoryOutputStream out;
    out.writeInt64 (0); // offset and block size
    out << samples;
    return aiffChunk ("SSND", out.getMemoryBlock());
}

// A FLAC file whose STREAMINFO (the file's first block, 8 bytes in) claims the
// given count of samples, in the low 36 bits of its bytes 10 to 17.
inline juce::MemoryBlock flacClaiming (juce::MemoryBlock bytes, juce::uint64 samples)
{
    auto* fields = static_cast<juce::uint8*> (bytes.getData()) + 8 + 10;
    juce::uint64 packed = 0;
    for (int i = 0; i < 8; ++i)
        packed = (packed << 8) | fields[i];
    packed = (packed & ~((juce::uint64 (1) << 36) - 1)) | (samples & ((juce::uint64 (1) << 36) - 1));
    for (int i = 7; i >= 0; --i, packed >>= 8)
        fields[i] = (juce::uint8) (packed & 0xff);
    return bytes;
}
} // namespace SoundFileBytes
