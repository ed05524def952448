/*
 * Keeps a gesture's ValueTree and its in-memory mirror in step. The constructors fill the mirror
 * from a loaded tree, mending non-finite numbers, or build a new tree from drawn points. The
 * setters write only the tree, and takeChange and rereadCurveBelow carry each change back into the
 * mirror and the GestureTiming record. Every write takes its undo manager from
 * undoManagerForEdits, so writes made while an undo or redo runs leave no new history. Curves are
 * written with their isWritingToTree flag raised, and rereadCurveBelow skips a curve while that
 * flag is up. takePitchFromSound brings analysed pitch into the gesture's box.
 */
#include "model/GestureEntry.h"

#include "model/DocumentContext.h"
#include "base/Keys.h"
#include "model/AudioMediator.h"
#include "model/DrawnBox.h"
#include "model/project/LegacyProjectConversion.h"

#include <cmath>
#include <vector>

namespace
{
// A number property; the fallback when it is absent or not finite.
double readNumber (const juce::ValueTree& tree, const juce::Identifier& key, double fallback)
{
    if (! tree.hasProperty (key))
        return fallback;

    // Leaves the tree untouched, so a non-finite stored value stays there and only the returned
    // number falls back.
    const auto value = (double) tree[key];
    return std::isfinite (value) ? value : fallback;
}

// A number property of an entry read from a file; the fallback when it is
// absent or not finite, and then also written in place of a non-finite one, so
// that the tree holds what is used and a save never writes "nan" or "inf".
double takeNumber (juce::ValueTree& tree, const juce::Identifier& key, double fallback, juce::UndoManager* undo)
{
    // getPropertyPointer tells an absent property (null) apart from a present one, so only a
    // present, non-finite value is overwritten.
    const auto* stored = tree.getPropertyPointer (key);
    if (stored == nullptr)
        return fallback;

    const auto value = (double) *stored;
    if (std::isfinite (value))
        return value;
    // The repair goes through the given undo manager, which is null while an undo or redo runs.
    tree.setProperty (key, fallback, undo);
    return fallback;
}

double hertzToMidics (double hertz)
{
    // Standard MIDI mapping with A4 at note 69. 440 Hz gives 69, 880 Hz gives 81 and 220 Hz gives
    // 57, and fractional results are kept.
    return 69.0 + 12.0 * std::log2 (hertz / 440.0);
}

int kindFromLocationText (const juce::String& text)
{
    // Unknown or empty text falls back to SoundLocation::any.
    if (text == Keys::Factory.toString())
        return SoundLocation::factorySounds;
    if (text == Keys::Recorded.toString())
        return SoundLocation::recordedSounds;
    if (text == Keys::User.toString())
        return SoundLocation::userSounds;
    return SoundLocation::any;
}

juce::String locationTextForKind (int kind)
{
    // SoundLocation::any and every other unlisted kind give an empty string, and
    // writeIdentityAndSound then leaves "OriginalLocation" unwritten.
    switch (kind)
    {
        case SoundLocation::factorySounds:    return Keys::Factory.toString();
        case SoundLocation::userSounds:       return Keys::User.toString();
        case SoundLocation::recordedSounds:   return Keys::Recorded.toString();
        case SoundLocation::synthesisLibrary: return Keys::Synth.toString();
        default:                              return {};
    }
}

// The file name without folders and extension, either separator counting.
juce::String baseNameOf (const juce::String& path)
{
    // Example: "sounds/voices\take.1.wav" gives "take.1". The later separator of either kind wins
    // and only the last extension is dropped; a name without a dot is kept whole.
    const auto lastSeparator = juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
    return path.substring (lastSeparator + 1).upToLastOccurrenceOf (".", false, false);
}

bool allFinite (const GestureEntry::DrawnPoints& points)
{
    for (const auto& p : points)
        if (! std::isfinite (p.x) || ! std::isfinite (p.y))
            return false;
    return true;
}
} // namespace

