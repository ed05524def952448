/*
 * Exercises gestures inside a document and a player that has no device. It covers gestures built
 * from drawn points, gestures loaded from tree entries (including older layouts), and curves
 * rebuilt when their sound's analysis arrives. It also covers moves, curve editors, renames,
 * copies and track assignment. The fixture wires the document and player into the shared context
 * for each test and unwires them afterwards. Drawn gestures are adopted object-first and then
 * appended to the gestures tree with undo. Loaded entries are appended bare, and the document
 * builds their gesture. Most tests run an undo and a redo, then check that the gesture, its tree
 * entry and the player's sources still agree.
 */
#include "common/TestContext.h"

#include "audio/GestureAudioSource.h"
#include "audio/SoundsPlayer.h"
#include "model/AudioMediator.h"
#include "model/Gesture.h"
#include "base/Keys.h"

#include <cmath>

namespace
{
using Points = Gesture::DrawnPoints;
using Curve = Envelope<double, double>;

// Placeholder path of the oscillator these tests draw. DrawnOscillatorGesture shows it stored as
// the file "Basic\Sine.txt" in the location "Synth".
const juce::String sineOscillator { "%SynthesisLib%/Basic\\Sine.txt" };
// Placeholder path of the sound-file gesture. soundEntry() names the same file by its parts, so a
// gesture loaded from that entry shares this mosaic key, as
// ADroppedSoundKeepsItsLibraryThroughUndoAndRedo checks.
const juce::String missingSound { "%FactorySounds%/Voice\\Missing.wav" };

// Keeps the points in the given order without sorting, so the out-of-order and NaN cases reach
// createFromDrawing exactly as written.
Points drawn (std::initializer_list<juce::Point<float>> list)
{
    Points points;
    for (const auto& p : list)
        points.add (p);
    return points;
}

// Builds a single-click, not-dragged event at one position, with c as both the event and
// originating component, and one timestamp for the event and its mouse-down.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {},
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, position, now, 1, false);
}

// Press, drag and release in one editor, then deliver its change message.
void editCurve (EnvelopeEditor& editor, juce::Point<float> from, juce::Point<float> to)
{
    editor.mouseDown (mouseAt (editor, from));
    editor.mouseDrag (mouseAt (editor, to));
    editor.mouseUp (mouseAt (editor, to));
    // Delivers the editor's pending change message now, so the edit has reached the gesture's tree
    // before the caller reads it.
    editor.dispatchPendingMessages();
}

std::vector<std::pair<double, double>> pointsOf (const Curve& curve)
{
    return curve.points;
}

// Reads each child's time and value in child order, which is the order the envelope's points were
// written.
std::vector<std::pair<double, double>> pointsOf (const juce::ValueTree& tree)
{
    std::vector<std::pair<double, double>> result;
    for (const auto& child : tree)
        result.emplace_back ((double) child[Keys::time], (double) child[Keys::value]);
    return result;
}

// Builds a pitch child in the older layout: "Value" children whose X is an absolute time and whose
// Y is a pitch before any transposition. OldDrawnPointsAreConverted shows (2, 60)…(3, 63) with
// transposition 12 becoming a 72..78 box starting at 2 s.
juce::ValueTree legacyPoints (std::initializer_list<std::pair<float, float>> points)
{
    juce::ValueTree drawn (Keys::DrawnPitchValues);
    for (const auto& p : points)
        drawn.appendChild (juce::ValueTree ("Value", { { Keys::X, p.first }, { Keys::Y, p.second } }), nullptr);
    return drawn;
}

// A document and a player without a device, as the application has them.
struct GestureTest : ::testing::Test
{
    // Gestures built during a test find the document and the player through the shared context, so
    // both must be set before any gesture is made.
    GestureTest()
    {
        ctx.context.audioMediator = &document;
        ctx.context.soundsPlayer = &player;
    }

    ~GestureTest() override
    {
        // Gestures are deleted first, while the context still points at the player, since deleting
        // a gesture removes its source from the player. The pointers are cleared next, before the
        // members they name are destroyed.
        document.getGestures().clear();
        ctx.context.soundsPlayer = nullptr;
        ctx.context.audioMediator = nullptr;
    }

    // Adds a drawn gesture as the document does: the object first, then its entry.
    Gesture* adopt (std::unique_ptr<Gesture> gesture)
    {
        // Lets tests pass a rejected drawing straight through and still get null.
        if (gesture == nullptr)
            return nullptr;
        auto* raw = gesture.get();
        // The document takes ownership here; raw stays valid because the document now holds the
        // object.
        document.addGesture (gesture.release());
        // The entry goes in with the undo manager, so the drawing itself can be undone and redone,
        // as DrawingUndoneAndRedoneRestoresTheSameGesture relies on.
        document.getGesturesTree().appendChild (raw->getState(), &undo());
        return raw;
    }

    Gesture* drawOscillator (std::initializer_list<juce::Point<float>> points)
    {
        return adopt (Gesture::createFromDrawing (sineOscillator, drawn (points)));
    }

