/*
 * Checks that gestures built on factory sound files get analysed and play at the pitch drawn for
 * them. The fixture wires a document and a player into the shared test context. It also has the
 * document take its sounds again whenever the player's rate changes. Tests then poll the message
 * loop until a gesture's mosaic reports it is analysed. One test renders a drawn gesture to a file
 * and measures its pitch; the other rebuilds a curve from analysis, analyses each listed factory
 * sound, and walks the undo history back and forth.
 */
#include "AudioTestSupport.h"

#include "audio/SoundsPlayer.h"
#include "audio/pitch/PyinCpp.h"
#include "model/AudioMediator.h"
#include "model/Gesture.h"
#include "base/Keys.h"

#include <algorithm>
#include <cmath>

using namespace audiotest;

namespace
{
// A document and a player with the program's tracks, drawing with the factory sounds beside the test program.
struct SoundFileGesture : ::testing::Test
{
    TestContext ctx;
    AudioMediator document;
    SoundsPlayer player { ctx.deviceManager, ctx.pluginFormatManager };

    SoundFileGesture()
    {
        // The destructor resets both pointers to null only after clearing gestures and track
        // graphs, so neither pointer outlives what still uses the objects it names.
        ctx.context.audioMediator = &document;
        ctx.context.soundsPlayer = &player;
        // The first render case changes the rate after analysis and expects the mosaic's rate to
        // follow; this callback is what makes the document take its sounds again at the player's
        // new rate.
        player.onSampleRateChanged = [this] { document.takeSoundsAtPlayerRate(); };
        document.resetTracks();
        // Lets messages queued by track setup run before a test begins.
        pumpMessages (50);
    }

    ~SoundFileGesture() override
    {
        document.clearGestures();
        player.removeAllTrackGraphs();
        ctx.context.soundsPlayer = nullptr;
        ctx.context.audioMediator = nullptr;
    }

    bool waitForAnalysis (Gesture& gesture)
    {
        // Polls at most 300 rounds and stops early once the mosaic reports it is analysed; the
        // return value still tells whether it got there.
        for (int i = 0; i < 300 && ! gesture.getMosaic()->isAnalysed(); ++i)
            pumpMessages (20);
        // One more round after success lets messages posted by the finished analysis run before
        // the caller inspects the gesture.
        pumpMessages (20);
        return gesture.getMosaic()->isAnalysed();
    }

    // Signed distance in cents: a frequency one octave above the reference gives 1200, an equal
    // one 0, and a lower one a negative value.
    static double cents (double f, double reference) { return 1200.0 * std::log2 (f / reference); }
};
} // namespace

// A steady tone (the reed organ's E3), drawn an octave up, sings at the drawn
// pitch, also when the player's rate changed after its sound was analysed.
TEST_F (SoundFileGesture, ADrawnGestureSingsAtTheDrawnPitchInARender)
{
    struct Case { double analysedAt, renderedAt; };
    // The first case analyses at 44100 Hz and renders at 48000 Hz, so the rate changes between
    // analysis and render; the second keeps 48000 Hz throughout and serves as a control.
    for (const auto c : { Case { 44100.0, 48000.0 }, Case { 48000.0, 48000.0 } })
    {
        SCOPED_TRACE (juce::String (c.analysedAt) + " Hz, then " + juce::String (c.renderedAt) + " Hz");
        player.prepareToPlay (512, c.analysedAt);
        const SoundLocation organ { "Winds\\Reed Organ.aiff", SoundLocation::factorySounds };
        juce::Array<juce::Point<float>> points;
        for (float t : { 0.0f, 1.0f, 2.0f })
            points.add ({ t, 64.0f }); // E4, 329.63 Hz
        auto* gesture = document.createGestureFromDrawing (organ, points);
        ASSERT_NE (gesture, nullptr);
        ASSERT_TRUE (waitForAnalysis (*gesture));
        EXPECT_NEAR (gesture->getPitchAt (0.5), 64.0, 1e-9); // the drawn curve stays

        // Preparing at the render rate comes after the analysis, and the mosaic is awaited again
        // before its rate is checked against the render rate.
        player.prepareToPlay (512, c.renderedAt);
        ASSERT_TRUE (waitForAnalysis (*gesture));
        EXPECT_EQ (gesture->getMosaic()->getSampleRate(), c.renderedAt);

        auto file = ctx.documents.getFile().getChildFile ("organ.wav");
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (player.renderToFile (file, 0.0, 2.0));
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        // Two channels, as the reader delivers the rendered file; only the left one is used for
        // pitch.
        juce::AudioBuffer<float> rendered (2, (int) reader->lengthInSamples);
        reader->read (&rendered, 0, rendered.getNumSamples(), 0, true, true);
        // An RMS above 0.001 rules out a silent render, which would leave the pitch check with
        // nothing to measure.
        ASSERT_GT (rendered.getRMSLevel (0, 0, rendered.getNumSamples()), 0.001f);

        PyinCpp tracker ((int) c.renderedAt, 2048, 256);
        const float* left = rendered.getReadPointer (0);
        const auto pitches = tracker.feed (std::vector<float> (left, left + rendered.getNumSamples()));
        std::vector<float> voiced;
        // Only positive estimates are kept as voiced frames.
        for (auto f : pitches)
            if (f > 0.0f)
                voiced.push_back (f);
        // More than a third of all frames must be voiced, so the median below rests on enough
        // estimates.
        ASSERT_GT (voiced.size(), pitches.size() / 3);
        // nth_element places the median at the middle index without a full sort; a median is not
        // moved by a few outlying frames.
        std::nth_element (voiced.begin(), voiced.begin() + (long) voiced.size() / 2, voiced.end());
        // Grains analysed at another rate than the one they play at sang 1.5 semitones off.
        EXPECT_NEAR (cents (voiced[voiced.size() / 2], 329.63), 0.0, 5.0);

        // Removes this case's gesture so the next case draws into an empty document.
        document.clearGestures (false);
    }
}

