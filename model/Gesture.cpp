#include "model/Gesture.h"

#include "model/DocumentContext.h"
#include "model/DisplaySettings.h"
#include "model/GestureCanvas.h"
#include "audio/GestureAudioSource.h"
#include "audio/SoundsPlayer.h"
#include "model/AudioMediator.h"
#include "model/CurveRaster.h"
#include "model/DrawnBox.h"
#include "base/Folders.h"
#include "model/project/LegacyProjectConversion.h"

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
// While the canvas draws a gesture at rest itself (see paintAtRest), the
// gesture and its children paint nothing; otherwise they paint as usual.
class Gesture::RestingPaint : public juce::CachedComponentImage
{
public:
    explicit RestingPaint (Gesture& g) : owner (g) {}

    void paint (juce::Graphics& g) override
    {
        auto* canvas = owner.getCanvas();
        if (canvas == nullptr || ! canvas->drawsGesturesAtRest() || ! owner.paintsAtRest())
            owner.paintEntireComponent (g, false);
    }

    bool invalidateAll() override { return true; }
    bool invalidate (const juce::Rectangle<int>&) override { return true; }
    void releaseResources() override {}

private:
    Gesture& owner;
};

//==============================================================================
Gesture::Gesture (const juce::ValueTree& tree)
    : state (tree)
{
    auto* undo = undoManagerForEdits();
    LegacyProjectConversion::convertGestureEntry (state, undo);

    if (state.hasProperty (Keys::UUID))
        uuid = juce::Uuid (state[Keys::UUID].toString());

    sound = SoundLocation (state[Keys::OriginalFile].toString(),
                           kindFromLocationText (state[Keys::OriginalLocation].toString()));

    if (state.hasProperty (Keys::AssignedTrack))
        timing->assignedTrack = (int) state[Keys::AssignedTrack];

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
        if (auto* document = DocumentContext::getAudioMediator())
            mosaic = document->getOrCreateMosaic (sound.toPlaceholderPath());

    const auto amplitudeChild = state.getChildWithName (Keys::Amplitude);
    if (amplitudeChild.isValid() && ! timing->amplitude.isWritingToTree)
        timing->amplitude.readFromTree (amplitudeChild);

    const auto pitchChild = state.getChildWithName (Keys::Pitch);
    if (pitchChild.isValid() && ! timing->pitch.isWritingToTree)
        timing->pitch.readFromTree (pitchChild);

    displayName = state[Keys::DisplayName].toString();
    timing->cueTime = readNumber (state, Keys::CueTime, 0.0);
    timing->cueLength = readNumber (state, Keys::CueLength, 0.0);

    const auto displayed = state.getChildWithName (Keys::DisplayedMidics);
    timing->minMidics = readNumber (state, Keys::MinMidics, readNumber (displayed, Keys::Start, 0.0));
    timing->maxMidics = readNumber (state, Keys::MaxMidics, readNumber (displayed, Keys::End, 0.0));

    if (state.hasProperty (Keys::TimeStretch))
    {
        timeStretch = readNumber (state, Keys::TimeStretch, 1.0);
        state.removeProperty (Keys::TimeStretch, undo);
    }

    initialise (true, sound.toPlaceholderPath());
}

Gesture::Gesture (const juce::String& synthMethodToUse, AudioMosaic::Ptr soundToUse, const DrawnPoints& points)
    : state (Keys::Gesture), mosaic (std::move (soundToUse)), synthMethod (synthMethodToUse)
{
    auto* undo = undoManagerForEdits();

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
        if (auto* player = DocumentContext::getSoundsPlayer())
            player->removeGestureSource (source);

    stopListeningToSound();

    border.removeChangeListener (this);
    border.removeMouseListener (&childExits);
    for (auto* editor : { pitchEditor.get(), amplitudeEditor.get() })
        if (editor != nullptr)
        {
            editor->removeChangeListener (this);
            editor->removeMouseListener (&childExits);
        }

    state.removeListener (this);
    masterReference.clear();
}

