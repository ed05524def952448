/*
 * Shows one project entry as a component on the canvas and keeps the entry, its sound and its
 * audio source in step. It holds the entry over the project's value tree, a binding to the sound
 * and its source, a painter, an editing helper, a right-hand border for resizing and two editors,
 * for pitch and amplitude, that are made lazily. A new gesture goes through initialise, which
 * writes its identity, listens to its tree, attaches its sound, makes its source and routes it to
 * a track. Editor and border changes come back as change messages and are written to the tree.
 * Tree changes, undo and redo included, come back through the listener callbacks and call refresh.
 * refresh can rebuild the pitch curve from an analysed sound and re-places the component on its
 * canvas.
 */
#include "model/Gesture.h"

#include "model/DocumentContext.h"
#include "model/AudioMediator.h"
#include "model/DisplaySettings.h"
#include "model/GestureCanvas.h"

namespace
{
constexpr int pitchPointColour = (int) 0xffdb7093;
constexpr int amplitudePointColour = (int) 0xffadd8e6;
} // namespace

//==============================================================================
Gesture::Gesture (const juce::ValueTree& tree)
    : entry (tree),
      soundBinding (*this, entry.looksUpAnalysedSound() ? GestureSound::lookUp (entry.getSoundLocation()) : nullptr)
{
    // The sound is looked up only when the entry asks for an analysed sound. With fromTree true,
    // the identity and sound already in the tree are kept as they are.
    initialise (true, entry.getSoundLocation().toPlaceholderPath());
}

Gesture::Gesture (const juce::String& synthMethodToUse, AudioMosaic::Ptr soundToUse, const DrawnPoints& points)
    : entry (synthMethodToUse, points), soundBinding (*this, std::move (soundToUse))
{
}

std::unique_ptr<Gesture> Gesture::createFromDrawing (const juce::String& soundPath, const DrawnPoints& points)
{
    // Drawings that cannot build an entry give null.
    if (! GestureEntry::canBuildFrom (points))
        return {};

    // An oscillator gesture starts with no sound. initialise (false) then writes a fresh identity
    // and the sound path into the new entry.
    std::unique_ptr<Gesture> gesture (new Gesture (GestureEntry::oscillatorMethod, nullptr, points));
    gesture->initialise (false, soundPath);
    return gesture;
}

std::unique_ptr<Gesture> Gesture::createFromDrawing (AudioMosaic::Ptr soundToUse, const DrawnPoints& points)
{
    if (soundToUse == nullptr || ! GestureEntry::canBuildFrom (points))
        return {};

    // The path is read before the pointer is moved into the constructor.
    const auto soundPath = soundToUse->getPlaceholderPath();
    std::unique_ptr<Gesture> gesture (new Gesture (GestureEntry::soundFileMethod, std::move (soundToUse), points));
    gesture->initialise (false, soundPath);
    return gesture;
}

Gesture::~Gesture()
{
    // Detaches the sound first, then unregisters every listener added in initialise and
    // makeEditors. Clearing the master reference makes weak references to this gesture read as
    // null.
    soundBinding.detach();

    border.removeChangeListener (this);
    border.removeMouseListener (&childExits);
    for (auto* editor : { pitchEditor.get(), amplitudeEditor.get() })
        if (editor != nullptr)
        {
            editor->removeChangeListener (this);
            editor->removeMouseListener (&childExits);
        }

    entry.getState().removeListener (this);
    masterReference.clear();
}

