#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// A stream on a regular file, opened so that nothing else is ever read or
// waited on: a pipe, a device, a socket or a folder gives no stream, whether
// it stands at the path, is reached through a link, or took the file's place
// between the check and the open. Sound files are read through these; a pipe
// opened for reading would wait for a writer, a device would read without end.
class RegularFileInputStream : public juce::InputStream
{
public:
    // The file's stream, or null when it is no regular file or can't be read.
    // The path is looked at first, so that nothing but a regular file is
    // opened; the open itself does not wait, and what it opened is checked
    // again, so a swap in between gives no stream either.
    static std::unique_ptr<RegularFileInputStream> open (const juce::File& file);

    ~RegularFileInputStream() override;

    // Whether a read has failed with an error (a bad block, a drive pulled
    // out, a network file system gone) rather than meeting the file's end.
    // The error is kept for the stream's life, which counts as exhausted from
    // then on: a short read is then no proof of where the file ends.
    bool hasFailed() const noexcept { return failed; }

    juce::int64 getTotalLength() override { return totalLength; }
    bool isExhausted() override { return failed || position >= totalLength; }
    int read (void* destination, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

private:
    RegularFileInputStream (int descriptor, juce::int64 length);

    const int descriptor;
    const juce::int64 totalLength; // as it was when opened
    juce::int64 position = 0;
    bool failed = false; // a read failed

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RegularFileInputStream)
};