//==============================================================================
void Gesture::initialise (bool fromTree, const juce::String& soundPath)
{
    auto* undo = undoManagerForEdits();
    auto* document = DocumentContext::getAudioMediator();

    sound = SoundLocation::fromPlaceholderPath (mosaic != nullptr ? mosaic->getPlaceholderPath() : soundPath);

    const DisplaySettings defaultSettings;
    pitchEditor = std::make_unique<EnvelopeEditor> (pitchPointColour);
    pitchEditor->setCurveColour ((int) defaultSettings.colour (5).getARGB());
    addAndMakeVisible (*pitchEditor);
    pitchEditor->setEnvelope (&timing->pitch);

    amplitudeEditor = std::make_unique<EnvelopeEditor> (amplitudePointColour);
    amplitudeEditor->setCurveColour ((int) defaultSettings.colour (6).getARGB());
    addAndMakeVisible (*amplitudeEditor);
    amplitudeEditor->setEnvelope (&timing->amplitude);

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
    // It paints only inside its bounds; unclipped, painting it costs the view no
    // search of the gestures above it.
    setPaintingIsUnclipped (true);

    if (displayName.isEmpty())
    {
        const auto base = baseNameOf (sound.path);
        displayName = document != nullptr ? document->makeUniqueGestureName (base) : base;
        state.setProperty (Keys::DisplayName, displayName, undo);
    }

    // Until its sound is analysed a gesture plays at full amplitude rather than
    // at the value of an empty curve.
    if (timing->amplitude.getNumPoints() == 0)
    {
        timing->amplitude.addPoint (0.0, 1.0);
        timing->amplitude.addPoint (1.0, 1.0);
    }

    state.addListener (this);
    addChildComponent (border);
    border.addChangeListener (this);
    // The pointer may leave the gesture from one of these.
    for (juce::Component* child : { (juce::Component*) &border, (juce::Component*) pitchEditor.get(), (juce::Component*) amplitudeEditor.get() })
        child->addMouseListener (&childExits, false);
    showHoverParts();
    setCachedComponentImage (new RestingPaint (*this));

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

    if (auto* player = DocumentContext::getSoundsPlayer())
    {
        auto* source = new GestureAudioSource (timing, synthMethod, getOriginalFile());
        audioSource = source;
        source->setMosaic (mosaic);
        player->addGestureSource (source);
    }

    routeOwnSourceToTrack();
}

void Gesture::routeToTrack (int track)
{
    timing->assignedTrack = track;
    routeOwnSourceToTrack();
}

void Gesture::routeOwnSourceToTrack()
{
    auto* player = DocumentContext::getSoundsPlayer();
    auto* source = audioSource.get();

    if (player != nullptr && source != nullptr)
        if (auto* graph = player->getTrackGraphs()[timing->assignedTrack])
            player->moveSourceToTrack (source, graph);

    state.setProperty (Keys::AssignedTrack, timing->assignedTrack.load(), undoManagerForEdits());
}

juce::UndoManager* Gesture::undoManagerForEdits()
{
    auto* document = DocumentContext::getAudioMediator();
    if (document == nullptr)
        return nullptr;

    auto& undoManager = document->getUndoManager();
    return undoManager.isPerformingUndoRedo() ? nullptr : &undoManager;
}

