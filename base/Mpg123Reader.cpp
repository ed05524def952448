/*
 * Reads MP3 sound through libmpg123, which gets the stream's bytes through a buffered wrapper
 * whose positions count from where the stream stood when the reader was made. Opening first reads
 * the first frame as sound, so that an Info or Xing tag there can be inspected. It then reopens
 * with the tag understood and walks every frame once without decoding, which fixes the format, the
 * length and the data's end. Reads decode forward frame by frame, keeping the last frame's
 * interleaved floats, and reopen the decoder at the file's start for any sample before that frame.
 * What lies outside the sound reads as silence.
 */
#include "base/Mpg123Reader.h"
#include "base/LeadingId3Tags.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>

namespace
{
// Versions of libmpg123 before 1.27 had to be set up once before any handle.
void setUpLibraryOnce()
{
    // A function-local static is initialised once, thread-safely by the language's rule, so
    // mpg123_init runs a single time whichever reader opens first; its result is not looked at.
    static const int result = mpg123_init();
    juce::ignoreUnused (result);
}

// Bytes taken from the stream per fill; a read that runs past them refills the buffer from the
// byte it stands at.
constexpr int bufferSize = 16384;

juce::uint32 bigEndian32 (const unsigned char* bytes)
{
    // Four bytes as one number, most significant first: 00 00 04 B0 gives 1200.
    return ((juce::uint32) bytes[0] << 24) | ((juce::uint32) bytes[1] << 16) | ((juce::uint32) bytes[2] << 8) | bytes[3];
}

// The frames an Info or Xing tag in libmpg123's last frame counts, or -1.
// The tag stands after the side information (whether or not a checksum
// precedes it): its name, its flags, and the count when the first flag is set.
long long framesCountedByTag (mpg123_handle* handle)
{
    unsigned long header = 0;
    unsigned char* body = nullptr;
    size_t size = 0;
    if (mpg123_framedata (handle, &header, &body, &size) != MPG123_OK || body == nullptr)
        return -1;
    // Fields of the 32-bit frame header: the version in bits 20 and 19 (3 is MPEG-1), the layer in
    // bits 18 and 17 (1 is Layer III), and the channel mode in bits 7 and 6 (3 is single channel).
    const bool layer3 = ((header >> 17) & 3) == 1;
    const bool mpeg1 = ((header >> 19) & 3) == 3;
    const bool mono = ((header >> 6) & 3) == 3;
    // The side information's size in bytes: 32 for an MPEG-1 stereo frame, which puts the tag's
    // name at 32, its flags at 36 and its count at 40, hence the 12 bytes that must follow.
    const size_t at = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    if (! layer3 || size < at + 12
        || (std::memcmp (body + at, "Xing", 4) != 0 && std::memcmp (body + at, "Info", 4) != 0)
        || (bigEndian32 (body + at + 4) & 1) == 0)
        return -1;
    return bigEndian32 (body + at + 8);
}
} // namespace

//==============================================================================
struct Mpg123Reader::Bytes
{
    Bytes (juce::InputStream& streamToUse) : stream (streamToUse), start (streamToUse.getPosition()), buffer (bufferSize) {}

    // The buffer from the byte on; false when it holds nothing.
    bool fill (juce::int64 from)
    {
        // The buffer is emptied before the seek, so a failed seek leaves no bytes that read could
        // take for the new position's.
        bufferStart = from;
        bufferFill = 0;
        if (! stream.setPosition (start + from))
            return false;
        bufferFill = juce::jmax (0, stream.read (buffer.data(), (int) buffer.size()));
        return bufferFill > 0;
    }

