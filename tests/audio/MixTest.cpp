#include "AudioTestSupport.h"

#include "audio/tracks/AudioTrack.h"
#include "audio/plugins/EffectProcessor.h"
#include "audio/plugins/InternalPluginFormat.h"
#include "audio/tracks/MixTableAudio.h"

using namespace audiotest;

namespace
{
// A track stand-in whose output is a running sample count times a level, so a
// track that processes more samples than it was given shows as drift.
struct CountingTrack : EffectProcessor
{
    explicit CountingTrack (float levelToUse) : level (levelToUse) {}

    const juce::String getName() const override { return "Counting"; }
    void prepareToPlay (double, int block) override { ++prepares; preparedBlock = block; }
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, i, level * (float) count);
            ++count;
        }
    }
    void reset() override { count = 0; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    float level;
    int count = 0, prepares = 0, preparedBlock = 0;
};

juce::AudioBuffer<float> process (juce::AudioProcessor& processor, int n, int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, n);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    return buffer;
}

// A track with its "Audio Input" node connected in stereo to its "Audio Output" node.
std::unique_ptr<AudioTrack> makeStereoTrack()
{
    auto track = std::make_unique<AudioTrack>();
    InternalPluginFormat format;
    juce::String error;
    track->setInputNode (track->addNode (format.createInstanceFromDescription (*format.findDescription ("Audio Input"), rate, blockSize, error)));
    track->setOutputNode (track->addNode (format.createInstanceFromDescription (*format.findDescription ("Audio Output"), rate, blockSize, error)));
    track->connectStereo();
    return track;
}

struct TrackTest : ::testing::Test
{
    TestContext ctx;
    SynthesisFolder synthesis { ctx, "1" };

    // A source of a constant 1 at the given gain, past its first (ramping) block.
    std::unique_ptr<GestureAudioSource> constantSource (float gain)
    {
        auto source = makeSource ("Basic\\Expr.txt");
        source->setParameters (60.0, gain, 0.5);
        renderBlock (*source);
        return source;
    }
};
} // namespace

TEST (MasterMix, SumsItsTracksOverExactlyTheBlocksSamples)
{
    MixTableAudio mix;
    CountingTrack first (1.0f), second (1000.0f);

    // No tracks: the buffer is left as it was.
    juce::AudioBuffer<float> untouched (2, 8);
    untouched.clear();
    untouched.setSample (0, 3, 0.5f);
    juce::MidiBuffer midi;
    mix.processBlock (untouched, midi);
    EXPECT_EQ (untouched.getSample (0, 3), 0.5f);

    mix.prepareToPlay (rate, 64);
    mix.addTrack (&first);
    mix.addTrack (&first);
    EXPECT_EQ (mix.getNumTracks(), 1);
    EXPECT_EQ (first.prepares, 1);

    auto one = process (mix, 64);
    EXPECT_EQ (one.getSample (1, 10), 10.0f);

    mix.addTrack (&second);
    EXPECT_EQ (second.preparedBlock, 64);

    // A short block: the second track advances by 20 samples as the first does.
    auto shortBlock = process (mix, 20);
    EXPECT_EQ (shortBlock.getSample (0, 0), 64.0f + 0.0f);
    EXPECT_EQ (shortBlock.getSample (1, 19), 83.0f + 1000.0f * 19.0f);
    auto next = process (mix, 64);
    EXPECT_EQ (next.getSample (0, 0), 84.0f + 1000.0f * 20.0f);
    EXPECT_EQ (second.count, 84);

    // A mono block gets channel 0 of every track.
    auto mono = process (mix, 4, 1);
    EXPECT_EQ (mono.getSample (0, 1), 149.0f + 1000.0f * 85.0f);

    mix.reset();
    EXPECT_EQ (process (mix, 4).getSample (0, 2), 2.0f + 2000.0f);

    mix.removeTrack (&first);
    EXPECT_EQ (process (mix, 4).getSample (0, 0), 4000.0f);
    mix.removeAllTracks();
    EXPECT_EQ (mix.getNumTracks(), 0);

    // After a release the mix is not prepared: a track added now is not prepared.
    mix.releaseResources();
    CountingTrack late (1.0f);
    mix.addTrack (&late);
    EXPECT_EQ (late.prepares, 0);
    mix.prepareToPlay (rate, 32);
    EXPECT_EQ (late.prepares, 1);
    mix.removeAllTracks();
}

