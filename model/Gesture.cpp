#include "model/Gesture.h"

#include "app/DisplaySettings.h"
#include "app/SondrelApp.h"
#include "audio/GestureAudioSource.h"
#include "audio/SoundsPlayer.h"
#include "model/AudioMediator.h"

#include <cmath>
#include <vector>

namespace
{
const juce::String basicOscillator { "BasicOscillator" };
const juce::String resynthFromSample { "ResynthFromSampleV2" };

constexpr int pitchPointColour = (int) 0xffdb7093;
constexpr int amplitudePointColour = (int) 0xffadd8e6;

// A number property; the fallback when it is absent or not finite.
double readNumber (const juce::ValueTree& tree, const juce::Identifier& key, double fallback)
{
    if (! tree.hasProperty (key))
        return fallback;

    const auto value = (double) tree[key];
    return std::isfinite (value) ? value : fallback;
}

double hertzToMidics (double hertz)
{
    return 69.0 + 12.0 * std::log2 (hertz / 440.0);
}

int kindFromLocationText (const juce::String& text)
{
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
    const auto lastSeparator = juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
    return path.substring (lastSeparator + 1).upToLastOccurrenceOf (".", false, false);
}

// A pitch box of at least 3 semitones around the middle of lo..hi.
void widenToThreeSemitones (double& lo, double& hi)
{
    if (std::abs (hi - lo) < 3.0)
    {
        const auto middle = (lo + hi) / 2.0;
        lo = middle - 1.5;
        hi = middle + 1.5;
    }
}

bool allFinite (const Gesture::DrawnPoints& points)
{
    for (const auto& p : points)
        if (! std::isfinite (p.x) || ! std::isfinite (p.y))
            return false;
    return true;
}

bool canBuildFrom (const Gesture::DrawnPoints& points)
{
    return points.size() >= 2 && allFinite (points) && points.getLast().x - points.getFirst().x > 0.0f;
}
} // namespace

//==============================================================================
Gesture::Gesture (const juce::ValueTree& tree)
    : state (tree)
{
    auto* undo = undoManagerForEdits();

    if (state.hasProperty (Keys::UUID))
        uuid = juce::Uuid (state[Keys::UUID].toString());

    sound = SoundLocation (state[Keys::OriginalFile].toString(),
                           kindFromLocationText (state[Keys::OriginalLocation].toString()));

    if (state.hasProperty (Keys::AssignedTrack))
        assignedTrack = (int) state[Keys::AssignedTrack];

    bool looksUpSound = true;
    if (state.hasProperty (Keys::GestureSynthMethod))
    {
        const auto method = state[Keys::GestureSynthMethod].toString();
        if (method.isNotEmpty())
        {
            synthMethod = method;
            looksUpSound = method == resynthFromSample;
        }
    }
    else
    {
        synthMethod = resynthFromSample;
        state.setProperty (Keys::GestureSynthMethod, synthMethod, undo);
    }

    if (looksUpSound)
        if (auto* document = SondrelApp::getAudioMediator())
            mosaic = document->getOrCreateMosaic (sound.toPlaceholderPath());

    const auto amplitudeChild = state.getChildWithName (Keys::Amplitude);
    if (amplitudeChild.isValid() && ! amplitudeEnvelope.isWritingToTree)
        amplitudeEnvelope.readFromTree (amplitudeChild);

    const auto pitchChild = state.getChildWithName (Keys::Pitch);
    if (pitchChild.isValid() && ! pitchEnvelope.isWritingToTree)
        pitchEnvelope.readFromTree (pitchChild);

    displayName = state[Keys::DisplayName].toString();
    cueTime = readNumber (state, Keys::CueTime, 0.0);
    cueLength = readNumber (state, Keys::CueLength, 0.0);

    const auto displayed = state.getChildWithName (Keys::DisplayedMidics);
    minMidics = readNumber (state, Keys::MinMidics, readNumber (displayed, Keys::Start, 0.0));
    maxMidics = readNumber (state, Keys::MaxMidics, readNumber (displayed, Keys::End, 0.0));

    if (state.hasProperty (Keys::TimeStretch))
    {
        timeStretch = readNumber (state, Keys::TimeStretch, 1.0);
        state.removeProperty (Keys::TimeStretch, undo);
    }

    convertLegacyDrawnPoints();

    initialise (true, sound.toPlaceholderPath());
}

