/*
 * A stress test for the player: one thread renders blocks through getNextAudioBlock in a loop, as
 * an audio device would. Meanwhile the test thread spends 150 rounds adding gestures, creating
 * tracks and moving sources onto them, removing tracks, and changing mute, gain divisor, playhead
 * and transport state. The two threads share only the atomics finished, blocks and allFinite.
 * letBlocksRender makes the test thread wait until the audio thread has finished more blocks, so
 * each change lands between rendered blocks. At the end, everything is removed while rendering
 * continues, before the audio thread stops.
 */
#include "AudioTestSupport.h"

#include "audio/SoundsPlayer.h"
#include "model/AudioMediator.h"
#include "model/Gesture.h"

#include <thread>

using namespace audiotest;

// Gestures and tracks come and go on the message thread while another thread
// renders blocks as an audio device would. Meant to run under ThreadSanitizer
// as well: no race, no crash, and every sample stays finite.
TEST (PlayerStress, GesturesAndTracksChangeWhileBlocksRender)
{
    TestContext ctx;
    SynthesisFolder synthesis { ctx, "sin(x) + 0.3 * sin(3 * x)" };
    AudioMediator document;
    SoundsPlayer player { ctx.deviceManager, ctx.pluginFormatManager };
    ctx.context.audioMediator = &document;
    ctx.context.soundsPlayer = &player;

    player.prepareToPlay (256, rate);
    player.createTrack (0);
    player.setTransportState (SoundsPlayer::playing);

    std::atomic<bool> finished { false };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> allFinite { true };

    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        while (! finished.load())
        {
            // Device blocks may be shorter than prepared.
            const int n = blocks.load() % 3 == 0 ? 100 : 256;
            // n is 100 when the block count is a multiple of 3 (blocks 0, 3, 6…) and 256
            // otherwise. Only those first n samples of each channel are checked.
            player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, n));
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        allFinite = false;
            // The counter moves only after the block has been checked, so a wait on it covers
            // whole blocks.
            ++blocks;
        }
    });

    // Waits for the audio thread to render, so that changes and blocks interleave.
    auto letBlocksRender = [&] (int count)
    {
        // The target is taken once, so the wait ends after count more blocks have finished from
        // here.
        const int target = blocks.load() + count;
        while (blocks.load() < target)
            std::this_thread::yield();
    };

    const char* files[] = { "Basic\\Sine.txt", "Basic\\Saw.txt", "Basic\\Square.txt", "Basic\\Expr.txt" };
    juce::Random random (42);

    for (int round = 0; round < 150; ++round)
    {
        const auto now = (float) player.getPlayheadSeconds();
        Gesture::DrawnPoints points;
        points.add ({ now, 50.0f + (float) (round % 20) });
        points.add ({ now + 0.05f, 70.0f });
        points.add ({ now + 0.3f, 60.0f });
        auto gesture = Gesture::createFromDrawing (juce::String ("%SynthesisLib%/") + files[round % 4], points);
        ASSERT_NE (gesture, nullptr);
        document.getGestures().add (gesture.release());
        letBlocksRender (1);

        if (round % 5 == 0)
        {
            // On rounds 0, 5, 10…, a track is added and the sources of gestures 0, 2, 4… are moved
            // onto it.
            auto* track = player.createTrack (round);
            auto& gestures = document.getGestures();
            for (int i = 0; i < gestures.size(); i += 2)
                player.moveSourceToTrack (gestures[i]->getAudioSource(), track);
        }

        // 1 + nextInt (size − 1) picks any track but the first; with 3 tracks, that is index 1 or
        // 2.
        if (round % 7 == 3 && player.getTrackGraphs().size() > 1)
            player.removeTrackGraph (player.getTrackGraphs()[1 + random.nextInt (player.getTrackGraphs().size() - 1)]);

        if (document.getGestures().size() > 12)
            document.getGestures().remove (random.nextInt (document.getGestures().size()));

        // Muted on rounds 0, 11, 22…; the divisor cycles through 1, 2, 3, 4.
        player.setMuted (round % 11 == 0);
        player.setGainDivisor (1 + round % 4);
        if (round % 13 == 0)
            player.setPlayheadSeconds (0.0);
        // draggingStart on rounds 0, 17, 34…, and back to playing one round later.
        if (round % 17 == 0)
            player.setTransportState (SoundsPlayer::draggingStart);
        if (round % 17 == 1)
            player.setTransportState (SoundsPlayer::playing);

        letBlocksRender (1);
    }

    // Everything goes while blocks still render.
    document.getGestures().clear();
    letBlocksRender (2);
    while (player.getTrackGraphs().size() > 0)
        player.removeTrackGraph (player.getTrackGraphs()[0]);
    letBlocksRender (2);

    // Set only after every removal, so the last blocks render an empty player.
    finished = true;
    audioThread.join();

    EXPECT_TRUE (allFinite.load());
    EXPECT_EQ (player.getGestureSources().size(), 0);
    EXPECT_EQ (player.getMix().getNumTracks(), 0);

    ctx.context.soundsPlayer = nullptr;
    ctx.context.audioMediator = nullptr;
}
