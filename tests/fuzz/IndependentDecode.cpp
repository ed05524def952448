/*
 * Decodes Ogg Vorbis or FLAC bytes held in memory through each library's own callback interface,
 * filling an IndependentDecode. A Bytes cursor plays the file: the Ogg callbacks cast their opaque
 * pointer straight to it, while the FLAC callbacks reach it through FlacDecoding, which also
 * carries the output, the sample limit and STREAMINFO's sample size. For FLAC, flacMetadata must
 * have seen STREAMINFO before flacWrite gets a frame, or the decode aborts. Both decoders stop
 * once each channel holds limit samples and then set limitReached.
 */
#include "fuzz/IndependentDecode.h"

#include <FLAC/stream_decoder.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace
{
// The bytes as a file that the libraries read, seek and measure.
struct Bytes
{
    const uint8_t* data;
    size_t size;
    size_t position = 0;

    size_t read (void* destination, size_t count)
    {
        // seek keeps position within 0 to size, so this difference never wraps; at the end the
        // count becomes 0 and nothing is copied.
        count = std::min (count, size - position);
        if (count > 0)
            std::memcpy (destination, data + position, count);
        position += count;
        return count;
    }

    bool seek (long long offset, int whence)
    {
        // Any whence other than SEEK_SET or SEEK_CUR counts from the end: with size 100, SEEK_END
        // and offset -10 give position 90. A target outside 0 to size is refused and leaves
        // position as it was.
        const long long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (long long) position : (long long) size;
        if (base + offset < 0 || base + offset > (long long) size)
            return false;
        position = (size_t) (base + offset);
        return true;
    }
};

// Entry i is the Vorbis channel of WAV's channel i, for 3 to 8 channels.
const int* wavOrderOfVorbis (int channels)
{
    // For six channels, WAV's channel 3 takes Vorbis channel 5; four channels keep their order.
    static const int three[] { 0, 2, 1 }, four[] { 0, 1, 2, 3 }, five[] { 0, 2, 1, 3, 4 },
        six[] { 0, 2, 1, 5, 3, 4 }, seven[] { 0, 2, 1, 6, 5, 3, 4 }, eight[] { 0, 2, 1, 7, 5, 6, 3, 4 };
    static const int* const orders[] { three, four, five, six, seven, eight };
    // Null for 1, 2 or more than 8 channels, where decodeOggVorbis keeps the library's order.
    return channels >= 3 && channels <= 8 ? orders[channels - 3] : nullptr;
}

size_t oggRead (void* destination, size_t size, size_t count, void* bytes)
{
    // Counts whole items of the given size, as fread does; a size of 0 returns 0 rather than
    // dividing by it.
    return size == 0 ? 0 : static_cast<Bytes*> (bytes)->read (destination, size * count) / size;
}

int oggSeek (void* bytes, ogg_int64_t offset, int whence)
{
    // vorbisfile expects 0 for success and -1 for failure.
    return static_cast<Bytes*> (bytes)->seek (offset, whence) ? 0 : -1;
}

long oggTell (void* bytes) { return (long) static_cast<Bytes*> (bytes)->position; }

struct FlacDecoding
{
    Bytes bytes;
    IndependentDecode* out;
    long long limit;
    unsigned bitsPerSample = 0;
};

FLAC__StreamDecoderReadStatus flacRead (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* count, void* decoding)
{
    *count = static_cast<FlacDecoding*> (decoding)->bytes.read (buffer, *count);
    // libFLAC passes its buffer's capacity in count; nothing read means the stream's end.
    return *count == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderSeekStatus flacSeek (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* decoding)
{
    return static_cast<FlacDecoding*> (decoding)->bytes.seek ((long long) offset, SEEK_SET)
               ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
               : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
}

FLAC__StreamDecoderTellStatus flacTell (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* decoding)
{
    *offset = static_cast<FlacDecoding*> (decoding)->bytes.position;
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus flacLength (const FLAC__StreamDecoder*, FLAC__uint64* length, void* decoding)
{
    *length = static_cast<FlacDecoding*> (decoding)->bytes.size;
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool flacEof (const FLAC__StreamDecoder*, void* decoding)
{
    const auto& bytes = static_cast<FlacDecoding*> (decoding)->bytes;
    return bytes.position >= bytes.size;
}

void flacMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* decoding)
{
    auto& d = *static_cast<FlacDecoding*> (decoding);
    // Only the first STREAMINFO counts; any later one is ignored.
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO || d.out->opened)
        return;
    const auto& info = metadata->data.stream_info;
    d.out->opened = true;
    d.out->channels = (int) info.channels;
    d.out->rate = info.sample_rate;
    // A total of 0 in STREAMINFO says nothing of the length, so it becomes -1.
    d.out->statedLength = info.total_samples > 0 ? (long long) info.total_samples : -1;
    d.bitsPerSample = info.bits_per_sample;
    d.out->samples.assign (info.channels, {});
}

FLAC__StreamDecoderWriteStatus flacWrite (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                          const FLAC__int32* const buffer[], void* decoding)
{
    auto& d = *static_cast<FlacDecoding*> (decoding);
    auto& out = *d.out;
    if (! out.opened)
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    // Shifting through uint32_t puts the sample's top bit at bit 31 without a signed overflow: a
    // 16-bit 16384 becomes 0x40000000, which is 0.5 after the division below.
    const auto shift = 32 - (int) d.bitsPerSample;
    // Never more than the limit leaves: limit 10000, length 9000, block 4096 keeps 1000.
    const auto count = std::min<long long> (frame->header.blocksize, d.limit - out.length());
    for (int c = 0; c < out.channels; ++c)
        for (long long i = 0; i < count; ++i)
        {
            // Channels beyond the frame's own come out silent; channels beyond STREAMINFO's are
            // dropped by the loop's bound.
            const auto sample = c < (int) frame->header.channels ? (int32_t) ((uint32_t) buffer[c][i] << shift) : 0;
            out.samples[(size_t) c].push_back ((float) sample * (1.0f / (float) 0x7fffffff));
        }
    if (out.length() >= d.limit)
    {
        out.limitReached = true;
        // Aborting at the limit is not a failure: decodeFlac excuses it through limitReached.
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// Errors are not recorded here; failed comes only from the decoder's final state.
void flacError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}
} // namespace

IndependentDecode decodeOggVorbis (const uint8_t* data, size_t size, long long limit)
{
    IndependentDecode out;
    Bytes bytes { data, size };
    OggVorbis_File file;
    // No close callback is given: the bytes belong to the caller, and ov_clear must not free them.
    if (ov_open_callbacks (&bytes, &file, nullptr, 0, { oggRead, oggSeek, nullptr, oggTell }) != 0)
        return out;

    const auto* first = ov_info (&file, -1);
    if (first == nullptr)
    {
        ov_clear (&file);
        return out;
    }
    out.opened = true;
    out.channels = first->channels;
    out.rate = (double) first->rate;
    out.samples.assign ((size_t) out.channels, {});
    const auto* order = wavOrderOfVorbis (out.channels);
    // Every link is checked up front, so holdsAnotherFormat is set even for a link the decode
    // below never reaches.
    for (long link = 0; link < ov_streams (&file); ++link)
        if (const auto* info = ov_info (&file, (int) link); info == nullptr || info->channels != out.channels || info->rate != first->rate)
            out.holdsAnotherFormat = true;

    while (out.length() < limit)
    {
        float** pcm = nullptr;
        int link = 0;
        // At most 4096 samples per call, and no more than the limit leaves.
        const auto count = ov_read_float (&file, &pcm, (int) std::min<long long> (4096, limit - out.length()), &link);
        // A hole, a lost page, is passed over and decoding goes on.
        if (count == OV_HOLE)
            continue;
        if (count < 0)
        {
            out.failed = true;
            break;
        }
        if (count == 0)
            break;
        const auto* info = ov_info (&file, link);
        // A link of another format stops the decode before any of its samples are copied.
        if (info == nullptr || info->channels != out.channels || info->rate != first->rate)
        {
            out.changesFormat = true;
            break;
        }
        for (int c = 0; c < out.channels; ++c)
        {
            const auto* from = pcm[order != nullptr ? order[c] : c];
            out.samples[(size_t) c].insert (out.samples[(size_t) c].end(), from, from + count);
        }
    }
    out.limitReached = out.length() >= limit;
    ov_clear (&file);
    return out;
}

IndependentDecode decodeFlac (const uint8_t* data, size_t size, long long limit)
{
    IndependentDecode out;
    // bitsPerSample stays 0 until STREAMINFO arrives.
    FlacDecoding decoding { { data, size }, &out, limit };
    auto* decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr)
        return out;
    if (FLAC__stream_decoder_init_stream (decoder, flacRead, flacSeek, flacTell, flacLength, flacEof, flacWrite,
                                          flacMetadata, flacError, &decoding)
        == FLAC__STREAM_DECODER_INIT_STATUS_OK)
    {
        FLAC__stream_decoder_process_until_end_of_stream (decoder);
        const auto state = FLAC__stream_decoder_get_state (decoder);
        // Stopping at the limit leaves the decoder aborted, which is not counted as a failure.
        out.failed = state != FLAC__STREAM_DECODER_END_OF_STREAM && ! out.limitReached;
    }
    FLAC__stream_decoder_delete (decoder);
    return out;
}