//==============================================================================
void Gesture::refresh()
{
    // An undo that empties the pitch curve restores what was there before the
    // rebuild: rebuilding again during it would make the redo add a second curve.
    auto* document = DocumentContext::getAudioMediator();
    const bool undoing = document != nullptr && document->getUndoManager().isPerformingUndoRedo();

    if (timing->pitch.getNumPoints() == 0 && mosaic != nullptr && mosaic->isAnalysed() && ! isRebuildingPitch && ! undoing)
        rebuildPitchFromSound();

    if (timing->amplitude.getNumPoints() == 0)
    {
        timing->amplitude.addPoint (0.0, 1.0);
        timing->amplitude.addPoint (1.0, 1.0);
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

        Curve normalised (timing->pitch.getInterpolation());
        for (const auto& p : voiced)
            normalised.addPoint ((double) p.first / lastSample, (hertzToMidics (p.second) - lo) / (hi - lo));

        timing->pitch.replacePointsWith (*normalised.createSimplifiedCopy (0.1));

        if (pitchEditor != nullptr)
            pitchEditor->setRange (0.0f, 1.0f);

        if (timing->minMidics.load() == 0.0)
            timing->minMidics = lo;
        if (timing->maxMidics.load() == 0.0)
            timing->maxMidics = hi;

        if (mosaic->getSampleRate() > 0.0)
            timing->cueLength = (double) mosaic->getLengthInSamples() * timeStretch / mosaic->getSampleRate();
        timeStretch = 1.0;
    }

    auto* undo = undoManagerForEdits();
    state.setProperty (Keys::CueLength, timing->cueLength.load(), undo);
    state.setProperty (Keys::MinMidics, timing->minMidics.load(), undo);
    state.setProperty (Keys::MaxMidics, timing->maxMidics.load(), undo);
    writeCurveToChild (timing->pitch, Keys::Pitch);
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
    state.setProperty (Keys::CueTime, timing->cueTime.load() + seconds, undo);
    state.setProperty (Keys::MinMidics, timing->minMidics.load() + semitones, undo);
    state.setProperty (Keys::MaxMidics, timing->maxMidics.load() + semitones, undo);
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
    auto* player = DocumentContext::getSoundsPlayer();
    auto* graph = player != nullptr ? player->getTrackGraphs()[track] : nullptr;

    juce::Array<Gesture*> targets;
    if (auto* document = DocumentContext::getAudioMediator())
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
    return copyEntry (state, newTime, newPitch);
}

juce::ValueTree Gesture::copyEntry (const juce::ValueTree& entry, double newTime, double newPitch)
{
    auto copy = entry.createCopy();
    copy.setProperty (Keys::UUID, juce::Uuid().toString(), nullptr);

    const auto name = entry.getProperty (Keys::DisplayName, "unnamed").toString();
    auto* document = DocumentContext::getAudioMediator();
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
    const auto lo = timing->minMidics.load();
    return lo + (timing->maxMidics.load() - lo) * timing->pitch.getValueAt (p);
}

double Gesture::getAmplitudeAt (double p) const
{
    return timing->amplitude.getValueAt (p);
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

    if (mosaic != nullptr && ! mosaic->isAnalysed())
    {
        mosaic->addChangeListener (this);
        listeningToMosaic = true;

        // An analysis that ended before we listened sent its message to no one.
        if (mosaic->isAnalysed())
            changeListenerCallback (mosaic.get());
    }
}

