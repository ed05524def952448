#pragma once

// What a sound file's reader tells of its own sound, as it decodes it. The
// readers of every format the program reads give this account (the
// framework's, cmake/juce/formats-*.patch, and base/Mpg123Reader);
// CheckedSoundReader::readWhole ends a sound by it alone, never by the
// pattern of its stream's reads and seeks.
// Kept free of the framework's headers: the framework's own sources include it.
class DecoderAccount
{
public:
    virtual ~DecoderAccount() = default;

    // The samples the file itself says it holds: a header's length, FLAC's
    // total, an Xing or Info tag's count of frames, the last Ogg page's
    // granule position (of a chain, that of the links in its first one's
    // format; of a stream whose granule positions are not those of its
    // decode, at least what it decodes to). -1 where it says none (an MP3
    // file without a tag that counts its frames).
    virtual long long getStatedLength() const noexcept = 0;

    // Where the decoder met the end of the file's data, in samples from the
    // sound's start: known once it has met it (for a file without
    // compression, and an MP3 file, whose frames are counted, as it opens),
    // -1 until then. It may lie past the stated length (an MP3 file's tag
    // counts the frames of the first of two files joined).
    virtual long long getDataEnd() const noexcept = 0;

    // Whether the decoder failed on what it read: bytes that are no sound of
    // its format, of which nothing can be trusted.
    virtual bool hasDecoderFailed() const noexcept = 0;

    // Whether the decoder met a frame of another sample rate or number of
    // channels than the sound's (two files joined): the sound's data ends
    // before it (getDataEnd).
    virtual bool metAnotherFormat() const noexcept = 0;
};