    // Adds an entry; the document builds its gesture.
    Gesture* load (const juce::ValueTree& entry)
    {
        // Appended without undo; the document reacts by building a gesture for the entry, which is
        // then the last one in its list.
        document.getGesturesTree().appendChild (entry, nullptr);
        return document.getGestures().getLast();
    }

    // Each call makes a fresh UUID, so several entries can be loaded side by side. Each starts at
    // 2 s, lasts 1 s, and has a 60..63 box.
    juce::ValueTree oscillatorEntry()
    {
        juce::ValueTree entry (Keys::Gesture);
        entry.setProperty (Keys::UUID, juce::Uuid().toString(), nullptr);
        entry.setProperty (Keys::GestureSynthMethod, "BasicOscillator", nullptr);
        entry.setProperty (Keys::OriginalFile, "Basic\\Sine.txt", nullptr);
        entry.setProperty (Keys::OriginalLocation, "Synth", nullptr);
        entry.setProperty (Keys::CueTime, 2.0, nullptr);
        entry.setProperty (Keys::CueLength, 1.0, nullptr);
        entry.setProperty (Keys::MinMidics, 60.0, nullptr);
        entry.setProperty (Keys::MaxMidics, 63.0, nullptr);
        return entry;
    }

    // Has no synthesis method, so it is read as a sound-file gesture. Length and pitch box are
    // left out, to be filled in when its analysis arrives.
    juce::ValueTree soundEntry()
    {
        juce::ValueTree entry (Keys::Gesture);
        entry.setProperty (Keys::UUID, juce::Uuid().toString(), nullptr);
        entry.setProperty (Keys::OriginalFile, "Voice\\Missing.wav", nullptr);
        entry.setProperty (Keys::OriginalLocation, "Factory", nullptr);
        entry.setProperty (Keys::CueTime, 1.0, nullptr);
        return entry;
    }

    // Ends the analysis of the cached sound with the given pitch curve (sample → Hz).
    AudioMosaic::Ptr analyse (const juce::String& key, std::initializer_list<std::pair<int, double>> pitch, juce::int64 length)
    {
        // Returns the cached mosaic for this key, the same one a gesture of that sound already
        // holds, so the analysis reaches that gesture.
        auto mosaic = document.getOrCreateMosaic (key);
        for (const auto& p : pitch)
            mosaic->getPitchEnvelope().addPoint (p.first, p.second);
        mosaic->publishAnalysis (length);
        // Sends the analysis message now, so gestures have rebuilt from it by the time this
        // returns.
        mosaic->dispatchPendingMessages();
        return mosaic;
    }

    juce::UndoManager& undo() { return document.getUndoManager(); }

    // Declared first because the player is built from its managers; members are destroyed in
    // reverse, so the context outlives the document and the player.
    TestContext ctx;
    AudioMediator document;
    SoundsPlayer player { ctx.deviceManager, ctx.pluginFormatManager };
};
} // namespace

TEST_F (GestureTest, DrawnOscillatorGesture)
{
    auto* gesture = drawOscillator ({ { 10.0f, 60.0f }, { 10.5f, 64.0f }, { 11.0f, 62.0f } });
    ASSERT_NE (gesture, nullptr);
    const auto state = gesture->getState();

    // Cue time is the first point's time, cue length the time span (10..11), and the box runs from
    // the lowest to the highest drawn pitch (60..64).
    EXPECT_EQ ((double) state[Keys::CueTime], 10.0);
    EXPECT_EQ ((double) state[Keys::CueLength], 1.0);
    EXPECT_EQ ((double) state[Keys::MinMidics], 60.0);
    EXPECT_EQ ((double) state[Keys::MaxMidics], 64.0);
    EXPECT_EQ (gesture->getCueTime(), 10.0);
    EXPECT_EQ (gesture->getCueLength(), 1.0);
    EXPECT_EQ (gesture->getTimePitchBounds(), juce::Rectangle<float> (10.0f, 60.0f, 1.0f, 4.0f));

    // Points are stored normalised. Time is (t − 10) / 1, and value is (pitch − 60) / 4, so 60, 64
    // and 62 give 0, 1 and 0.5.
    const std::vector<std::pair<double, double>> expected { { 0.0, 0.0 }, { 0.5, 1.0 }, { 1.0, 0.5 } };
    EXPECT_EQ (pointsOf (gesture->getPitchEnvelope()), expected);
    EXPECT_EQ (pointsOf (state.getChildWithName (Keys::Pitch)), expected);
    EXPECT_DOUBLE_EQ (gesture->getPitchAt (0.5), 64.0);
    // 0.75 lies halfway between the normalised values 1 and 0.5, so 0.75 of the 4-semitone box
    // above 60, which is 63.
    EXPECT_DOUBLE_EQ (gesture->getPitchAt (0.75), 63.0);

    EXPECT_EQ (state[Keys::GestureSynthMethod].toString(), "BasicOscillator");
    EXPECT_EQ (gesture->getSynthMethod(), "BasicOscillator");
    EXPECT_EQ (gesture->getMosaic(), nullptr);
    EXPECT_EQ (state[Keys::UUID].toString(), gesture->getUuid().toString());
    EXPECT_EQ (gesture->getComponentID(), gesture->getUuid().toString());
    EXPECT_EQ (state[Keys::OriginalFile].toString(), "Basic\\Sine.txt");
    EXPECT_EQ (state[Keys::OriginalLocation].toString(), "Synth");
    // The display name is the file name without folder or extension.
    EXPECT_EQ (gesture->getDisplayName(), "Sine");
    EXPECT_EQ ((int) state[Keys::AssignedTrack], 0);

    // Full amplitude, not written until the amplitude editor is used.
    EXPECT_EQ (gesture->getAmplitudeAt (0.3), 1.0);
    EXPECT_FALSE (state.getChildWithName (Keys::Amplitude).isValid());

    // Its source is prepared and owned by the player; deleting the gesture removes it.
    ASSERT_NE (gesture->getAudioSource(), nullptr);
    // The source reads the very timing object the gesture owns, not a copy of its numbers.
    EXPECT_EQ (gesture->getAudioSource()->getTiming(), gesture->getTiming().get());
    EXPECT_EQ (player.getGestureSources().size(), 1);

    // A second gesture of the same sound gets the next free name.
    auto* second = drawOscillator ({ { 0.0f, 50.0f }, { 1.0f, 70.0f } });
    // "Sine" is already taken by the first gesture, so a suffix is added.
    EXPECT_EQ (second->getDisplayName(), "Sine-1");

    // Removing the entry deletes the first gesture and its source; the second gesture and its
    // source remain.
    document.getGesturesTree().removeChild (state, &undo());
    EXPECT_EQ (document.getGestures().size(), 1);
    EXPECT_EQ (player.getGestureSources().size(), 1);
}