//==============================================================================
GestureEntry::GestureEntry (const juce::ValueTree& tree)
    : state (tree)
{
    // Taken once so every repair below uses the same manager. The legacy conversion runs before
    // any read, so the reads see the converted tree.
    auto* undo = undoManagerForEdits();
    LegacyProjectConversion::convertGestureEntry (state, undo);

    // Without a "UUID" property the member keeps the value its default constructor generated.
    if (state.hasProperty (Keys::UUID))
        uuid = juce::Uuid (state[Keys::UUID].toString());

    sound = SoundLocation (state[Keys::OriginalFile].toString(),
                           kindFromLocationText (state[Keys::OriginalLocation].toString()));

    if (state.hasProperty (Keys::AssignedTrack))
        timing->assignedTrack = (int) state[Keys::AssignedTrack];

    // A present but empty method leaves synthMethod empty, which looksUpAnalysedSound still treats
    // as a sound file. An absent method is written into the tree as the sound-file method.
    if (state.hasProperty (Keys::GestureSynthMethod))
    {
        const auto method = state[Keys::GestureSynthMethod].toString();
        if (method.isNotEmpty())
            synthMethod = method;
    }
    else
    {
        synthMethod = soundFileMethod;
        state.setProperty (Keys::GestureSynthMethod, synthMethod, undo);
    }

    const auto amplitudeChild = state.getChildWithName (Keys::Amplitude);
    // Skipped while that curve is being written to the tree, so this read never competes with a
    // write in progress.
    if (amplitudeChild.isValid() && ! timing->amplitude.isWritingToTree)
        timing->amplitude.readFromTreeMendingNumbers (amplitudeChild, undo);

    const auto pitchChild = state.getChildWithName (Keys::Pitch);
    if (pitchChild.isValid() && ! timing->pitch.isWritingToTree)
        timing->pitch.readFromTreeMendingNumbers (pitchChild, undo);

    displayName = state[Keys::DisplayName].toString();
    timing->cueTime = takeNumber (state, Keys::CueTime, 0.0, undo);
    timing->cueLength = takeNumber (state, Keys::CueLength, 0.0, undo);

    auto displayed = state.getChildWithName (Keys::DisplayedMidics);
    // The pitch box falls back first to the "DisplayedMidics" child's "Start" and "End", then to
    // 0. A 0 left here lets takePitchFromSound fill that edge later.
    timing->minMidics = takeNumber (state, Keys::MinMidics, takeNumber (displayed, Keys::Start, 0.0, undo), undo);
    timing->maxMidics = takeNumber (state, Keys::MaxMidics, takeNumber (displayed, Keys::End, 0.0, undo), undo);

    // The stored stretch moves out of the tree into the member. takePitchFromSound applies it once
    // to the length and then resets it to 1.
    if (state.hasProperty (Keys::TimeStretch))
    {
        timeStretch = readNumber (state, Keys::TimeStretch, 1.0);
        state.removeProperty (Keys::TimeStretch, undo);
    }
}

GestureEntry::GestureEntry (const juce::String& synthMethodToUse, const DrawnPoints& points)
    : state (Keys::Gesture), synthMethod (synthMethodToUse)
{
    auto* undo = undoManagerForEdits();

    // Every point is divided by span and by hi - lo, so the box needs width and height. Example:
    // with x0 1, span 2, lo 60 and hi 64, a point (2, 62) is stored in the pitch curve as (0.5,
    // 0.5).
    const DrawnBox box (points);
    const auto x0 = box.x0, span = box.span, lo = box.lo, hi = box.hi;

    timing->cueTime = x0;
    timing->cueLength = span;

    for (const auto& p : points)
        timing->pitch.addPoint (((double) p.x - x0) / span, ((double) p.y - lo) / (hi - lo));

    timing->minMidics = lo;
    timing->maxMidics = hi;

    state.setProperty (Keys::CueTime, x0, undo);
    state.setProperty (Keys::CueLength, span, undo);
    state.setProperty (Keys::MinMidics, lo, undo);
    state.setProperty (Keys::MaxMidics, hi, undo);
    state.setProperty (Keys::GestureSynthMethod, synthMethod, undo);
    writeCurveToChild (timing->pitch, Keys::Pitch);
}

bool GestureEntry::canBuildFrom (const DrawnPoints& points)
{
    // The time check compares only the first and last points, so the points are taken to be in
    // time order.
    return points.size() >= 2 && allFinite (points) && points.getLast().x - points.getFirst().x > 0.0f;
}