//==============================================================================
void Gesture::initialise (bool fromTree, const juce::String& soundPath)
{
    // A bound sound's own path takes precedence over the path given.
    auto mosaic = soundBinding.getMosaic();
    entry.setSoundFromPath (mosaic != nullptr ? mosaic->getPlaceholderPath() : soundPath);

    // Only a new gesture writes its identity; a loaded one keeps the tree's.
    if (! fromTree)
        entry.writeIdentityAndSound();

    setComponentID (entry.getUuid().toString());
    // It paints only inside its bounds; unclipped, painting it costs the view no
    // search of the gestures above it.
    setPaintingIsUnclipped (true);

    entry.nameAfterSoundUnlessNamed();

    // Until its sound is analysed a gesture plays at full amplitude rather than
    // at the value of an empty curve.
    entry.fillEmptyAmplitude();

    entry.getState().addListener (this);
    addChildComponent (border);
    border.addChangeListener (this);
    // The pointer may leave the gesture from the border or an editor.
    border.addMouseListener (&childExits, false);
    showHoverParts();
    // The painter supplies the component's cached image, so JUCE paints the gesture through it.
    setCachedComponentImage (painter.createRestingImage());

    if (soundBinding.waitsForAnalysis())
    {
        soundBinding.listenToSound();

        // An analysis that ended before we listened sent its message to no one.
        if (! soundBinding.waitsForAnalysis())
            refresh();
    }
    else
    {
        refresh();
    }

    // The source is made from the timing as it stands after the first refresh, or before any
    // refresh when the sound's analysis is still pending.
    soundBinding.createSource (entry.getTiming(), entry.getSynthMethod(), getOriginalFile());

    // Sends the new source to the entry's assigned track and writes that track back to the entry.
    routeOwnSourceToTrack();
}

void Gesture::makeEditors()
{
    // Both editors are made together, so a non-null pitch editor means both exist.
    if (pitchEditor != nullptr)
        return;

    // The curve colours come from a default-constructed palette (entries 5 and 6), not from the
    // document's settings.
    const DisplaySettings defaultSettings;
    pitchEditor = std::make_unique<EnvelopeEditor> (pitchPointColour);
    pitchEditor->setCurveColour ((int) defaultSettings.colour (5).getARGB());
    amplitudeEditor = std::make_unique<EnvelopeEditor> (amplitudePointColour);
    amplitudeEditor->setCurveColour ((int) defaultSettings.colour (6).getARGB());

    // Below the border, as if made with the gesture.
    addAndMakeVisible (*pitchEditor, 0);
    pitchEditor->setEnvelope (&timing().pitch);
    addAndMakeVisible (*amplitudeEditor, 1);
    amplitudeEditor->setEnvelope (&timing().amplitude);

    for (auto* editor : { pitchEditor.get(), amplitudeEditor.get() })
    {
        editor->addChangeListener (this);
        // The editors start locked unless the gesture is already being edited.
        editor->setLocked (! isEditing);
        editor->setBounds (getLocalBounds());
        editor->addMouseListener (&childExits, false);
    }
    // Re-applies hover visibility now that the amplitude editor exists, hiding it while the
    // gesture is not hovered.
    showHoverParts();
}

EnvelopeEditor* Gesture::getPitchEditor()
{
    makeEditors();
    return pitchEditor.get();
}

EnvelopeEditor* Gesture::getAmplitudeEditor()
{
    makeEditors();
    return amplitudeEditor.get();
}

void Gesture::routeToTrack (int track)
{
    // The assigned track is written to the timing first; routeOwnSourceToTrack then reads it back
    // from there.
    timing().assignedTrack = track;
    routeOwnSourceToTrack();
}

void Gesture::routeOwnSourceToTrack()
{
    soundBinding.moveSourceToTrack (timing().assignedTrack);
    // Written through the undo manager for edits, so that undoing moves the source back through
    // the track case of valueTreePropertyChanged.
    entry.writeAssignedTrack (timing().assignedTrack.load(), GestureEntry::undoManagerForEdits());
}

//==============================================================================
void Gesture::refresh()
{
    // An undo that empties the pitch curve restores what was there before the
    // rebuild: rebuilding again during it would make the redo add a second curve.
    auto* document = DocumentContext::getAudioMediator();
    const bool undoing = document != nullptr && document->getUndoManager().isPerformingUndoRedo();
    const auto mosaic = soundBinding.getMosaic();

    // The rebuild happens only for an empty pitch curve with an analysed sound. It never runs
    // while a rebuild is already under way, whose tree writes call back into refresh, and never
    // during an undo or redo.
    if (timing().pitch.getNumPoints() == 0 && mosaic != nullptr && mosaic->isAnalysed() && ! isRebuildingPitch && ! undoing)
        rebuildPitchFromSound();

    entry.fillEmptyAmplitude();

    // Re-places the component after its time and pitch span may have changed.
    updateBounds();
}