Gesture::Gesture (const juce::String& synthMethodToUse, AudioMosaic::Ptr soundToUse, const DrawnPoints& points)
    : state (Keys::Gesture), mosaic (std::move (soundToUse)), synthMethod (synthMethodToUse)
{
    auto* undo = undoManagerForEdits();

    const auto x0 = (double) points.getFirst().x;
    const auto span = (double) points.getLast().x - x0;
    auto lo = (double) points.getFirst().y, hi = lo;
    for (const auto& p : points)
    {
        lo = juce::jmin (lo, (double) p.y);
        hi = juce::jmax (hi, (double) p.y);
    }

    cueTime = x0;
    cueLength = span;
    widenToThreeSemitones (lo, hi);

    for (const auto& p : points)
        pitchEnvelope.addPoint (((double) p.x - x0) / span, ((double) p.y - lo) / (hi - lo));

    minMidics = lo;
    maxMidics = hi;

    state.setProperty (Keys::CueTime, x0, undo);
    state.setProperty (Keys::CueLength, span, undo);
    state.setProperty (Keys::MinMidics, lo, undo);
    state.setProperty (Keys::MaxMidics, hi, undo);
    state.setProperty (Keys::GestureSynthMethod, synthMethod, undo);
    writeCurveToChild (pitchEnvelope, Keys::Pitch);
}

std::unique_ptr<Gesture> Gesture::createFromDrawing (const juce::String& soundPath, const DrawnPoints& points)
{
    if (! canBuildFrom (points))
        return {};

    std::unique_ptr<Gesture> gesture (new Gesture (basicOscillator, nullptr, points));
    gesture->initialise (false, soundPath);
    return gesture;
}

std::unique_ptr<Gesture> Gesture::createFromDrawing (AudioMosaic::Ptr soundToUse, const DrawnPoints& points)
{
    if (soundToUse == nullptr || ! canBuildFrom (points))
        return {};

    const auto soundPath = soundToUse->getPlaceholderPath();
    std::unique_ptr<Gesture> gesture (new Gesture (resynthFromSample, std::move (soundToUse), points));
    gesture->initialise (false, soundPath);
    return gesture;
}

Gesture::~Gesture()
{
    if (auto* source = audioSource.get())
        if (auto* player = SondrelApp::getSoundsPlayer())
            player->removeGestureSource (source);

    stopListeningToSound();

    if (pitchEditor != nullptr)
        pitchEditor->removeChangeListener (this);
    if (amplitudeEditor != nullptr)
        amplitudeEditor->removeChangeListener (this);

    state.removeListener (this);
    masterReference.clear();
}

