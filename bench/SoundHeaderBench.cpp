// Sounds whose headers hold millions of chunks, opened and analysed as a
// gesture's sound is at File > Open: the reader is made through the shared
// format manager on the file, and the analysis reads it on a pool of one
// thread. Each sound holds one second of tone; what costs is the walk over
// its header. The files are written once, into the temporary folder.
//   - a 4 MB and a 42 MB WAV whose LIST adtl chunk holds 524,288 and
//     5,242,880 empty "ltxt" entries;
//   - a valid 42 MB WAV: fmt, 4,194,304 JUNK chunks of 2 bytes, then data;
//   - a valid 42 MB AIFF: COMM, 4,194,304 APPL chunks of 2 bytes, then SSND.
#include <benchmark/benchmark.h>

#include "audio/analysis/AudioMosaic.h"
#include "base/SharedAudioFormatManager.h"

#include <cmath>
#include <functional>

namespace
{
constexpr int sampleRate = 44100;

// One second of a 440 Hz tone, 16-bit, in the byte order given.
juce::MemoryBlock toneSamples (bool bigEndian)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < sampleRate; ++i)
    {
        const auto sample = (short) std::lround (16000.0 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / sampleRate));
        if (bigEndian)
            out.writeShortBigEndian (sample);
        else
            out.writeShort (sample);
    }
    return out.getMemoryBlock();
}

void writeChunk (juce::OutputStream& out, const char* name, juce::uint32 size, bool bigEndian)
{
    out.write (name, 4);
    if (bigEndian)
        out.writeIntBigEndian ((int) size);
    else
        out.writeInt ((int) size);
}

// A WAV whose chunks between fmt and data are written by the function, which
// returns their size in bytes.
void writeWav (const juce::File& file, const std::function<juce::uint32 (juce::OutputStream&)>& between)
{
    const auto samples = toneSamples (false);
    juce::FileOutputStream out (file);
    out.setPosition (0);
    out.truncate();
    writeChunk (out, "RIFF", 0, false);
    out.write ("WAVE", 4);
    writeChunk (out, "fmt ", 16, false);
    out.writeShort (1);
    out.writeShort (1);
    out.writeInt (sampleRate);
    out.writeInt (2 * sampleRate);
    out.writeShort (2);
    out.writeShort (16);
    between (out);
    writeChunk (out, "data", (juce::uint32) samples.getSize(), false);
    out << samples;
    const auto size = out.getPosition();
    out.setPosition (4);
    out.writeInt ((int) (size - 8));
}

void writeAiff (const juce::File& file, const std::function<juce::uint32 (juce::OutputStream&)>& between)
{
    const auto samples = toneSamples (true);
    juce::FileOutputStream out (file);
    out.setPosition (0);
    out.truncate();
    writeChunk (out, "FORM", 0, true);
    out.write ("AIFF", 4);
    writeChunk (out, "COMM", 18, true);
    out.writeShortBigEndian (1);
    out.writeIntBigEndian (sampleRate);
    out.writeShortBigEndian (16);
    const juce::uint8 rate[10] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 }; // 44100 as an 80-bit float
    out.write (rate, sizeof rate);
    between (out);
    writeChunk (out, "SSND", (juce::uint32) samples.getSize() + 8, true);
    out.writeInt64 (0);
    out << samples;
    const auto size = out.getPosition();
    out.setPosition (4);
    out.writeIntBigEndian ((int) (size - 8));
}

std::function<juce::uint32 (juce::OutputStream&)> emptyRegions (int count)
{
    return [count] (juce::OutputStream& out)
    {
        writeChunk (out, "LIST", (juce::uint32) (4 + 8 * count), false);
        out.write ("adtl", 4);
        for (int i = 0; i < count; ++i)
            writeChunk (out, "ltxt", 0, false);
        return (juce::uint32) (12 + 8 * count);
    };
}

std::function<juce::uint32 (juce::OutputStream&)> smallChunks (const char* name, int count, bool bigEndian)
{
    return [=] (juce::OutputStream& out)
    {
        for (int i = 0; i < count; ++i)
        {
            writeChunk (out, name, 2, bigEndian);
            out.writeShort (0);
        }
        return (juce::uint32) (10 * count);
    };
}

// The file of each case, written on first use and removed at exit.
juce::File fileOf (int index)
{
    struct Files
    {
        Files()
        {
            folder.createDirectory();
            const auto make = [this] (const char* name, auto write, auto between)
            {
                const auto file = folder.getChildFile (name);
                write (file, between);
                files.push_back (file);
            };
            make ("regions-4MB.wav", writeWav, emptyRegions (524288));
            make ("regions-42MB.wav", writeWav, emptyRegions (5242880));
            make ("junk-42MB.wav", writeWav, smallChunks ("JUNK", 4194304, false));
            make ("appl-42MB.aiff", writeAiff, smallChunks ("APPL", 4194304, true));
        }
        ~Files() { folder.deleteRecursively(); }

        juce::File folder = juce::File::createTempFile ("headers");
        std::vector<juce::File> files;
    };
    static Files files;
    return files.files[(size_t) index];
}

void openAndAnalyse (benchmark::State& state)
{
    const auto file = fileOf ((int) state.range (0));
    juce::SharedResourcePointer<SharedAudioFormatManager> formats;
    juce::ThreadPool pool (1);

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats->createReaderFor (file));
        if (reader == nullptr)
        {
            state.SkipWithError ("the file was refused");
            break;
        }
        AudioMosaic::Ptr sound (new AudioMosaic ("%UserSounds%/" + file.getFileName(), std::move (reader), pool, sampleRate));
        while (pool.getNumJobs() > 0)
            juce::Thread::sleep (1);

        if (! sound->isAnalysed() || sound->getLengthInSamples() < sampleRate)
        {
            const auto error = "the sound was not analysed whole: state " + std::to_string (sound->getState()) + ", problem "
                               + std::to_string (sound->getProblem()) + ", length " + std::to_string (sound->getLengthInSamples());
            state.SkipWithError (error.c_str());
            break;
        }
    }
    state.SetLabel (file.getFileName().toStdString() + ", " + std::to_string ((file.getSize() + 500000) / 1000000) + " MB");
}
} // namespace

BENCHMARK (openAndAnalyse)->DenseRange (0, 3)->Unit (benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