void Gesture::rebuildPitchFromSound()
{
    const auto mosaic = soundBinding.getMosaic();
    if (mosaic == nullptr || ! mosaic->isAnalysed())
        return;

    // The flag is reset on every return path, early ones included.
    const juce::ScopedValueSetter<bool> rebuilding (isRebuildingPitch, true);

    // A pitch curve taken from the sound is shown on a 0..1 range.
    if (entry.takePitchFromSound (*mosaic) && pitchEditor != nullptr)
        pitchEditor->setRange (0.0f, 1.0f);

    entry.writeLengthBoxAndPitch();
}

void Gesture::refreshUnlessSoundIsPending()
{
    // While analysis is pending, the refresh waits for the analysis message, which calls refresh
    // itself.
    if (! soundBinding.waitsForAnalysis())
        refresh();
}

//==============================================================================
void Gesture::moveBy (double seconds, double semitones)
{
    entry.moveBy (seconds, semitones);
}

void Gesture::setGroup (int group)
{
    entry.setGroup (group);
}

int Gesture::getGroup() const
{
    return entry.getGroup();
}

void Gesture::setDisplayName (const juce::String& name)
{
    entry.setDisplayName (name);
}

juce::String Gesture::getDisplayName() const
{
    return entry.getDisplayName();
}

juce::String Gesture::getOriginalFile() const
{
    return entry.getOriginalFile();
}

void Gesture::assignToTrack (int track)
{
    // Acts on every selected gesture of the document. When none is selected, or no document is
    // installed, it acts on this gesture alone.
    juce::Array<Gesture*> targets;
    if (auto* document = DocumentContext::getAudioMediator())
        for (auto* gesture : document->getGestures())
            if (gesture->isSelected)
                targets.add (gesture);

    if (targets.isEmpty())
        targets.add (this);

    auto* undo = GestureEntry::undoManagerForEdits();
    for (auto* gesture : targets)
    {
        // Each target moves its source and records the track with undo, so each one can be undone.
        gesture->soundBinding.moveSourceToTrack (track);
        gesture->entry.writeAssignedTrack (track, undo);
    }
}

juce::ValueTree Gesture::createCopyOfState (double newTime, double newPitch) const
{
    return GestureEntry::copyEntry (entry.getState(), newTime, newPitch);
}

juce::ValueTree Gesture::copyEntry (const juce::ValueTree& entryToCopy, double newTime, double newPitch)
{
    return GestureEntry::copyEntry (entryToCopy, newTime, newPitch);
}

double Gesture::getPitchAt (double p) const
{
    return timing().getPitchAt (p);
}

double Gesture::getAmplitudeAt (double p) const
{
    return timing().getAmplitudeAt (p);
}

juce::Rectangle<float> Gesture::getTimePitchBounds() const
{
    // In time-pitch terms: x is the cue time, y the lowest pitch, width the cue length and height
    // the pitch span.
    return { (float) getCueTime(), (float) getMinMidics(), (float) getCueLength(), (float) (getMaxMidics() - getMinMidics()) };
}

void Gesture::setMosaic (AudioMosaic::Ptr newMosaic)
{
    // The same check as in initialise: when analysis is still pending, the gesture listens for its
    // end.
    soundBinding.setMosaic (std::move (newMosaic));

    if (soundBinding.waitsForAnalysis())
    {
        soundBinding.listenToSound();

        // An analysis that ended before we listened sent its message to no one.
        if (! soundBinding.waitsForAnalysis())
            changeListenerCallback (soundBinding.getMosaic().get());
    }
}

void Gesture::takeSoundAtPlayerRate()
{
    // Changes nothing when the binding offers no sound.
    if (auto current = soundBinding.soundAtPlayerRate())
        setMosaic (current);
}

