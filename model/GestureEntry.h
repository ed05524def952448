#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include "audio/analysis/AudioMosaic.h"
#include "base/GestureTiming.h"
#include "base/SoundLocation.h"

// A gesture's data: its "Gesture" tree and what mirrors it, the identity, the
// name, the sound's location and synthesis method, and the GestureTiming
// record (start, length, pitch box, track, both curves) that the gesture's
// audio source reads. Its owner passes the tree's changes on (takeChange,
// rereadCurveBelow), so undo and redo of any edit reach the mirror.
//
// Every write goes through the document's undo manager, except while that
// manager is performing an undo or redo (an entry re-created by a redo), when
// the writes are made without undo.
//
// Message thread only; the audio thread reads the timing record (its atomics,
// and its curves under their locks).
class GestureEntry
{
public:
    using Curve = GestureTiming::Curve;
    using DrawnPoints = juce::Array<juce::Point<float>>;

    // The synthesis methods: an oscillator of the synthesis library, an analysed sound file.
    static constexpr const char* oscillatorMethod = "BasicOscillator";
    static constexpr const char* soundFileMethod = "ResynthFromSampleV2";

    // The data of an existing "Gesture" tree; entries of old projects are
    // converted on the way in.
    explicit GestureEntry (const juce::ValueTree& tree);
    // A new "Gesture" tree for drawn points (time in seconds, fractional MIDI
    // pitch) that hold at least two distinct times, all finite.
    GestureEntry (const juce::String& synthMethod, const DrawnPoints& points);

    // Whether the points hold at least two distinct times and no non-finite value.
    static bool canBuildFrom (const DrawnPoints& points);

    // The document's undo manager, or null while it performs an undo or redo.
    static juce::UndoManager* undoManagerForEdits();

    // Whether the gesture plays an analysed sound, looked up on loading.
    bool looksUpAnalysedSound() const;
    // Whether the gesture plays an oscillator, which keeps its file.
    bool usesOscillator() const { return synthMethod == oscillatorMethod; }

    // The sound's location from a placeholder path.
    void setSoundFromPath (const juce::String& placeholderPath);
    // For a new tree: "UUID" (without undo), "OriginalFile" and "OriginalLocation".
    void writeIdentityAndSound();
    // Without a name, the sound's base name made unique in the document.
    void nameAfterSoundUnlessNamed();
    // An empty amplitude curve becomes full amplitude (not written to the tree).
    void fillEmptyAmplitude();

    // Pitch curve, pitch box (where still 0) and length from an analysed sound;
    // false, changing nothing, when the sound has too few voiced frames.
    bool takePitchFromSound (AudioMosaic& sound);
    // Writes "CueLength", "MinMidics", "MaxMidics" and the pitch curve.
    void writeLengthBoxAndPitch();
    // Writes a curve into its child of the tree ("Pitch" or "Amplitude"),
    // creating the child when missing, without reading it back meanwhile.
    void writeCurveToChild (Curve& curve, const juce::Identifier& childType);

    void moveBy (double seconds, double semitones);
    void setLength (double seconds);
    void setGroup (int group);
    int getGroup() const;
    void setDisplayName (const juce::String& name);
    juce::String getDisplayName() const;
    juce::String getOriginalFile() const;
    void writeAssignedTrack (int track, juce::UndoManager* undo);
    // A sound file of a library: "OriginalLocation", then "OriginalFile".
    void setSoundFile (const SoundLocation& location);

    // A detached copy of an entry with a new "UUID" and a unique name; a
    // non-negative newTime / newPitch moves the copy's start / pitch box middle.
    static juce::ValueTree copyEntry (const juce::ValueTree& entry, double newTime, double newPitch);

    // What a change of the tree's own properties touched.
    enum class Change { none, name, placement, track, soundFile };
    // Brings the mirror in step with a property change of the tree itself.
    Change takeChange (const juce::Identifier& property);
    // Re-reads the curve whose child holds the changed tree, unless that curve
    // is being written; returns whether one was re-read.
    bool rereadCurveBelow (const juce::ValueTree& changed);

    const juce::ValueTree& getState() const { return state; }
    juce::ValueTree& getState() { return state; }
    const juce::Uuid& getUuid() const { return uuid; }
    const GestureTiming::Ptr& getTiming() const { return timing; }
    double getTimeStretch() const { return timeStretch; }
    const juce::String& getSynthMethod() const { return synthMethod; }
    // The mirror of "DisplayName": empty until named.
    const juce::String& getMirroredName() const { return displayName; }
    const SoundLocation& getSoundLocation() const { return sound; }

private:
    juce::ValueTree state;
    juce::Uuid uuid;
    const GestureTiming::Ptr timing { new GestureTiming() };
    double timeStretch = 1.0;
    juce::String synthMethod;
    juce::String displayName;
    SoundLocation sound;

    JUCE_DECLARE_NON_COPYABLE (GestureEntry)
};