//==============================================================================
void Gesture::initialise (bool fromTree, const juce::String& soundPath)
{
    auto* undo = undoManagerForEdits();
    auto* document = SondrelApp::getAudioMediator();

    sound = SoundLocation::fromPlaceholderPath (mosaic != nullptr ? mosaic->getPlaceholderPath() : soundPath);

    const DisplaySettings defaultSettings;
    pitchEditor = std::make_unique<EnvelopeEditor> (pitchPointColour);
    pitchEditor->setCurveColour ((int) defaultSettings.colour (5).getARGB());
    addAndMakeVisible (*pitchEditor);
    pitchEditor->setEnvelope (&pitchEnvelope);

    amplitudeEditor = std::make_unique<EnvelopeEditor> (amplitudePointColour);
    amplitudeEditor->setCurveColour ((int) defaultSettings.colour (6).getARGB());
    addAndMakeVisible (*amplitudeEditor);
    amplitudeEditor->setEnvelope (&amplitudeEnvelope);

    pitchEditor->addChangeListener (this);
    amplitudeEditor->addChangeListener (this);

    if (! fromTree)
    {
        state.setProperty (Keys::UUID, uuid.toString(), nullptr);
        state.setProperty (Keys::OriginalFile, sound.path, undo);

        const auto locationText = locationTextForKind (sound.kind);
        if (locationText.isNotEmpty())
            state.setProperty (Keys::OriginalLocation, locationText, undo);
    }

    setComponentID (uuid.toString());

    if (displayName.isEmpty())
    {
        const auto base = baseNameOf (sound.path);
        displayName = document != nullptr ? document->makeUniqueGestureName (base) : base;
        state.setProperty (Keys::DisplayName, displayName, undo);
    }

    // Until its sound is analysed a gesture plays at full amplitude rather than
    // at the value of an empty curve.
    if (amplitudeEnvelope.getNumPoints() == 0)
    {
        amplitudeEnvelope.addPoint (0.0, 1.0);
        amplitudeEnvelope.addPoint (1.0, 1.0);
    }

    state.addListener (this);

    if (mosaic != nullptr && ! mosaic->isAnalysed())
    {
        mosaic->addChangeListener (this);
        listeningToMosaic = true;

        // An analysis that ended before we listened sent its message to no one.
        if (mosaic->isAnalysed())
            refresh();
    }
    else
    {
        refresh();
    }

    if (auto* player = SondrelApp::getSoundsPlayer())
    {
        auto* source = new GestureAudioSource (*this);
        audioSource = source;
        source->setMosaic (mosaic);
        player->addGestureSource (source);
    }

    routeOwnSourceToTrack();
}

void Gesture::convertLegacyDrawnPoints()
{
    auto legacy = state.getChildWithName (Keys::DrawnPitchValues);
    if (! legacy.isValid())
        return;

    auto* undo = undoManagerForEdits();

    auto pitchChild = state.getChildWithName (Keys::Pitch);
    if (! pitchChild.isValid())
    {
        pitchChild = juce::ValueTree (Keys::Pitch);
        state.appendChild (pitchChild, nullptr);
    }

    DrawnPoints points;
    for (const auto& p : readLegacyDrawnPoints (legacy))
        if (std::isfinite (p.x) && std::isfinite (p.y))
            points.add (p);

    if (! points.isEmpty())
    {
        const auto x0 = (double) points.getFirst().x;
        const auto span = (double) points.getLast().x - x0;
        auto lo = (double) points.getFirst().y, hi = lo;
        for (const auto& p : points)
        {
            lo = juce::jmin (lo, (double) p.y);
            hi = juce::jmax (hi, (double) p.y);
        }
        widenToThreeSemitones (lo, hi);

        const auto transposition = readNumber (state, Keys::Transposition, 0.0);

        // A span of no time puts every point at the start.
        pitchEnvelope.clear();
        for (const auto& p : points)
            pitchEnvelope.addPoint (span > 0.0 ? ((double) p.x - x0) / span : 0.0, ((double) p.y - lo) / (hi - lo));
        pitchEnvelope.writeToTree (pitchChild, nullptr);

        minMidics = lo + transposition;
        maxMidics = hi + transposition;
        cueLength = juce::jmax (0.0, span);
        state.setProperty (Keys::MinMidics, minMidics.load(), undo);
        state.setProperty (Keys::MaxMidics, maxMidics.load(), undo);
        state.setProperty (Keys::CueLength, cueLength.load(), undo);
        timeStretch = 1.0;
    }

    state.removeChild (legacy, undo);
    state.removeProperty (Keys::Transposition, undo);
}

void Gesture::routeOwnSourceToTrack()
{
    auto* player = SondrelApp::getSoundsPlayer();
    auto* source = audioSource.get();

    if (player != nullptr && source != nullptr)
        if (auto* graph = player->getTrackGraphs()[assignedTrack])
            player->moveSourceToTrack (source, graph);

    state.setProperty (Keys::AssignedTrack, assignedTrack, undoManagerForEdits());
}