TEST_F (SoundFileGesture, EveryFactorySoundAnalysesAndUndoingARebuildDoesNotRebuildAgain)
{
    // An entry without pitch points gets its curve from the analysis.
    juce::ValueTree entry (Keys::Gesture, { { Keys::UUID, juce::Uuid().toString() },
                                            { Keys::GestureSynthMethod, "ResynthFromSampleV2" },
                                            { Keys::OriginalFile, "Winds\\Flute.ogg" },
                                            { Keys::OriginalLocation, "Factory" },
                                            { Keys::CueTime, 1.0 } });
    // The append runs in its own transaction, so undo can later remove the entry, and the gesture
    // with it, as a separate step.
    document.getUndoManager().beginNewTransaction();
    document.getGesturesTree().appendChild (entry, &document.getUndoManager());
    // The gesture is found through the UUID written into the entry, which shows that appending the
    // tree alone made the document build it.
    auto* gesture = document.findGestureByUuid (juce::Uuid (entry[Keys::UUID].toString()));
    ASSERT_NE (gesture, nullptr);
    ASSERT_TRUE (waitForAnalysis (*gesture));
    // This point count is the reference that each undo and redo step below is checked against.
    const auto rebuilt = gesture->getPitchEnvelope().getNumPoints();
    ASSERT_GE (rebuilt, 2);
    EXPECT_GT (gesture->getCueLength(), 0.0);

    // Undo the rebuild alone, then redo it: the same curve, not two.
    document.getUndoManager().beginNewTransaction();
    // A further undoable change in a new transaction, so the history holds more than one step to
    // walk back.
    gesture->setGroup (2);
    const auto pitchChild = entry.getChildWithName (Keys::Pitch);
    // The rebuilt curve is also written into the entry as a Pitch child with one child per point.
    ASSERT_EQ (pitchChild.getNumChildren(), rebuilt);

    for (auto* path : { "Strings\\Bowed Cello.wav", "Strings\\Plucked String.flac", "Voices\\Voice Ah.wav",
                        "Voices\\Voice La.aiff", "Percussion\\Bell.ogg", "Percussion\\Marimba.flac",
                        "Winds\\Reed Organ.aiff", "Winds\\Flute.ogg" })
    {
        // getOrCreateMosaic takes the placeholder form of each factory location.
        auto mosaic = document.getOrCreateMosaic (SoundLocation (path, SoundLocation::factorySounds).toPlaceholderPath());
        // Same polling bound as waitForAnalysis, but it reads the mosaic's state directly.
        for (int i = 0; i < 300 && mosaic->getState() < AudioMosaic::stateAnalysed; ++i)
            pumpMessages (20);
        EXPECT_EQ (mosaic->getState(), AudioMosaic::stateAnalysed) << path;
    }

    // Undone step by step (the gesture goes with its entry at the last step), then redone.
    const juce::Uuid id (entry[Keys::UUID].toString());
    while (document.getUndoManager().canUndo())
    {
        ASSERT_TRUE (document.getUndoManager().undo());
        pumpMessages (20);
        // Once the append is undone the gesture is gone; before that, each step may leave it with
        // no curve or with the rebuilt one, never a curve of another size such as a doubled one.
        if (auto* undone = document.findGestureByUuid (id))
            EXPECT_TRUE (undone->getPitchEnvelope().getNumPoints() == 0 || undone->getPitchEnvelope().getNumPoints() == rebuilt);
    }
    while (document.getUndoManager().canRedo())
        ASSERT_TRUE (document.getUndoManager().redo());
    // Pumping after the last redo lets any follow-up work run; then the tree and the envelope must
    // both hold exactly the rebuilt count.
    pumpMessages (20);
    auto* again = document.findGestureByUuid (id);
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->getState().getChildWithName (Keys::Pitch).getNumChildren(), rebuilt);
    EXPECT_EQ (again->getPitchEnvelope().getNumPoints(), rebuilt);
}