void Gesture::takeSoundAtPlayerRate()
{
    auto* document = DocumentContext::getAudioMediator();
    if (mosaic == nullptr || document == nullptr)
        return;

    auto current = document->getOrCreateMosaic (mosaic->getPlaceholderPath());
    if (current != nullptr && current != mosaic)
        setMosaic (current);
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
Gesture::BroadcastingBorder::BroadcastingBorder (Gesture* gesture)
    : juce::ResizableBorderComponent (gesture, nullptr)
{
    setBorderThickness ({ 0, 0, 0, 10 });
}

void Gesture::BroadcastingBorder::mouseUp (const juce::MouseEvent&)
{
    sendChangeMessage();
}

GestureCanvas* Gesture::getCanvas() const
{
    return canvas;
}

void Gesture::parentHierarchyChanged()
{
    canvas = dynamic_cast<GestureCanvas*> (getParentComponent());
}

juce::Rectangle<int> Gesture::areaOn (const GestureCanvas& view) const
{
    const int x0 = view.timeToX ((float) timing->cueTime.load());
    const int x1 = view.timeToX ((float) (timing->cueTime.load() + timing->cueLength.load()));
    const int top = view.pitchToY ((float) timing->maxMidics.load());
    const int bottom = view.pitchToY ((float) timing->minMidics.load());
    return { x0 - margin, top - margin, juce::jmax (x1 - x0 + 2 * margin, 0), juce::jmax (bottom - top + 2 * margin, 0) };
}

void Gesture::placeAt (juce::Rectangle<int> bounds)
{
    // Only a gesture that lies in the view is shown and placed: the others
    // cost the view nothing when it moves or paints, and are placed when
    // they come into it.
    if (getParentComponent() == nullptr || ! getParentComponent()->getLocalBounds().intersects (bounds))
    {
        setVisible (false);
        return;
    }
    if (bounds != getBounds())
        setBounds (bounds);
    setVisible (true);
}

void Gesture::updateBounds()
{
    if (auto* view = getCanvas())
        placeAt (areaOn (*view));
}

void Gesture::startEditing()
{
    setEditing (true);
}

void Gesture::stopEditing()
{
    setEditing (false);
}

void Gesture::setEditing (bool shouldEdit)
{
    for (auto* editor : { pitchEditor.get(), amplitudeEditor.get() })
        if (editor != nullptr)
        {
            editor->setLocked (! shouldEdit);
            editor->repaint();
        }

    isEditing = shouldEdit;
}

void Gesture::setSelected (bool shouldBeSelected)
{
    if (isSelected == shouldBeSelected)
        return;
    isSelected = shouldBeSelected;
    repaint();
}

void Gesture::resized()
{
    border.setBounds (getLocalBounds());
    for (auto* editor : { pitchEditor.get(), amplitudeEditor.get() })
        if (editor != nullptr)
            editor->setBounds (getLocalBounds());
}

void Gesture::showHoverParts()
{
    if (amplitudeEditor != nullptr)
        amplitudeEditor->setVisible (isHovered);
    border.setVisible (isHovered);
}

//==============================================================================
void Gesture::breakGroup()
{
    const int group = getGroup();
    auto* document = DocumentContext::getAudioMediator();
    if (group == 0 || document == nullptr)
        return;

    for (auto* gesture : document->getGestures())
        if (gesture->getGroup() == group)
            gesture->setGroup (0);
}

void Gesture::createGroupFromSelection (GestureCanvas* view)
{
    auto* document = DocumentContext::getAudioMediator();
    if (document == nullptr)
        return;

    // The drawing view's selection when there is one; otherwise the gestures marked selected.
    juce::Array<Gesture*> selected;
    if (view != nullptr)
        selected = view->getLassoSelection().getItemArray();
    else
        for (auto* gesture : document->getGestures())
            if (gesture->isSelected)
                selected.add (gesture);

    int group = 0;
    for (auto* gesture : selected)
    {
        if (gesture->getGroup() != 0)
            continue;
        if (group == 0)
            group = document->getNextFreeGroup();
        gesture->setGroup (group);
    }
}

juce::PopupMenu Gesture::createMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (createGroupItem, TRANS ("Create Group with selected Gestures"));
    menu.addItem (breakGroupItem, TRANS ("Break selected group"));
    menu.addItem (editItem, TRANS ("Edit this gesture"));
    menu.addItem (assignToTrackItem, TRANS ("Assign to currently selected Track"));
    return menu;
}

void Gesture::performMenuItem (int item, int track)
{
    switch (item)
    {
        case createGroupItem: createGroupFromSelection (getCanvas()); break;
        case breakGroupItem: breakGroup(); break;
        case editItem: startEditing(); break;
        case assignToTrackItem: assignToTrack (track); break;
        default: break;
    }
    repaint();
}

