#include "audio/OfflineRender.h"
#include "audio/SoundsPlayer.h"
#include "base/SharedAudioFormatManager.h"

#include <cmath>

namespace
{
// Forwards to a file stream and notes whether every byte reached the file. The
// format writers ignore some write results, and the stream writes its last
// buffered bytes in its destructor, where a failure goes unreported; so the
// render also compares the finished file's size with the furthest position written.
class RenderStream : public juce::OutputStream
{
public:
    struct Outcome
    {
        bool failed = false;
        juce::int64 end = 0;
    };

    RenderStream (std::unique_ptr<juce::FileOutputStream> fileStream, Outcome& result)
        : stream (std::move (fileStream)), outcome (result) {}

    void flush() override                            { stream->flush(); }
    juce::int64 getPosition() override               { return stream->getPosition(); }
    bool setPosition (juce::int64 position) override { return note (stream->setPosition (position)); }
    bool write (const void* data, size_t numBytes) override { return note (stream->write (data, numBytes)); }

private:
    bool note (bool ok)
    {
        outcome.failed = outcome.failed || ! ok || stream->getStatus().failed();
        outcome.end = juce::jmax (outcome.end, stream->getPosition());
        return ok;
    }

    std::unique_ptr<juce::FileOutputStream> stream;
    Outcome& outcome;
};

// Extreme values from a project would make a render that never ends, or
// sample counts beyond 64 bits.
constexpr double largestStartSeconds = 1.0e12;
} // namespace

bool OfflineRender::render (SoundsPlayer& player, const juce::File& file, double startSeconds, double endSeconds)
{
    if (! player.beginRendering())
        return false;

    juce::SharedResourcePointer<SharedAudioFormatManager> formats;
    auto* format = formats->findFormatForFileExtension (file.getFileExtension());
    bool written = false;

    const double from = std::isfinite (startSeconds) ? startSeconds : 0.0;
    const double end = std::isfinite (endSeconds) ? endSeconds : 0.0;

    if (format != nullptr && end - from <= SoundsPlayer::maxRenderSeconds && std::abs (from) <= largestStartSeconds)
    {
        const double sampleRate = player.getSampleRate();
        const int blockSize = player.getBlockSize();

        juce::TemporaryFile temporary (file);
        RenderStream::Outcome outcome;
        std::unique_ptr<juce::OutputStream> stream;
        std::unique_ptr<juce::AudioFormatWriter> writer;

        if (auto fileStream = temporary.getFile().createOutputStream (16384))
        {
            stream = std::make_unique<RenderStream> (std::move (fileStream), outcome);
            writer.reset (format->createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));
        }

        if (writer != nullptr)
        {
            stream.release(); // the writer owns it now

            const auto endSample = (juce::int64) std::ceil (end * sampleRate);

            juce::AudioBuffer<float> buffer (2, blockSize);
            player.setPlayheadSamples ((juce::int64) (from * sampleRate));
            player.resetMix(); // the file starts from silence, whatever played last
            written = true;

            while (written && endSample > player.getPlayheadSamples())
            {
                buffer.clear();
                player.renderNextBlock (buffer);
                written = writer->writeFromAudioSampleBuffer (buffer, 0, blockSize);
            }

            player.resetMix();
            writer.reset(); // completes and closes the file
            written = written && ! outcome.failed && temporary.getFile().getSize() == outcome.end
                      && temporary.overwriteTargetFileWithTemporary();
        }
    }

    player.endRendering();
    return written;
}