TEST_F (GestureTest, NarrowPitchRangeGetsAThreeSemitoneBox)
{
    // The drawn span is 1.2 semitones, so the box is widened to 3 around the middle, 60.6, giving
    // 59.1..62.1. The drawn pitches then map to (60 − 59.1) / 3 = 0.3 and (61.2 − 59.1) / 3 = 0.7.
    auto* gesture = drawOscillator ({ { 0.0f, 60.0f }, { 0.5f, 61.2f }, { 1.0f, 60.6f } });
    ASSERT_NE (gesture, nullptr);
    EXPECT_NEAR (gesture->getMinMidics(), 59.1, 1e-5);
    EXPECT_NEAR (gesture->getMaxMidics(), 62.1, 1e-5);
    for (const auto& p : gesture->getPitchEnvelope().points)
    {
        EXPECT_GE (p.second, 0.3 - 1e-6);
        EXPECT_LE (p.second, 0.7 + 1e-6);
    }
}

TEST_F (GestureTest, DrawnPointsWithoutATimeSpanBuildNothing)
{
    const auto nan = std::nanf ("");
    // No points, one point, no time span, a NaN pitch, a NaN time, and time running backwards:
    // none of these may build a gesture of either kind.
    const Points cases[] = {
        {},
        drawn ({ { 1.0f, 60.0f } }),
        drawn ({ { 1.0f, 60.0f }, { 1.0f, 64.0f } }),
        drawn ({ { 1.0f, 60.0f }, { 2.0f, nan } }),
        drawn ({ { nan, 60.0f }, { 2.0f, 60.0f } }),
        drawn ({ { 2.0f, 60.0f }, { 1.0f, 62.0f } }),
    };
    for (const auto& points : cases)
    {
        EXPECT_EQ (Gesture::createFromDrawing (sineOscillator, points), nullptr) << points.size();
        EXPECT_EQ (Gesture::createFromDrawing (document.getOrCreateMosaic (missingSound), points), nullptr);
    }
    // A null mosaic builds nothing even from a valid drawing, and no source ever reaches the
    // player.
    EXPECT_EQ (Gesture::createFromDrawing (AudioMosaic::Ptr(), drawn ({ { 0.0f, 60.0f }, { 1.0f, 62.0f } })), nullptr);
    EXPECT_TRUE (player.getGestureSources().isEmpty());
}

TEST_F (GestureTest, DrawnSoundGestureWaitsForItsAnalysis)
{
    auto mosaic = document.getOrCreateMosaic (missingSound);
    auto* gesture = adopt (Gesture::createFromDrawing (mosaic, drawn ({ { 1.0f, 60.0f }, { 2.0f, 66.0f } })));
    ASSERT_NE (gesture, nullptr);
    const auto state = gesture->getState();

    // A gesture drawn on a mosaic is a sound-file gesture; it and its source hold the same mosaic.
    EXPECT_EQ (gesture->getSynthMethod(), "ResynthFromSampleV2");
    EXPECT_EQ (state[Keys::GestureSynthMethod].toString(), "ResynthFromSampleV2");
    EXPECT_EQ (gesture->getMosaic(), mosaic);
    EXPECT_EQ (gesture->getAudioSource()->getMosaic(), mosaic);
    EXPECT_EQ (state[Keys::OriginalFile].toString(), "Voice\\Missing.wav");
    EXPECT_EQ (state[Keys::OriginalLocation].toString(), "Factory");
    EXPECT_EQ (gesture->getDisplayName(), "Missing");

    // Before the sound's message arrives the gesture already plays at gain 1,
    // and its source, which cannot sound yet, holds no grain buffers.
    EXPECT_EQ (gesture->getAmplitudeAt (0.5), 1.0);
    // A ring length of 0 means the source has allocated no grain buffers yet.
    EXPECT_EQ (gesture->getAudioSource()->getRingLength(), 0);

    // The drawn pitch stays once the sound is analysed; the source can sound now.
    analyse (missingSound, { { 0, 220.0 }, { 1000, 440.0 } }, 48000);
    // Analysis of a drawn gesture keeps both the drawn curve and the drawn length.
    EXPECT_EQ (gesture->getPitchEnvelope().points.size(), 2u);
    EXPECT_EQ (gesture->getCueLength(), 1.0);
    EXPECT_EQ (gesture->getAudioSource()->getRingLength(), 3 * 7200);
}

