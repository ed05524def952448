#pragma once

// ID3v2 tags at the start of a file: MP3 taggers put them before a file of any
// format (a WAV, an AIFF or a FLAC file), and the reference decoders skip
// them, one after another, before they look at what the file is. A tag is a
// header of 10 bytes ("ID3", a version and a revision other than 0xff, flags,
// and its size in four bytes of 7 bits), then that many bytes, then a footer
// of 10 bytes when its flags say it has one.
// Kept free of the framework's headers: the framework's own sources include it.
class LeadingId3Tags
{
public:
    static constexpr int headerSize = 10;

    // The bytes of the tag whose first 10 bytes are given, its header and
    // footer included; 0 when they begin no tag.
    static long long tagSize (const unsigned char* header) noexcept
    {
        if (header[0] != 'I' || header[1] != 'D' || header[2] != '3' || header[3] == 0xff || header[4] == 0xff)
            return 0;

        long long size = 0;
        for (int i = 6; i < headerSize; ++i)
        {
            if ((header[i] & 0x80) != 0)
                return 0;
            size = (size << 7) | header[i];
        }
        return headerSize + size + ((header[5] & 0x10) != 0 ? headerSize : 0);
    }

    // Moves the stream past the tags that follow one another from its
    // position; it stays where it is when none begins there. Each tag moves it
    // on by 10 bytes at least, so a file of tags costs in proportion to its size.
    template <typename Stream>
    static void skip (Stream& stream)
    {
        for (;;)
        {
            const auto start = stream.getPosition();
            unsigned char header[headerSize];
            const auto size = stream.read (header, headerSize) == headerSize ? tagSize (header) : 0;
            stream.setPosition (start + size);
            if (size == 0)
                return;
        }
    }
};