juce::UndoManager* Gesture::undoManagerForEdits()
{
    auto* document = SondrelApp::getAudioMediator();
    if (document == nullptr)
        return nullptr;

    auto& undoManager = document->getUndoManager();
    return undoManager.isPerformingUndoRedo() ? nullptr : &undoManager;
}

//==============================================================================
void Gesture::refresh()
{
    if (pitchEnvelope.getNumPoints() == 0 && mosaic != nullptr && mosaic->isAnalysed() && ! isRebuildingPitch)
        rebuildPitchFromSound();

    if (amplitudeEnvelope.getNumPoints() == 0)
    {
        amplitudeEnvelope.addPoint (0.0, 1.0);
        amplitudeEnvelope.addPoint (1.0, 1.0);
    }

    updateBounds();
}

void Gesture::rebuildPitchFromSound()
{
    if (mosaic == nullptr || ! mosaic->isAnalysed())
        return;

    const juce::ScopedValueSetter<bool> rebuilding (isRebuildingPitch, true);

    // Frequencies outside the audible range (unvoiced frames, analysis noise)
    // are left out.
    std::vector<std::pair<int, double>> voiced;
    int lastSample = 0;
    {
        auto& soundPitch = mosaic->getPitchEnvelope();
        const juce::ScopedLock sl (soundPitch.lock);
        voiced.reserve (soundPitch.points.size());
        for (const auto& p : soundPitch.points)
            if (p.second >= 20.0 && p.second <= 20000.0)
                voiced.push_back (p);
        if (! soundPitch.points.empty())
            lastSample = soundPitch.points.back().first;
    }

    if (voiced.size() >= 2 && lastSample > 0)
    {
        auto lowest = voiced.front().second, highest = lowest;
        for (const auto& p : voiced)
        {
            lowest = juce::jmin (lowest, p.second);
            highest = juce::jmax (highest, p.second);
        }

        auto lo = hertzToMidics (lowest);
        auto hi = hertzToMidics (highest);

        // A sound of one pitch sits in the middle of a 3-semitone box.
        if (! (hi > lo))
        {
            lo -= 1.5;
            hi = lo + 3.0;
        }

        Curve normalised (pitchEnvelope.getInterpolation());
        for (const auto& p : voiced)
            normalised.addPoint ((double) p.first / lastSample, (hertzToMidics (p.second) - lo) / (hi - lo));

        pitchEnvelope.replacePointsWith (*normalised.createSimplifiedCopy (0.1));

        if (pitchEditor != nullptr)
            pitchEditor->setRange (0.0f, 1.0f);

        if (minMidics.load() == 0.0)
            minMidics = lo;
        if (maxMidics.load() == 0.0)
            maxMidics = hi;

        if (mosaic->getSampleRate() > 0.0)
            cueLength = (double) mosaic->getLengthInSamples() * timeStretch / mosaic->getSampleRate();
        timeStretch = 1.0;
    }

    auto* undo = undoManagerForEdits();
    state.setProperty (Keys::CueLength, cueLength.load(), undo);
    state.setProperty (Keys::MinMidics, minMidics.load(), undo);
    state.setProperty (Keys::MaxMidics, maxMidics.load(), undo);
    writeCurveToChild (pitchEnvelope, Keys::Pitch);
}

void Gesture::writeCurveToChild (Curve& curve, const juce::Identifier& childType)
{
    auto* undo = undoManagerForEdits();
    const juce::ScopedValueSetter<bool> writing (curve.isWritingToTree, true);

    auto child = state.getChildWithName (childType);
    if (! child.isValid())
    {
        child = juce::ValueTree (childType);
        state.appendChild (child, undo);
    }

    curve.writeToTree (child, undo);
}

//==============================================================================
void Gesture::moveBy (double seconds, double semitones)
{
    if (! std::isfinite (seconds) || ! std::isfinite (semitones))
        return;

    auto* undo = undoManagerForEdits();
    state.setProperty (Keys::CueTime, cueTime.load() + seconds, undo);
    state.setProperty (Keys::MinMidics, minMidics.load() + semitones, undo);
    state.setProperty (Keys::MaxMidics, maxMidics.load() + semitones, undo);
}