TEST_F (TrackTest, MixesItsSourcesThroughItsChain)
{
    auto track = makeStereoTrack();
    track->prepareToPlay (rate, blockSize);

    // No sources: silence through the chain.
    EXPECT_EQ (process (*track, blockSize).getMagnitude (0, blockSize), 0.0f);

    auto a = constantSource (0.25f);
    auto b = constantSource (0.5f);
    track->addGestureSource (a.get());
    track->addGestureSource (b.get());
    track->addGestureSource (a.get());
    EXPECT_EQ (track->getNumGestureSources(), 2);

    auto mixed = process (*track, blockSize);
    EXPECT_EQ (mixed.getSample (0, 0), 0.75f);
    EXPECT_EQ (mixed.getSample (1, blockSize - 1), 0.75f);

    // A shorter block is mixed and passed on whole.
    auto shortBlock = process (*track, 100);
    EXPECT_EQ (shortBlock.getSample (1, 99), 0.75f);

    track->setInputBypassed (true);
    EXPECT_EQ (process (*track, blockSize).getMagnitude (0, blockSize), 0.0f);
    track->setInputBypassed (false);
    EXPECT_EQ (process (*track, blockSize).getSample (0, 7), 0.75f);

    track->removeGestureSource (a.get());
    track->removeGestureSource (a.get());
    EXPECT_EQ (process (*track, blockSize).getSample (0, 7), 0.5f);

    // The sources can go once the track has let them go.
    track->removeAllGestureSources();
    a.reset();
    b.reset();
    EXPECT_EQ (process (*track, blockSize).getMagnitude (0, blockSize), 0.0f);
}

// A reset (a stop, or the start of a render) makes a track's sources start again
// from silence, so the same position sounds the same each time it is played.
TEST_F (TrackTest, ResetStartsItsSourcesFromSilence)
{
    auto track = makeStereoTrack();
    track->prepareToPlay (rate, blockSize);
    auto source = makeSource ("Basic\\Sine.txt");
    track->addGestureSource (source.get());

    source->setParameters (69.0, 0.5, 0.5);
    const auto first = process (*track, blockSize);
    EXPECT_EQ (first.getSample (0, 0), 0.0f); // fades in from silence
    EXPECT_GT (first.getMagnitude (0, blockSize), 0.1f);

    process (*track, blockSize);
    process (*track, 37);
    track->reset();

    const auto again = process (*track, blockSize);
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (again.getSample (0, i), first.getSample (0, i)) << i;

    track->removeAllGestureSources();
}

TEST_F (TrackTest, OneTrackInTheMasterMixIsItsOutputAndTwoAreTheirSum)
{
    auto a = constantSource (0.25f);
    auto b = constantSource (0.5f);
    auto first = makeStereoTrack();
    auto second = makeStereoTrack();
    first->addGestureSource (a.get());
    second->addGestureSource (b.get());

    MixTableAudio mix;
    mix.prepareToPlay (rate, blockSize);
    mix.addTrack (first.get());
    EXPECT_EQ (process (mix, blockSize).getSample (0, 9), 0.25f);

    mix.addTrack (second.get());
    EXPECT_EQ (process (mix, blockSize).getSample (1, 9), 0.75f);
    EXPECT_EQ (process (mix, 37).getSample (1, 36), 0.75f);

    // A track leaves the mix before it is deleted.
    mix.removeTrack (second.get());
    second.reset();
    EXPECT_EQ (process (mix, blockSize).getSample (1, 9), 0.25f);
    mix.removeAllTracks();
}