juce::UndoManager* GestureEntry::undoManagerForEdits()
{
    auto* document = DocumentContext::getAudioMediator();
    if (document == nullptr)
        return nullptr;

    auto& undoManager = document->getUndoManager();
    // Null while the manager undoes or redoes, so writes made in response, such as those of an
    // entry re-created by a redo, are not recorded as new actions.
    return undoManager.isPerformingUndoRedo() ? nullptr : &undoManager;
}

bool GestureEntry::looksUpAnalysedSound() const
{
    // An entry that names no method is taken for a sound file.
    return synthMethod.isEmpty() || synthMethod == soundFileMethod;
}

//==============================================================================
void GestureEntry::setSoundFromPath (const juce::String& placeholderPath)
{
    sound = SoundLocation::fromPlaceholderPath (placeholderPath);
}

void GestureEntry::writeIdentityAndSound()
{
    auto* undo = undoManagerForEdits();
    state.setProperty (Keys::UUID, uuid.toString(), nullptr);
    state.setProperty (Keys::OriginalFile, sound.path, undo);

    const auto locationText = locationTextForKind (sound.kind);
    if (locationText.isNotEmpty())
        state.setProperty (Keys::OriginalLocation, locationText, undo);
}

void GestureEntry::nameAfterSoundUnlessNamed()
{
    // A name that is already present, whether loaded or set earlier, is kept.
    if (displayName.isNotEmpty())
        return;

    auto* document = DocumentContext::getAudioMediator();
    const auto base = baseNameOf (sound.path);
    // Without a document, the bare base name is used and is not checked against other names.
    displayName = document != nullptr ? document->makeUniqueGestureName (base) : base;
    state.setProperty (Keys::DisplayName, displayName, undoManagerForEdits());
}

void GestureEntry::fillEmptyAmplitude()
{
    // Two points give a flat curve at 1 over the whole normalised time. Nothing is written to the
    // tree.
    if (timing->amplitude.getNumPoints() == 0)
    {
        timing->amplitude.addPoint (0.0, 1.0);
        timing->amplitude.addPoint (1.0, 1.0);
    }
}

//==============================================================================
bool GestureEntry::takePitchFromSound (AudioMosaic& soundToUse)
{
    // Frequencies outside the audible range (unvoiced frames, analysis noise)
    // are left out.
    std::vector<std::pair<int, double>> voiced;
    // Voiced frames are copied under the envelope's lock, so the lock is held only for the copy.
    // Each point pairs a sample position with a frequency in Hz.
    int lastSample = 0;
    {
        auto& soundPitch = soundToUse.getPitchEnvelope();
        const juce::ScopedLock sl (soundPitch.lock);
        voiced.reserve (soundPitch.points.size());
        for (const auto& p : soundPitch.points)
            if (p.second >= 20.0 && p.second <= 20000.0)
                voiced.push_back (p);
        // lastSample comes from the last point of all, voiced or not, so the normalised x
        // positions stay between 0 and 1 across the whole sound.
        if (! soundPitch.points.empty())
            lastSample = soundPitch.points.back().first;
    }

    // Returns before any member changes, so a sound without enough pitch leaves the gesture as it
    // was.
    if (voiced.size() < 2 || lastSample <= 0)
        return false;

    auto lowest = voiced.front().second, highest = lowest;
    for (const auto& p : voiced)
    {
        lowest = juce::jmin (lowest, p.second);
        highest = juce::jmax (highest, p.second);
    }

    // Example: voiced frames from 220 to 440 Hz give lo 57 and hi 69. A frame at 330 Hz, about
    // 64.02, lands at a y of about 0.585.
    auto lo = hertzToMidics (lowest);
    auto hi = hertzToMidics (highest);

    // A sound of one pitch sits in the middle of a 3-semitone box.
    if (! (hi > lo))
    {
        // Example: a steady 440 Hz gives lo = hi = 69, widened to 67.5 to 70.5, so the division
        // below has a non-zero height.
        lo -= 1.5;
        hi = lo + 3.0;
    }

    // Built with the pitch curve's interpolation. The result is simplified with a tolerance of 0.1
    // and then replaces every existing point.
    Curve normalised (timing->pitch.getInterpolation());
    for (const auto& p : voiced)
        normalised.addPoint ((double) p.first / lastSample, (hertzToMidics (p.second) - lo) / (hi - lo));

    timing->pitch.replacePointsWith (*normalised.createSimplifiedCopy (0.1));

    // Each edge is checked on its own. An edge already set from a file or a drawing keeps its
    // value; only an edge still at 0 takes the analysed one.
    if (timing->minMidics.load() == 0.0)
        timing->minMidics = lo;
    if (timing->maxMidics.load() == 0.0)
        timing->maxMidics = hi;

    // Example: 88200 samples at 44100 Hz with a stored stretch of 1.5 give 3 seconds. The stretch
    // is then reset, so it is never applied twice. Without a sample rate the length stays as it
    // was.
    if (soundToUse.getSampleRate() > 0.0)
        timing->cueLength = (double) soundToUse.getLengthInSamples() * timeStretch / soundToUse.getSampleRate();
    timeStretch = 1.0;
    return true;
}