void Gesture::setGroup (int group)
{
    state.setProperty (Keys::Group, group, undoManagerForEdits());
}

int Gesture::getGroup() const
{
    return (int) state.getProperty (Keys::Group, 0);
}

void Gesture::setDisplayName (const juce::String& name)
{
    state.setProperty (Keys::DisplayName, name, undoManagerForEdits());
}

juce::String Gesture::getDisplayName() const
{
    return state.getProperty (Keys::DisplayName, "unnamed").toString();
}

juce::String Gesture::getOriginalFile() const
{
    return state[Keys::OriginalFile].toString();
}

void Gesture::assignToTrack (int track)
{
    auto* player = SondrelApp::getSoundsPlayer();
    auto* graph = player != nullptr ? player->getTrackGraphs()[track] : nullptr;

    juce::Array<Gesture*> targets;
    if (auto* document = SondrelApp::getAudioMediator())
        for (auto* gesture : document->getGestures())
            if (gesture->isSelected)
                targets.add (gesture);

    if (targets.isEmpty())
        targets.add (this);

    auto* undo = undoManagerForEdits();
    for (auto* gesture : targets)
    {
        if (graph != nullptr)
            if (auto* source = gesture->audioSource.get())
                player->moveSourceToTrack (source, graph);

        gesture->state.setProperty (Keys::AssignedTrack, track, undo);
    }
}

juce::ValueTree Gesture::createCopyOfState (double newTime, double newPitch) const
{
    auto copy = state.createCopy();
    copy.setProperty (Keys::UUID, juce::Uuid().toString(), nullptr);

    const auto name = getDisplayName();
    auto* document = SondrelApp::getAudioMediator();
    copy.setProperty (Keys::DisplayName, document != nullptr ? document->makeUniqueGestureName (name) : name, nullptr);

    if (newTime >= 0.0)
        copy.setProperty (Keys::CueTime, newTime, nullptr);

    if (newPitch >= 0.0)
    {
        const auto lo = readNumber (copy, Keys::MinMidics, 50.0);
        const auto hi = readNumber (copy, Keys::MaxMidics, lo + 3.0);
        const auto half = (hi - lo) / 2.0;
        copy.setProperty (Keys::MinMidics, newPitch - half, nullptr);
        copy.setProperty (Keys::MaxMidics, newPitch + half, nullptr);
    }

    return copy;
}

double Gesture::getPitchAt (double p) const
{
    const auto lo = minMidics.load();
    return lo + (maxMidics.load() - lo) * pitchEnvelope.getValueAt (p);
}

double Gesture::getAmplitudeAt (double p) const
{
    return amplitudeEnvelope.getValueAt (p);
}

juce::Rectangle<float> Gesture::getTimePitchBounds() const
{
    return { (float) getCueTime(), (float) getMinMidics(), (float) getCueLength(), (float) (getMaxMidics() - getMinMidics()) };
}

void Gesture::setMosaic (AudioMosaic::Ptr newMosaic)
{
    stopListeningToSound();
    mosaic = std::move (newMosaic);

    if (auto* source = audioSource.get())
        source->setMosaic (mosaic);
}

GestureAudioSource* Gesture::getAudioSource() const
{
    return audioSource.get();
}

void Gesture::stopListeningToSound()
{
    if (mosaic != nullptr && listeningToMosaic)
        mosaic->removeChangeListener (this);

    listeningToMosaic = false;
}

bool Gesture::usesUnfinishedSound() const
{
    return mosaic != nullptr && ! mosaic->isAnalysed();
}

void Gesture::refreshUnlessSoundIsPending()
{
    if (! usesUnfinishedSound())
        refresh();
}

//==============================================================================
void Gesture::updateBounds()
{
    // Placed on the drawing view once it exists; until then only repainted.
    repaint();
}