TEST_F (GestureTest, PitchIsRebuiltFromTheAnalysedSound)
{
    auto entry = soundEntry();
    // A time stretch stored in the entry is taken by the gesture and then removed from the entry.
    entry.setProperty (Keys::TimeStretch, 2.0, nullptr);
    auto* gesture = load (entry);
    ASSERT_NE (gesture, nullptr);
    EXPECT_TRUE (gesture->getPitchEnvelope().points.empty());
    EXPECT_FALSE (entry.hasProperty (Keys::TimeStretch));
    EXPECT_EQ (gesture->getTimeStretch(), 2.0);

    // 0 Hz and 30 kHz frames are left out.
    analyse (gesture->getSoundLocation().toPlaceholderPath(),
             { { 0, 220.0 }, { 500, 0.0 }, { 1000, 440.0 }, { 1500, 30000.0 }, { 2000, 329.63 } }, 96000);

    // Of the five frames, the 0 Hz and 30 kHz ones are dropped. 220 Hz is MIDI 57 and 440 Hz is
    // 69, giving a 12-semitone box. Sample 1000 sits halfway through the voiced span 0..2000, so
    // its point is (0.5, 1).
    const auto& points = gesture->getPitchEnvelope().points;
    ASSERT_EQ (points.size(), 3u);
    EXPECT_EQ (points[0], std::make_pair (0.0, 0.0));
    EXPECT_EQ (points[1], std::make_pair (0.5, 1.0));
    // 329.63 Hz is about MIDI 64, about 7/12 of the way up the 57..69 box.
    EXPECT_NEAR (points[2].second, (69.0 + 12.0 * std::log2 (329.63 / 440.0) - 57.0) / 12.0, 1e-9);

    EXPECT_NEAR (gesture->getMinMidics(), 57.0, 1e-9);
    EXPECT_NEAR (gesture->getMaxMidics(), 69.0, 1e-9);
    EXPECT_EQ (gesture->getCueLength(), 4.0); // 2 · 96000 / 48000
    // Once the length is derived, the stretch is folded into it and reset to 1.
    EXPECT_EQ (gesture->getTimeStretch(), 1.0);
    EXPECT_EQ ((double) entry[Keys::CueLength], 4.0);
    EXPECT_NEAR ((double) entry[Keys::MinMidics], 57.0, 1e-9);
    // The rebuilt curve and its length and box are also written into the entry, while the cue time
    // stays untouched.
    EXPECT_EQ (pointsOf (entry.getChildWithName (Keys::Pitch)), pointsOf (gesture->getPitchEnvelope()));
    EXPECT_EQ (gesture->getCueTime(), 1.0);
}

TEST_F (GestureTest, RebuildWithoutUsablePitch)
{
    // One pitch throughout: a flat curve in the middle of a 3-semitone box.
    auto* flat = load (soundEntry());
    // All frames are 440 Hz (MIDI 69), so the box is 3 semitones centred there, 67.5..70.5, and
    // every value is 0.5.
    analyse (flat->getSoundLocation().toPlaceholderPath(), { { 0, 440.0 }, { 100, 440.0 }, { 200, 440.0 } }, 480);
    ASSERT_FALSE (flat->getPitchEnvelope().points.empty());
    for (const auto& p : flat->getPitchEnvelope().points)
        EXPECT_EQ (p.second, 0.5);
    EXPECT_DOUBLE_EQ (flat->getMinMidics(), 67.5);
    EXPECT_DOUBLE_EQ (flat->getMaxMidics(), 70.5);

    // No voiced frame: the curve stays empty and nothing breaks.
    auto entry = soundEntry();
    entry.setProperty (Keys::OriginalFile, "Voice\\Unvoiced.wav", nullptr);
    auto* unvoiced = load (entry);
    // Frames of 0, −5 and 10 Hz all count as unvoiced here. This leaves an empty curve, a zero
    // length and full amplitude.
    analyse (unvoiced->getSoundLocation().toPlaceholderPath(), { { 0, 0.0 }, { 100, -5.0 }, { 200, 10.0 } }, 480);
    EXPECT_TRUE (unvoiced->getPitchEnvelope().points.empty());
    EXPECT_EQ (unvoiced->getCueLength(), 0.0);
    EXPECT_EQ (unvoiced->getAmplitudeAt (0.5), 1.0);
}