void GestureEntry::writeLengthBoxAndPitch()
{
    auto* undo = undoManagerForEdits();
    // Writes the mirror's values, so calling this after takePitchFromSound stores what the
    // analysis found.
    state.setProperty (Keys::CueLength, timing->cueLength.load(), undo);
    state.setProperty (Keys::MinMidics, timing->minMidics.load(), undo);
    state.setProperty (Keys::MaxMidics, timing->maxMidics.load(), undo);
    writeCurveToChild (timing->pitch, Keys::Pitch);
}

void GestureEntry::writeCurveToChild (Curve& curve, const juce::Identifier& childType)
{
    auto* undo = undoManagerForEdits();
    // The flag stays raised for the whole write and is restored on every exit, so rereadCurveBelow
    // does not read back a half-written curve.
    const juce::ScopedValueSetter<bool> writing (curve.isWritingToTree, true);

    auto child = state.getChildWithName (childType);
    // Only the first child of that type is used, the same one rereadCurveBelow checks.
    if (! child.isValid())
    {
        child = juce::ValueTree (childType);
        state.appendChild (child, undo);
    }

    curve.writeToTree (child, undo);
}

//==============================================================================
void GestureEntry::moveBy (double seconds, double semitones)
{
    // A non-finite offset drops the whole move, so NaN or infinity never reaches the tree.
    if (! std::isfinite (seconds) || ! std::isfinite (semitones))
        return;

    auto* undo = undoManagerForEdits();
    // Only the tree changes here; the mirror catches up when the owner passes the change to
    // takeChange. Example: a cue at 2 s with box 60 to 64, moved by 0.5 s and 2 semitones, becomes
    // 2.5 s with box 62 to 66.
    state.setProperty (Keys::CueTime, timing->cueTime.load() + seconds, undo);
    state.setProperty (Keys::MinMidics, timing->minMidics.load() + semitones, undo);
    state.setProperty (Keys::MaxMidics, timing->maxMidics.load() + semitones, undo);
}

void GestureEntry::setLength (double seconds)
{
    state.setProperty (Keys::CueLength, seconds, undoManagerForEdits());
}

void GestureEntry::setGroup (int group)
{
    state.setProperty (Keys::Group, group, undoManagerForEdits());
}

int GestureEntry::getGroup() const
{
    // An entry without a "Group" property reads as group 0.
    return (int) state.getProperty (Keys::Group, 0);
}

void GestureEntry::setDisplayName (const juce::String& name)
{
    state.setProperty (Keys::DisplayName, name, undoManagerForEdits());
}

juce::String GestureEntry::getDisplayName() const
{
    // Falls back to "unnamed" when the property is absent, whereas getMirroredName stays empty.
    return state.getProperty (Keys::DisplayName, "unnamed").toString();
}

juce::String GestureEntry::getOriginalFile() const
{
    return state[Keys::OriginalFile].toString();
}

void GestureEntry::writeAssignedTrack (int track, juce::UndoManager* undo)
{
    // Uses the undo manager the caller passes instead of undoManagerForEdits.
    state.setProperty (Keys::AssignedTrack, track, undo);
}

void GestureEntry::setSoundFile (const SoundLocation& location)
{
    auto* undo = undoManagerForEdits();
    // The location is written before the file, so when the file change reaches takeChange,
    // "OriginalLocation" already holds the new library.
    state.setProperty (Keys::OriginalLocation, locationTextForKind (location.kind), undo);
    // The tree listener takes the new sound from here.
    state.setProperty (Keys::OriginalFile, location.path, undo);
}

