/*
 * Adapts Mpg123Reader to juce::AudioFormat: a stream becomes a reader that owns it, or null.
 */
#include "base/Mpg123AudioFormat.h"
#include "base/Mpg123Reader.h"

Mpg123AudioFormat::Mpg123AudioFormat() : juce::AudioFormat (Mpg123Reader::formatName, ".mp3")
{
}

juce::AudioFormatReader* Mpg123AudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;
    if (auto reader = Mpg123Reader::open (*sourceStream))
        return reader.release();
    // A failed open gives the stream back untouched, so it is deleted only when the caller asked
    // for that.
    if (deleteStreamIfOpeningFails)
        delete sourceStream;
    return nullptr;
}