TEST_F (GestureTest, EntriesAreReadWithTheirDefaults)
{
    // No synthesis method: a sound-file gesture, the property is added, its sound looked up.
    auto entry = oscillatorEntry();
    entry.removeProperty (Keys::GestureSynthMethod, nullptr);
    // Counting cached sounds shows that loading a sound-file entry looks up its sound.
    const auto soundsBefore = document.getNumCachedSounds();
    auto* gesture = load (entry);
    EXPECT_EQ (gesture->getSynthMethod(), "ResynthFromSampleV2");
    EXPECT_EQ (entry[Keys::GestureSynthMethod].toString(), "ResynthFromSampleV2");
    // Exactly one sound was added for the gesture's file.
    EXPECT_EQ (document.getNumCachedSounds(), soundsBefore + 1);
    EXPECT_NE (gesture->getMosaic(), nullptr);

    // "Synth" reads back as kind 0; an oscillator looks up no sound.
    auto* oscillator = load (oscillatorEntry());
    EXPECT_EQ (oscillator->getSoundLocation().kind, 0);
    EXPECT_EQ (oscillator->getMosaic(), nullptr);
    EXPECT_EQ (oscillator->getCueTime(), 2.0);
    // The first entry of this test already used "Sine", so this one gets the suffix.
    EXPECT_EQ (oscillator->getDisplayName(), "Sine-1");

    // Old pitch box; corrupt numbers read as 0.
    auto old = oscillatorEntry();
    old.removeProperty (Keys::MinMidics, nullptr);
    old.removeProperty (Keys::MaxMidics, nullptr);
    // A cue time that does not read as a number ends up as 0.
    old.setProperty (Keys::CueTime, "nan", nullptr);
    old.setProperty (Keys::Group, 3, nullptr);
    old.setProperty (Keys::AssignedTrack, 1, nullptr);
    old.setProperty (Keys::DisplayName, "Old", nullptr);
    // In the older layout, the pitch box comes from a DisplayedMidics child. The child is read but
    // left in the entry.
    old.appendChild (juce::ValueTree (Keys::DisplayedMidics, { { Keys::Start, 55.0 }, { Keys::End, 70.0 } }), nullptr);
    auto* legacy = load (old);
    EXPECT_EQ (legacy->getMinMidics(), 55.0);
    EXPECT_EQ (legacy->getMaxMidics(), 70.0);
    EXPECT_TRUE (old.getChildWithName (Keys::DisplayedMidics).isValid());
    EXPECT_EQ (legacy->getCueTime(), 0.0);
    EXPECT_EQ (legacy->getGroup(), 3);
    EXPECT_EQ (legacy->getAssignedTrack(), 1);
    EXPECT_EQ (legacy->getDisplayName(), "Old");

    // A bare entry still builds a gesture.
    juce::ValueTree bare (Keys::Gesture);
    // Built directly from a bare tree, outside any document; every number defaults, and the cue
    // length reads 0.
    EXPECT_EQ (Gesture (bare).getCueLength(), 0.0);
    EXPECT_EQ (oscillator->getGroup(), 0);
    // A gesture entry is recognised as one, and its Pitch child is not. A tree with no UUID
    // property gives an empty id.
    EXPECT_TRUE (isGestureTree (old));
    EXPECT_FALSE (isGestureTree (bare.getOrCreateChildWithName (Keys::Pitch, nullptr)));
    EXPECT_EQ (getTreeUuid (bare), "");
}

TEST_F (GestureTest, OldDrawnPointsAreConverted)
{
    auto entry = oscillatorEntry();
    entry.removeProperty (Keys::MinMidics, nullptr);
    entry.removeProperty (Keys::MaxMidics, nullptr);
    entry.removeProperty (Keys::CueLength, nullptr);
    // The transposition shifts every old pitch: 60, 66 and 63 become 72, 78 and 75. The box is
    // 72..78, the cue time comes from the first X, and the length 1 from X spanning 2..3.
    entry.setProperty (Keys::Transposition, 12.0, nullptr);
    entry.appendChild (legacyPoints ({ { 2.0f, 60.0f }, { 2.5f, 66.0f }, { 3.0f, 63.0f } }), nullptr);

    auto* gesture = load (entry);
    EXPECT_EQ (gesture->getMinMidics(), 72.0);
    EXPECT_EQ (gesture->getMaxMidics(), 78.0);
    EXPECT_EQ (gesture->getCueLength(), 1.0);
    EXPECT_EQ (gesture->getCueTime(), 2.0);
    EXPECT_EQ ((double) entry[Keys::MinMidics], 72.0);
    EXPECT_EQ ((double) entry[Keys::CueLength], 1.0);

    const std::vector<std::pair<double, double>> expected { { 0.0, 0.0 }, { 0.5, 1.0 }, { 1.0, 0.5 } };
    EXPECT_EQ (pointsOf (gesture->getPitchEnvelope()), expected);
    EXPECT_EQ (pointsOf (entry.getChildWithName (Keys::Pitch)), expected);
    // Conversion removes the old child and the transposition and writes the new Pitch child, so a
    // second load sees only the new layout.
    EXPECT_FALSE (entry.getChildWithName (Keys::DrawnPitchValues).isValid());
    EXPECT_FALSE (entry.hasProperty (Keys::Transposition));

    // Nothing to convert, or a single point: the old child still goes.
    auto empty = oscillatorEntry();
    empty.appendChild (legacyPoints ({}), nullptr);
    empty.setProperty (Keys::Transposition, 5.0, nullptr);
    auto* emptyGesture = load (empty);
    EXPECT_FALSE (empty.getChildWithName (Keys::DrawnPitchValues).isValid());
    EXPECT_FALSE (empty.hasProperty (Keys::Transposition));
    // An empty old child converts to nothing, so the entry's own box stays as it was.
    EXPECT_EQ (emptyGesture->getMinMidics(), 60.0);

    auto single = oscillatorEntry();
    single.appendChild (legacyPoints ({ { 4.0f, 62.0f } }), nullptr);
    auto* singleGesture = load (single);
    // One point has no time span: length 0, and a single point in the middle of the box.
    EXPECT_EQ (singleGesture->getCueLength(), 0.0);
    EXPECT_EQ (pointsOf (singleGesture->getPitchEnvelope()), (std::vector<std::pair<double, double>> { { 0.0, 0.5 } }));
}