juce::Colour Gesture::colourForGroup (int group)
{
    if (group >= 1 && group <= 16)
        return getGroupColour (group - 1);
    return juce::Colour (0xffffa500);
}

//==============================================================================
bool Gesture::hitTest (int x, int y)
{
    return AppContext::getToolMode() == GestureCanvas::selectTool && juce::Component::hitTest (x, y);
}

void Gesture::mouseEnter (const juce::MouseEvent&)
{
    if (isEditing)
        return;
    isHovered = true;
    showHoverParts();
    repaint();
}

void Gesture::mouseExit (const juce::MouseEvent&)
{
    leaveUnlessPointerIsOver();
}

void Gesture::leaveUnlessPointerIsOver()
{
    // When the pointer leaves one component for another, the other is already
    // the one under it: moving onto the border or a curve is no leaving, moving
    // onto an overlapping gesture is.
    if (isEditing || ! isHovered || isMouseOverOrDragging (true))
        return;
    isHovered = false;
    showHoverParts();
    repaint();
}

void Gesture::mouseDown (const juce::MouseEvent& e)
{
    auto* document = DocumentContext::getAudioMediator();

    if (e.mods.isPopupMenu())
    {
        int track = 0;
        if (document != nullptr)
            track = (int) document->getTracksTree()[Keys::SelectedTrack];
        juce::Component::SafePointer<Gesture> safeThis (this);
        createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                    [safeThis, track] (int item)
                                    {
                                        if (safeThis != nullptr)
                                            safeThis->performMenuItem (item, track);
                                    });
        return;
    }

    if (AppContext::getToolMode() != GestureCanvas::selectTool)
        return;

    if (! isSelected)
    {
        if (auto* view = getCanvas())
        {
            for (auto* gesture : view->getLassoSelection().getItemArray())
                gesture->setSelected (false);
            view->getLassoSelection().deselectAll();
        }
        if (document != nullptr)
            document->setEditedGesture (this);
    }

    pressPosition = e.getPosition();
    pressParentPosition = getParentComponent() != nullptr ? e.getEventRelativeTo (getParentComponent()).getPosition()
                                                          : e.getPosition() + getPosition();
    pressMinMidics = timing->minMidics.load();
    duplicateOnDrag = e.mods.isAltDown();
    dragStarted = false;
    draggedGestures.clear();
    draggedFromBounds.clear();
}

juce::Array<Gesture*> Gesture::gesturesToMove()
{
    juce::Array<Gesture*> result;
    auto* document = DocumentContext::getAudioMediator();
    const int group = getGroup();

    if (isSelected && document != nullptr)
    {
        for (auto* gesture : document->getGestures())
            if (gesture->isSelected)
                result.add (gesture);
    }
    else if (group >= 1 && document != nullptr)
    {
        result = document->getGesturesInGroup (group);
    }

    result.addIfNotAlreadyThere (this);
    return result;
}

void Gesture::mouseDrag (const juce::MouseEvent& e)
{
    if (AppContext::getToolMode() != GestureCanvas::selectTool || ! e.mouseWasDraggedSinceMouseDown() || getParentComponent() == nullptr)
        return;

    if (! dragStarted)
    {
        // The set is fixed now, before a copy exists, and the release commits exactly it.
        dragStarted = true;
        for (auto* gesture : gesturesToMove())
        {
            draggedGestures.add (gesture);
            // A selected gesture outside the view has no placed bounds.
            draggedFromBounds.add (getCanvas() != nullptr ? gesture->areaOn (*getCanvas()) : gesture->getBounds());
        }

        if (duplicateOnDrag)
        {
            duplicateOnDrag = false;
            if (auto* document = DocumentContext::getAudioMediator())
            {
                // The document makes the new copy the edited gesture; the dragged one stays it.
                const bool wasEdited = document->getEditedGesture() == this;
                document->getGesturesTree().appendChild (createCopyOfState (-1.0, -1.0), &document->getUndoManager());
                if (wasEdited)
                    document->setEditedGesture (this);
            }
        }
    }

    const auto offset = e.getEventRelativeTo (getParentComponent()).getPosition() - pressParentPosition;
    for (int i = 0; i < draggedGestures.size(); ++i)
        if (auto* gesture = draggedGestures.getReference (i).getComponent())
            gesture->placeAt (draggedFromBounds.getReference (i) + offset);
}

