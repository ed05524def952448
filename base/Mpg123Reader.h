#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include "base/DecoderAccount.h"

#include <memory>

struct mpg123_handle_struct;

// An MP3 file's sound as libmpg123 decodes it with its gapless code off, as
// the mpg123 program does with --no-gapless: every frame it finds is sound
// (the encoder's delay and padding too), and what it skips (tags anywhere,
// junk between frames) is none. Samples are 32-bit floats.
//
// As it opens, the reader walks over the file's frames once, without
// decoding them: the sound's length is then exact, and so is where its data
// ends (DecoderAccount). A frame of another rate or number of channels ends
// the sound there (two files joined): its first part is the sound, and the
// reader says it met another format. The length the file states is that of
// an Info or Xing tag that counts its frames; a file whose frames go on past
// it (two files joined) is read to their end.
//
// A read from any position gives the samples of a read from the start. A
// frame's sound depends on frames before it (its bit reservoir, the overlap
// of its transform, the synthesis filter), and the synthesis filter's
// rounding on where the frame stands in the filter's ring of 16 slots of 32
// samples, which no seek of libmpg123 keeps as a read from the start has it
// (its samples then differ in their last bits). So a read goes on from where
// the decoder stands, and one that goes back decodes again from the start:
// it costs what decoding the file up to there costs.
class Mpg123Reader : public juce::AudioFormatReader,
                     public DecoderAccount
{
public:
    static constexpr const char* formatName = "MP3 file";

    // The reader of the stream from its position on, which then owns it; null,
    // the stream left where it was, when libmpg123 finds no frame in it, or
    // when its first bytes, past any ID3v2 tags, name another format.
    static std::unique_ptr<Mpg123Reader> open (juce::InputStream& stream);

    ~Mpg123Reader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    long long getStatedLength() const noexcept override { return statedLength; }
    long long getDataEnd() const noexcept override { return dataEnd; }
    // libmpg123 skips what is no sound, as the mpg123 program does: where it
    // finds no more frames, the sound's data ends.
    bool hasDecoderFailed() const noexcept override { return false; }
    bool metAnotherFormat() const noexcept override { return anotherFormat; }

    // Whether the stream's bytes from its position, past any ID3v2 tags, begin
    // with the name of another format the program reads (RIFF, RIFX, RF64,
    // FORM, fLaC, OggS): such a file is never MP3, though libmpg123 would find
    // frames in its samples. The stream is left where it was.
    static bool namesAnotherFormat (juce::InputStream& stream);

private:
    explicit Mpg123Reader (juce::InputStream& stream);

    // The bytes libmpg123 reads, through a buffer.
    struct Bytes;

    bool openSound();
    // libmpg123 on the file from its start; its first frame is sound, even
    // one with an Info or Xing tag, when asked.
    bool openDecoder (bool firstFrameIsSound);
    // Where the decoder's frame holds the sample, decoding on, or again from
    // the start for a sample before it; false when the sound's data ends first.
    bool moveTo (juce::int64 sample);
    // The next frame's samples; false at the end of the sound's data, which
    // ends there when the decoder met the end of its data or another format.
    bool decodeFrame();

    std::unique_ptr<Bytes> bytes;
    mpg123_handle_struct* handle = nullptr;
    long long statedLength = -1, dataEnd = -1;
    bool anotherFormat = false;

    // The decoder's last frame: its samples, interleaved, in libmpg123's buffer.
    const float* frame = nullptr;
    juce::int64 frameStart = 0, frameLength = 0;
    bool decoderEnded = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Mpg123Reader)
};