TEST_F (GestureTest, MovesFollowUndoAndRedo)
{
    auto* gesture = load (oscillatorEntry());
    undo().beginNewTransaction();
    // Time and pitch move together: 2 → 3.5 s and 60..63 → 58..61. The undo restores both at once.
    gesture->moveBy (1.5, -2.0);
    EXPECT_EQ (gesture->getCueTime(), 3.5);
    EXPECT_EQ (gesture->getMinMidics(), 58.0);
    EXPECT_EQ (gesture->getMaxMidics(), 61.0);

    ASSERT_TRUE (undo().undo());
    EXPECT_EQ (gesture->getCueTime(), 2.0);
    EXPECT_EQ (gesture->getMinMidics(), 60.0);
    EXPECT_EQ (gesture->getMaxMidics(), 63.0);

    ASSERT_TRUE (undo().redo());
    EXPECT_EQ (gesture->getCueTime(), 3.5);
    // The middle pitch is (58 + 61) / 2.
    EXPECT_EQ (gesture->getMiddlePitch(), 59.5);

    // A NaN time offset leaves the cue time where it was.
    gesture->moveBy (std::nan (""), 1.0);
    EXPECT_EQ (gesture->getCueTime(), 3.5);

    // The group change and the rename share one transaction, so one undo reverts both.
    undo().beginNewTransaction();
    gesture->setGroup (4);
    gesture->setDisplayName ("Renamed");
    EXPECT_EQ (gesture->getGroup(), 4);
    ASSERT_TRUE (undo().undo());
    EXPECT_EQ (gesture->getGroup(), 0);
    EXPECT_EQ (gesture->getDisplayName(), "Sine");
}

TEST_F (GestureTest, CurveEditsReachTheTreeAndComeBackWithUndo)
{
    auto* gesture = drawOscillator ({ { 0.0f, 60.0f }, { 0.5f, 64.0f }, { 1.0f, 62.0f } });
    // With this size, x maps to time as (x − 10) / 200 and y maps to value as (110 − y) / 100.
    gesture->setSize (220, 120); // drawing area 10..210 by 10..110
    gesture->startEditing();
    const auto state = gesture->getState();
    const auto drawn = pointsOf (gesture->getPitchEnvelope());

    // A new pitch point at a quarter of the way, dragged up.
    undo().beginNewTransaction();
    // Pressing at x 60 adds a point at time 0.25 between the first two, and dragging it to y 30
    // gives value 0.8.
    editCurve (*gesture->getPitchEditor(), { 60.0f, 60.0f }, { 60.0f, 30.0f });
    const auto edited = pointsOf (gesture->getPitchEnvelope());
    ASSERT_EQ (edited.size(), 4u);
    EXPECT_DOUBLE_EQ (edited[1].second, 0.8);
    EXPECT_EQ (pointsOf (state.getChildWithName (Keys::Pitch)), edited);

    // The undo changes the tree from outside, so the envelope is read back from it and returns to
    // the drawn points.
    ASSERT_TRUE (undo().undo());
    EXPECT_EQ (pointsOf (gesture->getPitchEnvelope()), drawn);
    ASSERT_TRUE (undo().redo());
    EXPECT_EQ (pointsOf (gesture->getPitchEnvelope()), edited);

    // Removing a point with a double-click, then undoing it.
    undo().beginNewTransaction();
    // A double-click on the moved point removes it, leaving the drawn points in the tree.
    gesture->getPitchEditor()->mouseDoubleClick (mouseAt (*gesture->getPitchEditor(), { 60.0f, 30.0f }));
    gesture->getPitchEditor()->dispatchPendingMessages();
    EXPECT_EQ (pointsOf (state.getChildWithName (Keys::Pitch)), drawn);
    ASSERT_TRUE (undo().undo());
    EXPECT_EQ (pointsOf (gesture->getPitchEnvelope()), edited);

    // The first amplitude edit creates the "Amplitude" child; undo returns to full gain.
    undo().beginNewTransaction();
    // x 110 is time 0.5, and dropping to y 60 sets gain (110 − 60) / 100 = 0.5 there.
    editCurve (*gesture->getAmplitudeEditor(), { 110.0f, 12.0f }, { 110.0f, 60.0f });
    EXPECT_DOUBLE_EQ (gesture->getAmplitudeAt (0.5), 0.5);
    EXPECT_EQ (state.getChildWithName (Keys::Amplitude).getNumChildren(), 3);
    ASSERT_TRUE (undo().undo());
    // Undoing the first amplitude edit removes the whole child, and the gain falls back to full.
    EXPECT_FALSE (state.getChildWithName (Keys::Amplitude).isValid());
    EXPECT_EQ (gesture->getAmplitudeAt (0.5), 1.0);
    ASSERT_TRUE (undo().redo());
    EXPECT_DOUBLE_EQ (gesture->getAmplitudeAt (0.5), 0.5);

    // A locked editor changes nothing.
    gesture->stopEditing();
    // A gesture that is not being edited makes its editor ignore the mouse.
    EXPECT_FALSE (gesture->getPitchEditor()->hitTest (60, 30));
}