void Gesture::startEditing()
{
    for (auto* editor : { pitchEditor.get(), amplitudeEditor.get() })
        if (editor != nullptr)
            editor->setLocked (false);

    isEditing = true;
}

void Gesture::stopEditing()
{
    for (auto* editor : { pitchEditor.get(), amplitudeEditor.get() })
        if (editor != nullptr)
            editor->setLocked (true);

    isEditing = false;
}

void Gesture::resized()
{
    for (auto* editor : { pitchEditor.get(), amplitudeEditor.get() })
        if (editor != nullptr)
            editor->setBounds (getLocalBounds());
}

//==============================================================================
void Gesture::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (mosaic != nullptr && source == mosaic.get())
    {
        refresh();
    }
    else if (source == amplitudeEditor.get())
    {
        writeCurveToChild (amplitudeEnvelope, Keys::Amplitude);
        refresh();
    }
    else if (source == pitchEditor.get())
    {
        writeCurveToChild (pitchEnvelope, Keys::Pitch);
        refresh();
    }
}

bool Gesture::rereadCurveBelow (const juce::ValueTree& changed)
{
    // The child of the state that holds the change.
    auto holder = changed;
    while (holder.isValid() && holder.getParent() != state)
        holder = holder.getParent();

    if (! holder.isValid())
        return false;

    for (auto* curve : { &pitchEnvelope, &amplitudeEnvelope })
    {
        const auto& type = curve == &pitchEnvelope ? Keys::Pitch : Keys::Amplitude;
        if (holder.hasType (type) && holder == state.getChildWithName (type))
        {
            if (curve->isWritingToTree)
                return false;

            curve->readFromTree (holder);
            return true;
        }
    }

    return false;
}

void Gesture::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == state)
    {
        if (property == Keys::DisplayName)
        {
            displayName = state[Keys::DisplayName].toString();
        }
        else if (property == Keys::CueTime || property == Keys::CueLength
                 || property == Keys::MinMidics || property == Keys::MaxMidics)
        {
            cueTime = readNumber (state, Keys::CueTime, cueTime.load());
            cueLength = readNumber (state, Keys::CueLength, cueLength.load());
            minMidics = readNumber (state, Keys::MinMidics, minMidics.load());
            maxMidics = readNumber (state, Keys::MaxMidics, maxMidics.load());
            refreshUnlessSoundIsPending();
        }
        else if (property == Keys::OriginalFile && synthMethod != basicOscillator)
        {
            // An oscillator's file is not an analysed sound; only sound-file
            // gestures follow a new file.
            const auto key = SoundLocation::fromPlaceholderPath (state[Keys::OriginalFile].toString()).toPlaceholderPath();
            if (auto* document = SondrelApp::getAudioMediator())
                if (auto newMosaic = document->getOrCreateMosaic (key))
                    setMosaic (newMosaic);
        }
    }
    else if (rereadCurveBelow (tree))
    {
        refreshUnlessSoundIsPending();
    }

    repaint();
}

void Gesture::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (rereadCurveBelow (parent == state ? child : parent))
        refreshUnlessSoundIsPending();
}

void Gesture::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int)
{
    // A curve's own child leaving the state leaves the curve as it is.
    if (parent != state && rereadCurveBelow (parent))
        refreshUnlessSoundIsPending();
}

void Gesture::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    if (parent != state && rereadCurveBelow (parent))
        refreshUnlessSoundIsPending();
}

//==============================================================================
bool isGestureTree (const juce::ValueTree& tree)
{
    return tree.hasType (Keys::Gesture);
}

juce::String getTreeUuid (const juce::ValueTree& tree)
{
    return tree[Keys::UUID].toString();
}

juce::Array<juce::Point<float>> readLegacyDrawnPoints (const juce::ValueTree& drawnPitchValues)
{
    juce::Array<juce::Point<float>> points;
    for (const auto& child : drawnPitchValues)
        points.add ({ (float) child.getProperty (Keys::X, 0.0), (float) child.getProperty (Keys::Y, 0.0) });
    return points;
}