void Gesture::restoreDraggedBounds()
{
    for (int i = 0; i < draggedGestures.size(); ++i)
        if (auto* gesture = draggedGestures.getReference (i).getComponent())
            gesture->placeAt (draggedFromBounds.getReference (i));
}

void Gesture::mouseUp (const juce::MouseEvent& e)
{
    duplicateOnDrag = false;
    const bool wasDragged = dragStarted;
    dragStarted = false;

    auto* view = getCanvas();
    if (AppContext::getToolMode() != GestureCanvas::selectTool || view == nullptr || e.mods.isPopupMenu())
    {
        restoreDraggedBounds();
        return;
    }

    const auto offset = e.getEventRelativeTo (getParentComponent()).getPosition() - pressParentPosition;
    if (! wasDragged || (int) offset.toFloat().getDistanceFromOrigin() <= 9)
    {
        restoreDraggedBounds();
        getParentComponent()->repaint();
        return;
    }

    // The whole offset in time and pitch: a sideways move keeps the pitch exactly.
    const double dt = (double) view->xToTime (offset.x) - (double) view->xToTime (0);
    const double dp = (double) view->yToPitch (offset.y) - (double) view->yToPitch (0);

    const auto moved = draggedGestures;
    draggedGestures.clear();
    draggedFromBounds.clear();
    for (auto& gesture : moved)
        if (gesture != nullptr)
        {
            gesture->moveBy (dt, dp);
            gesture->updateBounds();
        }
}

void Gesture::mouseDoubleClick (const juce::MouseEvent&)
{
    if (AppContext::getToolMode() == GestureCanvas::selectTool && ! isSelected)
        startEditing();
}

void Gesture::commitLengthFromBorder()
{
    auto* view = getCanvas();
    if (view == nullptr)
        return;

    const double start = view->xToTime (getX() + margin);
    const double end = view->xToTime (getRight() - margin);
    // Never shorter than one pixel's time.
    const double onePixel = (double) view->xToTime (1) - (double) view->xToTime (0);
    state.setProperty (Keys::CueLength, juce::jmax (end - start, onePixel), undoManagerForEdits());
    updateBounds();
}

//==============================================================================
void Gesture::paint (juce::Graphics& g)
{
    auto* view = getCanvas();
    if (view == nullptr)
        return;

    if (view->getDisplaySettings().onlyPitchCurvesAreDisplayed)
        return;

    const auto colour = colourForGroup (getGroup());
    const auto area = juce::Rectangle<int> (2, 2, juce::jmax (getWidth() - 4, 0), juce::jmax (getHeight() - 4, 0)).toFloat();
    auto* document = DocumentContext::getAudioMediator();
    const bool edited = document != nullptr && document->getEditedGesture() == this;

    if (isHovered)
    {
        g.setColour (colour.withAlpha ((juce::uint8) (edited ? 128 : 51)));
        g.fillRoundedRectangle (area, (float) margin);
        g.setColour (isDragOver ? juce::Colour (0xffff0000) : colour.withAlpha ((juce::uint8) (edited ? 255 : 128)));
        g.drawRoundedRectangle (area, (float) margin, 2.0f);
    }

    if (isSelected)
    {
        const float dashes[] = { 2.0f, 2.0f };
        g.setColour (view->getDisplaySettings().colour (1));
        g.drawDashedLine ({ area.getX(), area.getY(), area.getX(), area.getBottom() }, dashes, 2, 2.0f);
    }

    const auto nameArea = getNameArea();
    const auto& name = getNameImage();
    const juce::Graphics::ScopedSaveState saved (g);
    if (g.reduceClipRegion (nameArea))
    {
        g.setOpacity (1.0f);
        g.drawImageAt (name, nameArea.getX() + (nameArea.getWidth() - name.getWidth()) / 2,
                       nameArea.getY() + (nameArea.getHeight() - name.getHeight()) / 2);
    }
}