GestureAudioSource* Gesture::getAudioSource() const
{
    return soundBinding.getAudioSource();
}

//==============================================================================
Gesture::BroadcastingBorder::BroadcastingBorder (Gesture* gesture)
    : juce::ResizableBorderComponent (gesture, nullptr)
{
    // The border thickness is top, left, bottom, right, so only the right edge (10 pixels) resizes
    // the gesture, changing its length.
    setBorderThickness ({ 0, 0, 0, 10 });
}

void Gesture::BroadcastingBorder::mouseUp (const juce::MouseEvent&)
{
    // Each release broadcasts, and the gesture then commits the length it was dragged to.
    sendChangeMessage();
}

GestureCanvas* Gesture::getCanvas() const
{
    return canvas;
}

void Gesture::parentHierarchyChanged()
{
    // Null whenever the parent is not a GestureCanvas, which disables updateBounds.
    canvas = dynamic_cast<GestureCanvas*> (getParentComponent());
}

juce::Rectangle<int> Gesture::areaOn (const GestureCanvas& view) const
{
    const int x0 = view.timeToX ((float) getCueTime());
    const int x1 = view.timeToX ((float) (getCueTime() + getCueLength()));
    const int top = view.pitchToY ((float) getMaxMidics());
    const int bottom = view.pitchToY ((float) getMinMidics());
    // The area covers the mapped time and pitch span widened by margin on every side. With x0 100,
    // x1 160, top 40 and bottom 70, the width is 60 + 2 * margin. A reversed mapping gives a size
    // of 0, not a negative one.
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
    // The editors are made lazily, at the gesture's first placement inside the view.
    makeEditors();
    setVisible (true);
}

void Gesture::visibilityChanged()
{
    // A parent that is no canvas shows the gesture as it is: with its editors.
    if (isVisible() && canvas == nullptr && getParentComponent() != nullptr)
        makeEditors();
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

    // While editing, hover state is frozen; see mouseEnter and leaveUnlessPointerIsOver.
    isEditing = shouldEdit;
}

void Gesture::setSelected (bool shouldBeSelected)
{
    // An unchanged selection repaints nothing.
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
    // The pitch editor stays visible; the amplitude editor and the border appear only on hover.
    if (amplitudeEditor != nullptr)
        amplitudeEditor->setVisible (isHovered);
    border.setVisible (isHovered);
}

//==============================================================================
void Gesture::breakGroup()
{
    GestureEditing::breakGroup (*this);
}

void Gesture::createGroupFromSelection (GestureCanvas* view)
{
    GestureEditing::createGroupFromSelection (view);
}

juce::PopupMenu Gesture::createMenu() const
{
    return editing.createMenu();
}

void Gesture::performMenuItem (int item, int track)
{
    editing.performMenuItem (item, track);
}

juce::Colour Gesture::colourForGroup (int group)
{
    return GesturePainter::colourForGroup (group);
}

//==============================================================================
bool Gesture::hitTest (int x, int y)
{
    // Presses reach the gesture only with the select tool; with any other tool they pass to the
    // canvas beneath.
    return AppContext::getToolMode() == GestureCanvas::selectTool && juce::Component::hitTest (x, y);
}

void Gesture::mouseEnter (const juce::MouseEvent&)
{
    // While editing, entering does not change the hover state.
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
    editing.press (e);
}

void Gesture::mouseDrag (const juce::MouseEvent& e)
{
    editing.drag (e);
}

void Gesture::mouseUp (const juce::MouseEvent& e)
{
    editing.release (e);
}

void Gesture::mouseDoubleClick (const juce::MouseEvent&)
{
    // Editing starts only on an unselected gesture, and only with the select tool.
    if (AppContext::getToolMode() == GestureCanvas::selectTool && ! isSelected)
        startEditing();
}

//==============================================================================
void Gesture::paint (juce::Graphics& g)
{
    painter.paint (g);
}

