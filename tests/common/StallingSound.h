#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include "base/SharedAudioFormatManager.h"

#include <algorithm>
#include <atomic>

// A sound whose read never ends by itself: every block its reader is asked for
// waits until the analysis reading it (the pool job of the calling thread) is
// asked to stop, and the blocks it is still asked for after that are counted.
// Its format makes that reader of any file that starts with "STALLING", for
// tests that go through the program's own readers.
namespace StallingSound
{
constexpr juce::int64 length = 1 << 24; // samples claimed: thousands of blocks of a read

struct Counts
{
    std::atomic<int> waited { 0 };    // blocks that waited for the stop
    std::atomic<int> afterStop { 0 }; // blocks asked for once the stop was seen
    std::atomic<bool> gaveUp { false }; // no stop came within a minute

    void reset()
    {
        waited = 0;
        afterStop = 0;
        gaveUp = false;
    }
};

inline Counts& counts()
{
    static Counts c;
    return c;
}

class Reader : public juce::AudioFormatReader
{
public:
    explicit Reader (juce::InputStream* source = nullptr) : juce::AudioFormatReader (source, "Stalling")
    {
        lengthInSamples = length;
        numChannels = 1;
        sampleRate = 44100.0;
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    bool readSamples (int* const* dest, int numDest, int offset, juce::int64, int numSamples) override
    {
        auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
        if (job != nullptr && job->shouldExit())
        {
            ++counts().afterStop;
        }
        else
        {
            ++counts().waited;
            const auto end = juce::Time::getMillisecondCounter() + 60000;
            while (job != nullptr && ! job->shouldExit())
            {
                if (juce::Time::getMillisecondCounter() > end)
                {
                    counts().gaveUp = true;
                    break;
                }
                juce::Thread::sleep (1);
            }
        }

        for (int c = 0; c < numDest; ++c)
            if (dest[c] != nullptr)
                std::fill_n (dest[c] + offset, numSamples, 0);
        return true;
    }
};

class Format : public juce::AudioFormat
{
public:
    Format() : juce::AudioFormat ("Stalling", ".stall") {}

    juce::Array<int> getPossibleSampleRates() override { return { 44100 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 32 }; }
    bool canDoStereo() override { return false; }
    bool canDoMono() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* source, bool deleteStreamIfOpeningFails) override
    {
        char magic[8] = {};
        if (source->read (magic, 8) == 8 && juce::String (magic, 8) == "STALLING")
            return new Reader (source);
        if (deleteStreamIfOpeningFails)
            delete source;
        return nullptr;
    }

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
};

// Lets the program's readers read such files, as long as the shared manager lives.
inline void registerFormat (SharedAudioFormatManager& formats)
{
    if (formats.findFormatForFileExtension (".stall") == nullptr)
        formats.registerFormat (new Format(), false);
}
} // namespace StallingSound