    // As POSIX read and lseek, on libmpg123's stream.
    static mpg123_ssize_t read (void* handle, void* destination, size_t count)
    {
        auto& bytes = *static_cast<Bytes*> (handle);
        auto* out = static_cast<char*> (destination);
        size_t done = 0;
        while (done < count)
        {
            const auto at = bytes.position;
            // Outside what the buffer holds, it is refilled from that very byte and the loop
            // checks again; when nothing comes, the read ends short, and a count of 0 tells
            // libmpg123 the data ended. Example: with bytes 0 to 16383 held, 100 bytes asked for
            // at 16340 take 44 from this buffer and 56 from one refilled at 16384.
            if (at < bytes.bufferStart || at >= bytes.bufferStart + bytes.bufferFill)
            {
                if (! bytes.fill (at))
                    break;
                continue;
            }
            const auto n = (size_t) juce::jmin<juce::int64> ((juce::int64) (count - done),
                                                             bytes.bufferStart + bytes.bufferFill - at);
            std::memcpy (out + done, bytes.buffer.data() + (at - bytes.bufferStart), n);
            done += n;
            bytes.position += (juce::int64) n;
        }
        return (mpg123_ssize_t) done;
    }

    static off_t seek (void* handle, off_t offset, int whence)
    {
        auto& bytes = *static_cast<Bytes*> (handle);
        const auto total = bytes.stream.getTotalLength();
        // This stays -1 for an unknown whence, or for SEEK_END when the stream cannot tell its
        // length; a target before the file's first byte is refused as well.
        juce::int64 to = -1;
        if (whence == SEEK_SET)
            to = offset;
        else if (whence == SEEK_CUR)
            to = bytes.position + offset;
        else if (whence == SEEK_END && total >= 0)
            to = total - bytes.start + offset;
        if (to < 0)
            return -1;
        // Only the position moves; the stream is read there when libmpg123 next reads, through
        // fill.
        bytes.position = to;
        return (off_t) to;
    }

    juce::InputStream& stream;
    const juce::int64 start;  // the file's first byte in the stream
    juce::int64 position = 0; // libmpg123's, from the file's first byte
    std::vector<char> buffer;
    // The bytes held run from bufferStart to bufferStart plus bufferFill, counted from the file's
    // first byte as position is.
    juce::int64 bufferStart = 0;
    int bufferFill = 0;
};

//==============================================================================
Mpg123Reader::Mpg123Reader (juce::InputStream& stream)
    : juce::AudioFormatReader (&stream, formatName), bytes (std::make_unique<Bytes> (stream))
{
}

Mpg123Reader::~Mpg123Reader()
{
    // The handle goes in the body, before the members are destroyed, so libmpg123 is gone before
    // the Bytes it reads through.
    if (handle != nullptr)
        mpg123_delete (handle);
}

std::unique_ptr<Mpg123Reader> Mpg123Reader::open (juce::InputStream& stream)
{
    const auto start = stream.getPosition();
    if (namesAnotherFormat (stream))
        return nullptr;

    std::unique_ptr<Mpg123Reader> reader (new Mpg123Reader (stream));
    if (reader->openSound())
        return reader;
    // The base class owns its input and deletes it when destroyed; with input cleared, destroying
    // the reader leaves the stream alive.
    reader->input = nullptr; // the caller's still
    reader.reset();
    // Opening read from the stream, so it is put back where the caller had it.
    stream.setPosition (start);
    return nullptr;
}

bool Mpg123Reader::namesAnotherFormat (juce::InputStream& stream)
{
    static const char* const names[] = { "RIFF", "RIFX", "RF64", "FORM", "fLaC", "OggS" };
    const auto start = stream.getPosition();
    // Example: a WAV file behind an ID3v2 tag of 10 plus 1000 bytes is looked at from byte 1010,
    // where "RIFF" stands; a read short of 4 bytes matches no name.
    LeadingId3Tags::skip (stream);
    char head[4] = {};
    const bool read = stream.read (head, 4) == 4;
    stream.setPosition (start);

    bool another = false;
    for (auto* name : names)
        another = another || (read && std::memcmp (head, name, 4) == 0);
    return another;
}