juce::ValueTree GestureEntry::copyEntry (const juce::ValueTree& entry, double newTime, double newPitch)
{
    auto copy = entry.createCopy();
    // The copy is detached from any document tree, so its writes go in without undo. The new UUID
    // keeps it distinct from its source.
    copy.setProperty (Keys::UUID, juce::Uuid().toString(), nullptr);

    const auto name = entry.getProperty (Keys::DisplayName, "unnamed").toString();
    auto* document = DocumentContext::getAudioMediator();
    // Without a document, the source's name is copied unchanged.
    copy.setProperty (Keys::DisplayName, document != nullptr ? document->makeUniqueGestureName (name) : name, nullptr);

    // A negative argument keeps the source's value.
    if (newTime >= 0.0)
        copy.setProperty (Keys::CueTime, newTime, nullptr);

    if (newPitch >= 0.0)
    {
        // Example: a box of 60 to 64 recentred on 70 becomes 68 to 72. A missing "MinMidics" reads
        // as 50 and a missing "MaxMidics" as lo + 3.
        const auto lo = readNumber (copy, Keys::MinMidics, 50.0);
        const auto hi = readNumber (copy, Keys::MaxMidics, lo + 3.0);
        const auto half = (hi - lo) / 2.0;
        copy.setProperty (Keys::MinMidics, newPitch - half, nullptr);
        copy.setProperty (Keys::MaxMidics, newPitch + half, nullptr);
    }

    return copy;
}

//==============================================================================
GestureEntry::Change GestureEntry::takeChange (const juce::Identifier& property)
{
    if (property == Keys::DisplayName)
    {
        displayName = state[Keys::DisplayName].toString();
        return Change::name;
    }

    // A change to any one of the four placement properties re-reads all four. Each keeps the
    // mirror's value when absent or not finite, so one notification brings the whole placement in
    // step.
    if (property == Keys::CueTime || property == Keys::CueLength
        || property == Keys::MinMidics || property == Keys::MaxMidics)
    {
        timing->cueTime = readNumber (state, Keys::CueTime, timing->cueTime.load());
        timing->cueLength = readNumber (state, Keys::CueLength, timing->cueLength.load());
        timing->minMidics = readNumber (state, Keys::MinMidics, timing->minMidics.load());
        timing->maxMidics = readNumber (state, Keys::MaxMidics, timing->maxMidics.load());
        return Change::placement;
    }

    if (property == Keys::AssignedTrack)
    {
        timing->assignedTrack = (int) state[Keys::AssignedTrack];
        return Change::track;
    }

    if ((property == Keys::OriginalFile || property == Keys::OriginalLocation) && ! usesOscillator())
    {
        // An oscillator's file is not an analysed sound; only sound-file
        // gestures follow a new file. A path without a prefix lies in the
        // library the entry names, as when the entry is loaded.
        const auto file = state[Keys::OriginalFile].toString();
        auto location = SoundLocation::fromPlaceholderPath (file);
        if (location.path == file)
            location.kind = kindFromLocationText (state[Keys::OriginalLocation].toString());
        sound = location;
        return Change::soundFile;
    }

    // Other properties, and file changes of an oscillator gesture, report none.
    return Change::none;
}

bool GestureEntry::rereadCurveBelow (const juce::ValueTree& changed)
{
    // The child of the state that holds the change.
    auto holder = changed;
    // Climbs to the direct child of state. A change outside the state, or to the state itself,
    // climbs out to an invalid tree and returns false.
    while (holder.isValid() && holder.getParent() != state)
        holder = holder.getParent();

    if (! holder.isValid())
        return false;

    for (auto* curve : { &timing->pitch, &timing->amplitude })
    {
        const auto& type = curve == &timing->pitch ? Keys::Pitch : Keys::Amplitude;
        // Only the first child of each type counts, the one that writeCurveToChild writes.
        if (holder.hasType (type) && holder == state.getChildWithName (type))
        {
            // A change caused by writeCurveToChild itself is not read back.
            if (curve->isWritingToTree)
                return false;

            curve->readFromTree (holder);
            return true;
        }
    }

    return false;
}
