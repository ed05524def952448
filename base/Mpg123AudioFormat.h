#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// MP3 files (MPEG audio, layers I to III), read by libmpg123 (Mpg123Reader)
// as the mpg123 program reads them with --no-gapless. Reading only: the
// program writes no MP3.
class Mpg123AudioFormat : public juce::AudioFormat
{
public:
    Mpg123AudioFormat();

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    // Null when libmpg123 finds no frame in the stream, or when the stream
    // begins, past any ID3v2 tags, with the name of another format.
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    using juce::AudioFormat::createWriterFor;
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&,
                                              int) override
    {
        return nullptr;
    }
};