juce::Rectangle<int> Gesture::getNameArea() const
{
    return { 2, 2, juce::jmax (getWidth() - 4, 0), juce::jmax (getHeight() - 4, 0) };
}

const juce::Image& Gesture::getNameImage()
{
    const auto* settings = DocumentContext::getDisplaySettings();
    const auto colour = settings != nullptr ? settings->colour (5) : DisplaySettings().colour (5);
    if (displayName == nameImageText && colour == nameImageColour && nameImage.isValid())
        return nameImage;

    const juce::Font font;
    // Far wider than any gesture's name area could show.
    constexpr int widest = 4096;
    const int width = juce::jlimit (1, widest, (int) std::ceil (font.getStringWidthFloat (displayName)) + 2);
    nameImage = juce::Image (juce::Image::ARGB, width, juce::jmax (1, (int) std::ceil (font.getHeight())), true,
                             juce::SoftwareImageType());
    {
        juce::Graphics g (nameImage);
        g.setColour (colour);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, displayName, 1.0f, font.getAscent());
        glyphs.draw (g);
    }
    nameSprite = CurveRaster::Sprite (nameImage);
    nameImageText = displayName;
    nameImageColour = colour;
    return nameImage;
}

bool Gesture::paintsAtRest() const
{
    return ! isHovered && ! isDragOver && ! border.isVisible() && pitchEditor != nullptr && pitchEditor->isLocked()
           && (amplitudeEditor == nullptr || ! amplitudeEditor->isVisible());
}

void Gesture::prepareToPaintAtRest()
{
    getNameImage();
    if (pitchEditor != nullptr)
        pitchEditor->getCurveLine();
}

void Gesture::paintAtRest (juce::Image::BitmapData& canvasPixels, juce::Rectangle<int> clip)
{
    auto* view = getCanvas();
    clip = clip.getIntersection (getBounds());
    if (view == nullptr || clip.isEmpty())
        return;

    // What paint and the pitch editor draw for a gesture at rest, in their order.
    if (! view->getDisplaySettings().onlyPitchCurvesAreDisplayed)
    {
        const auto area = getNameArea() + getPosition();
        if (isSelected)
        {
            // Dashes 2 pixels long with gaps of 2, 2 pixels wide, down the left edge.
            const auto colour = view->getDisplaySettings().colour (1);
            for (int y = area.getY(); y < area.getBottom(); y += 4)
                CurveRaster::fillRect (canvasPixels, { area.getX() - 1, y, 2, juce::jmin (2, area.getBottom() - y) },
                                       colour, clip);
        }

        const auto& name = nameImage;
        CurveRaster::drawSprite (canvasPixels, nameSprite, area.getX() + (area.getWidth() - name.getWidth()) / 2,
                                area.getY() + (area.getHeight() - name.getHeight()) / 2, clip.getIntersection (area));
    }

    if (pitchEditor->isVisible())
    {
        const auto editorArea = pitchEditor->getBounds() + getPosition();
        CurveRaster::strokePolyline (canvasPixels, pitchEditor->getKeptCurveLine(), editorArea.getPosition().toFloat(),
                                     pitchEditor->getCurveColour(), clip.getIntersection (editorArea));
    }
}