bool Gesture::paintsAtRest() const
{
    // Editors not made yet would be locked unless editing, and hidden unless hovered.
    const bool locked = pitchEditor != nullptr ? pitchEditor->isLocked() : ! isEditing;
    // At rest means not hovered, not under a drag, border hidden, pitch editor locked and
    // amplitude editor hidden or not yet made. Only then can the canvas draw the gesture straight
    // into its pixels.
    return ! isHovered && ! isDragOver && ! border.isVisible() && locked
           && (amplitudeEditor == nullptr || ! amplitudeEditor->isVisible());
}

void Gesture::prepareToPaintAtRest()
{
    painter.prepareToPaintAtRest();
}

void Gesture::paintAtRest (juce::Image::BitmapData& canvasPixels, juce::Rectangle<int> clip)
{
    painter.paintAtRest (canvasPixels, clip);
}

//==============================================================================
SoundLocation Gesture::libraryLocationOfDescription (const juce::String& description)
{
    return GestureSound::libraryLocationOfDescription (description);
}

bool Gesture::isInterestedInDragSource (const SourceDetails& details)
{
    // An oscillator gesture keeps its oscillator.
    return ! entry.usesOscillator()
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
    // Checked again at the drop, so an oscillator gesture keeps its oscillator even after a drag
    // enter.
    if (location.path.isNotEmpty() && ! entry.usesOscillator())
        entry.setSoundFile (location);
    repaint();
}

//==============================================================================
void Gesture::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The sender decides the action: the sound ends its analysis, an editor writes its curve to
    // the matching child and refreshes, and the border commits a length.
    if (soundBinding.isSound (source))
    {
        // The sound can be heard now: its source makes its grain buffers.
        soundBinding.soundIsAnalysed();
        refresh();
    }
    else if (source == amplitudeEditor.get())
    {
        entry.writeCurveToChild (timing().amplitude, Keys::Amplitude);
        refresh();
    }
    else if (source == pitchEditor.get())
    {
        entry.writeCurveToChild (timing().pitch, Keys::Pitch);
        refresh();
    }
    else if (source == &border)
    {
        editing.commitLengthFromBorder();
    }
}

void Gesture::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Changes on the entry's own tree are classified by takeChange; a change anywhere below it
    // counts only if it touches a curve.
    if (tree == entry.getState())
    {
        switch (entry.takeChange (property))
        {
            case GestureEntry::Change::placement:
                refreshUnlessSoundIsPending();
                break;
            case GestureEntry::Change::track:
                // Undo and redo of an assignment move the sound with the entry.
                soundBinding.moveSourceToTrack (timing().assignedTrack);
                break;
            case GestureEntry::Change::soundFile:
                // The sound changes only when the binding finds one for the new location.
                if (auto newMosaic = soundBinding.soundFor (entry.getSoundLocation()))
                    setMosaic (newMosaic);
                break;
            case GestureEntry::Change::name:
            case GestureEntry::Change::none:
                break;
        }
    }
    else if (entry.rereadCurveBelow (tree))
    {
        refreshUnlessSoundIsPending();
    }

    // Repaints after every property change, even one that touches nothing shown.
    repaint();
}

void Gesture::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // A child added to the entry itself is checked directly; one added deeper is checked through
    // its parent.
    if (entry.rereadCurveBelow (parent == entry.getState() ? child : parent))
        refreshUnlessSoundIsPending();
}

// Removing a direct child of the entry never rereads a curve.
void Gesture::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int)
{
    // A curve's own child leaving the state leaves the curve as it is.
    if (parent != entry.getState() && entry.rereadCurveBelow (parent))
        refreshUnlessSoundIsPending();
}

void Gesture::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    if (parent != entry.getState() && entry.rereadCurveBelow (parent))
        refreshUnlessSoundIsPending();
}

//==============================================================================
bool isGestureTree (const juce::ValueTree& tree)
{
    // True for any tree of the Gesture type.
    return tree.hasType (Keys::Gesture);
}

juce::String getTreeUuid (const juce::ValueTree& tree)
{
    // A tree without the property gives an empty string.
    return tree[Keys::UUID].toString();
}
