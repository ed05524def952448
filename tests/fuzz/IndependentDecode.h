#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A sound file's bytes decoded straight through from memory by the codec
// libraries' own decoders (libvorbisfile, libFLAC), as their command-line
// decoders decode it: the sound fuzz target's oracle for the program's
// readers, which drive the same libraries through their own logic of
// lengths, seeks, buffers and channels.
struct IndependentDecode
{
    bool opened = false;        // the library took the bytes as its format
    bool failed = false;        // its decoder stopped on an error
    bool changesFormat = false; // a link (Ogg) of another rate or channels ended the sound
    bool holdsAnotherFormat = false; // the chain (Ogg) has such a link, met or not
    int channels = 0;
    double rate = 0;
    long long statedLength = -1; // what the file says it holds, -1 when it says nothing
    bool limitReached = false;   // decoding stopped at the limit, more may follow
    // The samples decoded, channel by channel in WAV's order, each as the
    // program's readers scale it to a float.
    std::vector<std::vector<float>> samples;

    long long length() const { return samples.empty() ? 0 : (long long) samples[0].size(); }
};

// Decodes an Ogg Vorbis stream from its first link, passing over holes
// (a lost page), until its end, an error or a link of another rate or number
// of channels; at most limit samples per channel.
IndependentDecode decodeOggVorbis (const uint8_t* data, size_t size, long long limit);

// Decodes a FLAC stream, frame after frame as libFLAC delivers them, until
// its end or an error; at most limit samples per channel. A frame's channels
// beyond its own are silent; its samples are scaled by STREAMINFO's sample
// size, as the program's reader scales them.
IndependentDecode decodeFlac (const uint8_t* data, size_t size, long long limit);