//==============================================================================
SoundLocation Gesture::libraryLocationOfDescription (const juce::String& description)
{
    if (! juce::File::isAbsolutePath (description))
        return {};

    const juce::File file (description);
    const std::pair<int, juce::File> libraries[] = {
        { SoundLocation::factorySounds, getDefaultSoundsFolder() },
        { SoundLocation::userSounds, getUserSoundsFolder() },
        { SoundLocation::recordedSounds, getRecordedSoundsFolder() },
    };
    for (const auto& [kind, folder] : libraries)
    {
        if (! file.isAChildOf (folder))
            continue;
        const auto stored = nativePathToStored (file.getRelativePathFrom (folder));
        if (resolveInsideFolder (folder, stored) != juce::File())
            return { stored, kind };
    }
    return {};
}

bool Gesture::isInterestedInDragSource (const SourceDetails& details)
{
    // An oscillator gesture keeps its oscillator.
    return synthMethod != basicOscillator
           && libraryLocationOfDescription (details.description.toString()).path.isNotEmpty();
}

void Gesture::itemDragEnter (const SourceDetails&)
{
    isDragOver = true;
    repaint();
}

void Gesture::itemDragExit (const SourceDetails&)
{
    isDragOver = false;
    repaint();
}

void Gesture::itemDropped (const SourceDetails& details)
{
    isDragOver = false;
    const auto location = libraryLocationOfDescription (details.description.toString());
    if (location.path.isNotEmpty() && synthMethod != basicOscillator)
    {
        auto* undo = undoManagerForEdits();
        state.setProperty (Keys::OriginalLocation, locationTextForKind (location.kind), undo);
        // The tree listener takes the new sound from here.
        state.setProperty (Keys::OriginalFile, location.path, undo);
    }
    repaint();
}

//==============================================================================
void Gesture::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (mosaic != nullptr && source == mosaic.get())
    {
        // The sound can be heard now: its source makes its grain buffers.
        if (auto* audio = audioSource.get())
            audio->prepareGrains();
        refresh();
    }
    else if (source == amplitudeEditor.get())
    {
        writeCurveToChild (timing->amplitude, Keys::Amplitude);
        refresh();
    }
    else if (source == pitchEditor.get())
    {
        writeCurveToChild (timing->pitch, Keys::Pitch);
        refresh();
    }
    else if (source == &border)
    {
        commitLengthFromBorder();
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

    for (auto* curve : { &timing->pitch, &timing->amplitude })
    {
        const auto& type = curve == &timing->pitch ? Keys::Pitch : Keys::Amplitude;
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
            timing->cueTime = readNumber (state, Keys::CueTime, timing->cueTime.load());
            timing->cueLength = readNumber (state, Keys::CueLength, timing->cueLength.load());
            timing->minMidics = readNumber (state, Keys::MinMidics, timing->minMidics.load());
            timing->maxMidics = readNumber (state, Keys::MaxMidics, timing->maxMidics.load());
            refreshUnlessSoundIsPending();
        }
        else if (property == Keys::AssignedTrack)
        {
            // Undo and redo of an assignment move the sound with the entry.
            timing->assignedTrack = (int) state[Keys::AssignedTrack];
            auto* player = DocumentContext::getSoundsPlayer();
            if (player != nullptr && audioSource != nullptr)
                if (auto* graph = player->getTrackGraphs()[timing->assignedTrack])
                    player->moveSourceToTrack (audioSource, graph);
        }
        else if ((property == Keys::OriginalFile || property == Keys::OriginalLocation) && synthMethod != basicOscillator)
        {
            // An oscillator's file is not an analysed sound; only sound-file
            // gestures follow a new file. A path without a prefix lies in the
            // library the entry names, as when the entry is loaded.
            const auto file = state[Keys::OriginalFile].toString();
            auto location = SoundLocation::fromPlaceholderPath (file);
            if (location.path == file)
                location.kind = kindFromLocationText (state[Keys::OriginalLocation].toString());
            sound = location;

            const auto key = location.toPlaceholderPath();
            if (mosaic == nullptr || mosaic->getPlaceholderPath() != key)
                if (auto* document = DocumentContext::getAudioMediator())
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