TEST_F (GestureTest, DrawingUndoneAndRedoneRestoresTheSameGesture)
{
    undo().beginNewTransaction();
    // Inside a transaction, the drawing and its entry can be undone as one step.
    auto* gesture = drawOscillator ({ { 3.0f, 60.0f }, { 4.0f, 65.0f } });
    const auto id = gesture->getUuid();
    const auto drawn = pointsOf (gesture->getPitchEnvelope());

    ASSERT_TRUE (undo().undo());
    // Undo removes the entry, which deletes the gesture and its player source.
    EXPECT_EQ (document.findGestureByUuid (id), nullptr);
    EXPECT_TRUE (player.getGestureSources().isEmpty());

    ASSERT_TRUE (undo().redo());
    // Redo re-adds the entry and a fresh gesture is built from it. The same UUID finds it, with
    // the same timing, box and curve. The name is "Sine" again since no other Sine exists.
    auto* again = document.findGestureByUuid (id);
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->getCueTime(), 3.0);
    EXPECT_EQ (again->getMaxMidics(), 65.0);
    EXPECT_EQ (again->getDisplayName(), "Sine");
    EXPECT_EQ (pointsOf (again->getPitchEnvelope()), drawn);
    EXPECT_EQ (player.getGestureSources().size(), 1);
}

TEST_F (GestureTest, WritesMadeDuringUndoAreKept)
{
    // An entry re-added by an undo is converted while the undo manager is busy.
    auto entry = oscillatorEntry();
    auto* first = load (entry);
    ASSERT_NE (first, nullptr);

    undo().beginNewTransaction();
    // The entry is detached with undo, then edited without undo into an older layout: no method,
    // no name, and old points spanning 0..2 s.
    document.getGesturesTree().removeChild (entry, &undo());
    entry.removeProperty (Keys::GestureSynthMethod, nullptr);
    entry.removeProperty (Keys::DisplayName, nullptr);
    entry.appendChild (legacyPoints ({ { 0.0f, 50.0f }, { 2.0f, 60.0f } }), nullptr);

    // Undo re-attaches the edited entry, and the document converts it while the undo manager is
    // still performing. The writes stick: default method, the name from the file, length 2, and
    // the old child removed.
    ASSERT_TRUE (undo().undo());
    ASSERT_EQ (document.getGestures().size(), 1);
    EXPECT_EQ (entry[Keys::GestureSynthMethod].toString(), "ResynthFromSampleV2");
    EXPECT_EQ (entry[Keys::DisplayName].toString(), "Sine");
    EXPECT_EQ ((double) entry[Keys::CueLength], 2.0);
    EXPECT_FALSE (entry.getChildWithName (Keys::DrawnPitchValues).isValid());
}