bool Mpg123Reader::openSound()
{
    setUpLibraryOnce();
    int error = MPG123_OK;
    handle = mpg123_new (nullptr, &error);
    if (handle == nullptr)
        return false;

    // As the mpg123 program decodes with --no-gapless -q -e f32; all else is
    // the library's default, but that ID3v2 tags are skipped by their size,
    // unread. Every rate, in mono or stereo, as floats.
    mpg123_param (handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_SKIP_ID3V2, 0.0);
    mpg123_param (handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
    // Every output format is cleared first, then each rate the library offers is allowed in mono
    // and stereo as 32-bit floats only, so any format the decoder reports is one the reader can
    // copy.
    mpg123_format_none (handle);
    const long* rates = nullptr;
    size_t numRates = 0;
    mpg123_rates (&rates, &numRates);
    for (size_t i = 0; i < numRates; ++i)
        mpg123_format (handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    // The callbacks receive the handle that openDecoder passes to mpg123_open_handle, this
    // reader's Bytes; the cleanup callback is null because the reader owns Bytes.
    if (mpg123_replace_reader_handle (handle, Bytes::read, Bytes::seek, nullptr) != MPG123_OK)
        return false;

    // The file's first frame, as it is: an Info or Xing tag there may count
    // the frames that follow it.
    if (! openDecoder (true))
        return false;
    const int first = mpg123_framebyframe_next (handle);
    if (first != MPG123_OK && first != MPG123_NEW_FORMAT)
        return false; // no frame
    // The frame's number in libmpg123's count, kept to learn below whether the reopened decoder
    // passed over the tag's frame.
    const auto firstFrame = (juce::int64) mpg123_framepos (handle);
    const auto counted = framesCountedByTag (handle);

    // The sound's frames, from its first, which follows the tag's, walked over
    // without decoding them.
    long rate = 0;
    int channels = 0, encoding = 0;
    // Reopened with the tag understood, the decoder takes its format from the first frame it
    // counts as sound; only 32-bit floats, mono or stereo, at a rate above 0, go on.
    if (! openDecoder (false) || mpg123_getformat (handle, &rate, &channels, &encoding) != MPG123_OK
        || encoding != MPG123_ENC_FLOAT_32 || channels < 1 || channels > 2 || rate <= 0)
        return false;
    sampleRate = (double) rate;
    numChannels = (unsigned int) channels;
    bitsPerSample = 32;
    usesFloatingPointData = true;

    // libmpg123 took the tag's frame as no sound, and its count as the track's.
    if (counted >= 0 && (juce::int64) mpg123_framepos (handle) > firstFrame && (long long) mpg123_framelength (handle) == counted)
        statedLength = counted * mpg123_spf (handle);

    // The walk adds each frame's samples, starting with the frame the handle already stands on,
    // and stops at the end, at an error or at a frame of a different format. Example: 1000 MPEG-1
    // Layer III frames of 1152 samples give 1,152,000.
    juce::int64 samples = 0;
    for (int next = MPG123_OK; next == MPG123_OK;)
    {
        // mpg123_spf gives a negative number when it cannot tell, which then adds nothing.
        samples += juce::jmax (0, mpg123_spf (handle));
        next = mpg123_framebyframe_next (handle);
        if (next == MPG123_NEW_FORMAT)
        {
            long nextRate = 0;
            int nextChannels = 0, nextEncoding = 0;
            mpg123_getformat (handle, &nextRate, &nextChannels, &nextEncoding);
            anotherFormat = nextRate != rate || nextChannels != channels || nextEncoding != encoding;
            if (! anotherFormat)
                next = MPG123_OK;
        }
    }
    // The walked length is also where the data ends; decodeFrame lowers both where decoding stops
    // sooner.
    lengthInSamples = dataEnd = samples;
    // The walk left the decoder at the end, so it is opened again at the start for reading.
    return openDecoder (false);
}

bool Mpg123Reader::openDecoder (bool firstFrameIsSound)
{
    // The flag decides whether an Info or Xing frame is decoded as sound (set) or parsed and
    // skipped (cleared), so it is set before each open.
    mpg123_param (handle, firstFrameIsSound ? MPG123_ADD_FLAGS : MPG123_REMOVE_FLAGS, MPG123_IGNORE_INFOFRAME, 0.0);
    // Positions restart at the file's first byte and no frame is held, so the next frame
    // decodeFrame gives begins at sample 0.
    bytes->position = 0;
    frame = nullptr;
    frameStart = frameLength = 0;
    decoderEnded = false;
    return mpg123_open_handle (handle, bytes.get()) == MPG123_OK;
}

//==============================================================================
bool Mpg123Reader::decodeFrame()
{
    // Frames are taken as following one another without gaps: the next one starts where the held
    // one ends.
    const auto next = frameStart + frameLength;
    if (decoderEnded || next >= dataEnd)
        return false;

    for (;;)
    {
        off_t number = 0;
        unsigned char* audio = nullptr;
        size_t size = 0;
        const int result = mpg123_decode_frame (handle, &number, &audio, &size);
        if (result == MPG123_NEW_FORMAT)
        {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat (handle, &rate, &channels, &encoding);
            // A reported format equal to the one opened is passed over; any other falls to the end
            // below.
            if ((double) rate == sampleRate && channels == (int) numChannels && encoding == MPG123_ENC_FLOAT_32)
                continue;
        }
        if (result != MPG123_OK)
        {
            // The decoder met the end of its data, or another format.
            decoderEnded = true;
            // This only lowers the length. Example: when the walk counted 115200 samples and
            // decoding stops once 57600 are out, the length and the data's end both become 57600.
            if (next < dataEnd)
                lengthInSamples = dataEnd = next;
            return false;
        }
        // A frame giving less than one sample for every channel holds nothing to read, and the
        // next one is decoded.
        if (audio == nullptr || size < sizeof (float) * numChannels)
            continue;

        frame = reinterpret_cast<const float*> (audio);
        frameStart = next;
        // Bytes divided by the bytes of one sample on all channels: 9216 bytes of stereo floats
        // make 1152 samples.
        frameLength = (juce::int64) (size / (sizeof (float) * numChannels));
        return true;
    }
}

bool Mpg123Reader::moveTo (juce::int64 sample)
{
    // A sample before the held frame reopens the decoder at sample 0. Example, with 1152-sample
    // frames: sample 3000 then takes three frames, the third spanning 2304 to 3455.
    if (sample < frameStart && ! openDecoder (false))
        return false;

    while (sample >= frameStart + frameLength)
        if (! decodeFrame())
            return false;
    return true;
}

bool Mpg123Reader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                juce::int64 startSampleInFile, int numSamples)
{
    // Source channels past the destination's are dropped; destination channels past the file's are
    // written only where silence is.
    const int channels = juce::jmin (numDestChannels, (int) numChannels);
    // Zero as an int has the bits of a zero float, so this silence suits the float samples too.
    const auto silence = [&] (int count)
    {
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                std::fill_n (destChannels[c] + startOffsetInDestBuffer, count, 0);
    };
    while (numSamples > 0)
    {
        // Before the sound, or past its data: silence.
        if (startSampleInFile < 0)
        {
            // Example: a read starting at -100 with 300 asked for writes 100 zeros, then reads the
            // remaining 200 from sample 0.
            const int count = (int) juce::jmin<juce::int64> (numSamples, -startSampleInFile);
            silence (count);
            startSampleInFile += count;
            startOffsetInDestBuffer += count;
            numSamples -= count;
            continue;
        }
        // When the held frame lacks the sample, moveTo decodes up to it; its failure, or a start
        // past the length, fills the rest with silence.
        const bool held = startSampleInFile >= frameStart && startSampleInFile < frameStart + frameLength;
        if (startSampleInFile >= lengthInSamples || (! held && ! moveTo (startSampleInFile)))
        {
            silence (numSamples);
            break;
        }

        const auto from = startSampleInFile - frameStart;
        // The run stops at the frame's end and at the length, which moveTo may have just lowered.
        const int count = (int) juce::jmin<juce::int64> (numSamples, frameLength - from, lengthInSamples - startSampleInFile);
        for (int c = 0; c < channels; ++c)
            if (auto* out = destChannels[c])
                for (int i = 0; i < count; ++i)
                    std::memcpy (out + startOffsetInDestBuffer + i, frame + (from + i) * numChannels + c, sizeof (float));
        startSampleInFile += count;
        startOffsetInDestBuffer += count;
        numSamples -= count;
    }
    // Every request is filled, with silence wherever nothing could be decoded.
    return true;
}