TEST_F (GestureTest, CopiesAndTracks)
{
    auto* gesture = load (oscillatorEntry());
    const auto state = gesture->getState();

    // −1 for both arguments keeps the original time and box. The copy is detached, with a new UUID
    // and the next free name.
    const auto same = gesture->createCopyOfState (-1.0, -1.0);
    EXPECT_FALSE (same.getParent().isValid());
    EXPECT_NE (same[Keys::UUID].toString(), state[Keys::UUID].toString());
    EXPECT_EQ (same[Keys::DisplayName].toString(), "Sine-1");
    for (const auto& key : { Keys::CueTime, Keys::CueLength, Keys::MinMidics, Keys::MaxMidics, Keys::GestureSynthMethod })
        EXPECT_EQ (same[key], state[key]) << key.toString();

    // The box keeps its width of 3 and centres on the given pitch: 70 ± 1.5. The source entry is
    // unchanged.
    const auto moved = gesture->createCopyOfState (5.0, 70.0);
    EXPECT_EQ ((double) moved[Keys::CueTime], 5.0);
    EXPECT_EQ ((double) moved[Keys::MinMidics], 68.5);
    EXPECT_EQ ((double) moved[Keys::MaxMidics], 71.5);
    EXPECT_EQ ((double) state[Keys::CueTime], 2.0);

    auto noBox = oscillatorEntry();
    noBox.removeProperty (Keys::MinMidics, nullptr);
    noBox.removeProperty (Keys::MaxMidics, nullptr);
    // An entry without a box still copies with a 3-semitone box centred on the given pitch, here
    // 58.5..61.5.
    const auto boxed = load (noBox)->createCopyOfState (-1.0, 60.0);
    EXPECT_EQ ((double) boxed[Keys::MinMidics], 58.5);
    EXPECT_EQ ((double) boxed[Keys::MaxMidics], 61.5);

    // Assigning routes the selected gestures, or this one when none is selected.
    auto* other = load (oscillatorEntry());
    gesture->assignToTrack (3);
    EXPECT_EQ ((int) state[Keys::AssignedTrack], 3);
    // Once another gesture is selected, assigning through this one routes only the selection, and
    // this one keeps track 3.
    other->setSelected (true);
    gesture->assignToTrack (1);
    EXPECT_EQ ((int) state[Keys::AssignedTrack], 3);
    EXPECT_EQ ((int) other->getState()[Keys::AssignedTrack], 1);
}

TEST_F (GestureTest, ANewSoundFileFollowsTheEntry)
{
    auto* sound = load (soundEntry());
    const auto before = sound->getMosaic();
    // A full placeholder path written as the file leads to a new mosaic with that path, and the
    // source switches to it too.
    sound->getState().setProperty (Keys::OriginalFile, "%UserSounds%/Other.wav", &undo());
    ASSERT_NE (sound->getMosaic(), nullptr);
    EXPECT_NE (sound->getMosaic(), before);
    EXPECT_EQ (sound->getMosaic()->getPlaceholderPath(), "%UserSounds%/Other.wav");
    EXPECT_EQ (sound->getAudioSource()->getMosaic(), sound->getMosaic());

    auto* oscillator = load (oscillatorEntry());
    // An oscillator's file change looks up no sound.
    oscillator->getState().setProperty (Keys::OriginalFile, "Basic\\Saw.txt", &undo());
    EXPECT_EQ (oscillator->getMosaic(), nullptr);
}

TEST_F (GestureTest, TrackAssignmentFollowsUndoAndRedo)
{
    // Tracks 0 and 1 exist before loading, so the new gesture's source lands on track 0, its
    // default.
    auto* first = &player.createTrack (0)->getTrack();
    auto* second = &player.createTrack (1)->getTrack();
    auto* gesture = load (oscillatorEntry());
    auto* source = gesture->getAudioSource();
    ASSERT_NE (source, nullptr);
    ASSERT_TRUE (first->containsGestureSource (source));

    // What is heard (the source's track) and what is saved (the entry) stay in step.
    auto expectOn = [&] (int track)
    {
        EXPECT_EQ ((int) gesture->getState()[Keys::AssignedTrack], track);
        EXPECT_EQ (gesture->getAssignedTrack(), track);
        EXPECT_EQ (first->containsGestureSource (source), track == 0);
        EXPECT_EQ (second->containsGestureSource (source), track == 1);
    };

    undo().beginNewTransaction();
    gesture->assignToTrack (1);
    expectOn (1);
    ASSERT_TRUE (undo().undo());
    expectOn (0);
    ASSERT_TRUE (undo().redo());
    expectOn (1);
}

TEST_F (GestureTest, ADroppedSoundKeepsItsLibraryThroughUndoAndRedo)
{
    auto* gesture = load (soundEntry());
    const auto factory = gesture->getMosaic();
    ASSERT_NE (factory, nullptr);
    // The loaded entry's parts resolve to the same placeholder path the tests use for this sound.
    EXPECT_EQ (factory->getPlaceholderPath(), missingSound);

    // As a drop writes it: the library, then the path inside it. The sound is
    // the one a reload of the entry would find.
    undo().beginNewTransaction();
    // Library first, then the file, as a drop writes them. The mosaic found is the one a reload
    // would find, under the user library.
    gesture->getState().setProperty (Keys::OriginalLocation, "User", &undo());
    gesture->getState().setProperty (Keys::OriginalFile, "Voice\\Other.wav", &undo());
    ASSERT_NE (gesture->getMosaic(), nullptr);
    EXPECT_EQ (gesture->getMosaic()->getPlaceholderPath(), "%UserSounds%/Voice\\Other.wav");
    EXPECT_EQ (gesture->getSoundLocation().kind, SoundLocation::userSounds);
    EXPECT_EQ (gesture->getAudioSource()->getMosaic(), gesture->getMosaic());

    ASSERT_TRUE (undo().undo());
    // Undo brings back the very same cached mosaic object, not a new lookup of the factory path.
    EXPECT_EQ (gesture->getMosaic(), factory);
    EXPECT_EQ (gesture->getSoundLocation().toPlaceholderPath(), missingSound);
    ASSERT_TRUE (undo().redo());
    EXPECT_EQ (gesture->getMosaic()->getPlaceholderPath(), "%UserSounds%/Voice\\Other.wav");
}
