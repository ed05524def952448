#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "audio/analysis/AudioMosaic.h"
#include "base/Envelope.h"
#include "base/GestureTiming.h"
#include "base/Keys.h"
#include "base/SoundLocation.h"
#include "model/EnvelopeEditor.h"
#include "model/GestureEditing.h"
#include "model/GestureEntry.h"
#include "model/GesturePainter.h"
#include "model/GestureSound.h"

#include <atomic>
#include <memory>

class GestureAudioSource;
class GestureCanvas;

// One drawn gesture: a time span (start and length in seconds), a pitch box
// (lowest and highest fractional MIDI pitch), a pitch curve and an amplitude
// curve over the normalised time 0..1, a sound (an oscillator definition or an
// analysed sound file), a track and a group.
//
// Its persistent form is a "Gesture" tree under the project's "Gestures"; the
// object mirrors the values the audio thread needs in its GestureTiming record
// (shared with its audio source) and keeps them in step with the tree through
// its tree listener, so undo and redo of any edit reach the curves. At
// position p the gesture sounds at minMidics + (maxMidics - minMidics) * pitch(p)
// with gain amplitude(p).
//
// Every write goes through the document's undo manager, except while that
// manager is performing an undo or redo (see GestureEntry).
//
// The gesture creates its GestureAudioSource, which the player owns; without a
// player the gesture has no source. It is also the gesture's component on the
// drawing view, holding its two curve editors, made when it is first shown.
//
// It joins the parts that do its jobs: its data and tree (GestureEntry), its
// sound and audio source (GestureSound), what the pointer does to it
// (GestureEditing) and how it looks (GesturePainter). It hears the tree, the
// sound, the editors and the border, and passes each change on to them.
// Message thread only.
class Gesture : public juce::Component,
                public juce::DragAndDropTarget,
                public juce::ChangeListener,
                public juce::ValueTree::Listener
{
public:
    using Curve = GestureTiming::Curve;
    using DrawnPoints = juce::Array<juce::Point<float>>;

    // A gesture for an existing "Gesture" tree (project load, undo and redo,
    // copies); entries of old projects are converted on the way in.
    explicit Gesture (const juce::ValueTree& tree);

    // New gestures from drawn points (time in seconds, fractional MIDI pitch),
    // in drawing order with increasing times: with an oscillator of the
    // synthesis library (soundPath: its path inside the synthesis folder) or
    // with an analysed sound file. They return null, and build nothing, when
    // the points hold fewer than two distinct times or a non-finite value.
    static std::unique_ptr<Gesture> createFromDrawing (const juce::String& soundPath, const DrawnPoints& points);
    static std::unique_ptr<Gesture> createFromDrawing (AudioMosaic::Ptr sound, const DrawnPoints& points);

    ~Gesture() override;

    // Fills empty curves (the pitch from an analysed sound, the amplitude with
    // 1.0), then places the component.
    void refresh();
    // Pitch curve, pitch box and length from the analysed sound; does nothing
    // to the curve unless the sound is analysed.
    void rebuildPitchFromSound();

    void moveBy (double seconds, double semitones);

    void setGroup (int group);
    int getGroup() const;
    void setDisplayName (const juce::String& name);
    juce::String getDisplayName() const;
    juce::String getOriginalFile() const;

    // Routes the selected gestures' sources (this one's when none is
    // selected) to the track at that index and writes their "AssignedTrack".
    void assignToTrack (int track);
    // Routes this gesture's source alone to the track at that index and writes
    // its "AssignedTrack".
    void routeToTrack (int track);
    // A detached copy of the entry with a new "UUID" and a unique name;
    // a non-negative newTime / newPitch moves the copy's start / pitch box middle.
    juce::ValueTree createCopyOfState (double newTime, double newPitch) const;
    // The same for any "Gesture" entry, such as one kept after its gesture went.
    static juce::ValueTree copyEntry (const juce::ValueTree& entry, double newTime, double newPitch);

    double getPitchAt (double p) const;
    double getAmplitudeAt (double p) const;

    double getCueTime() const { return timing().cueTime.load(); }
    double getCueLength() const { return timing().cueLength.load(); }
    double getMinMidics() const { return timing().minMidics.load(); }
    double getMaxMidics() const { return timing().maxMidics.load(); }
    double getMiddlePitch() const { return (getMinMidics() + getMaxMidics()) / 2.0; }
    juce::Rectangle<float> getTimePitchBounds() const;
    AudioMosaic::Ptr getMosaic() const { return soundBinding.getMosaic(); }
    // Plays that analysed sound; one still being analysed is heard once it ends.
    void setMosaic (AudioMosaic::Ptr newMosaic);
    // Takes the analysis of its sound at the player's rate (requested when not
    // cached): grains analysed at another rate would sound off pitch.
    void takeSoundAtPlayerRate();
    const juce::String& getSynthMethod() const { return entry.getSynthMethod(); }
    int getAssignedTrack() const { return timing().assignedTrack.load(); }
    // What the audio thread reads of this gesture.
    GestureTiming::Ptr getTiming() const { return entry.getTiming(); }
    const juce::Uuid& getUuid() const { return entry.getUuid(); }
    juce::ValueTree getState() const { return entry.getState(); }
    bool hasState (const juce::ValueTree& tree) const { return entry.getState() == tree; }
    const SoundLocation& getSoundLocation() const { return entry.getSoundLocation(); }
    double getTimeStretch() const { return entry.getTimeStretch(); }

    Curve& getPitchEnvelope() { return timing().pitch; }
    Curve& getAmplitudeEnvelope() { return timing().amplitude; }
    // The curve editors, made when the gesture is first shown or asked for them.
    EnvelopeEditor* getPitchEditor();
    EnvelopeEditor* getAmplitudeEditor();
    GestureAudioSource* getAudioSource() const;

    //==============================================================================
    // The component on the drawing view: the gesture's time span and pitch box
    // plus a margin on every side. In the select tool it is selected, moved
    // (Alt: a copy stays behind), edited and resized by its right edge; in the
    // other tools presses go through to the drawing view.

    // The right-edge resizer; its release sends a change message.
    class BroadcastingBorder : public juce::ResizableBorderComponent,
                               public juce::ChangeBroadcaster
    {
    public:
        explicit BroadcastingBorder (Gesture* gesture);
        void mouseUp (const juce::MouseEvent& e) override;
    };

    enum MenuItems { createGroupItem = 1, breakGroupItem, editItem, assignToTrackItem };

    // Its span and box on a canvas, with the margin: where the component goes.
    juce::Rectangle<int> areaOn (const GestureCanvas& view) const;
    // Places the component over its span and box on the drawing view.
    void updateBounds();
    void startEditing();
    void stopEditing();
    bool getIsEditing() const { return isEditing; }
    void setSelected (bool shouldBeSelected);
    bool getIsSelected() const { return isSelected; }
    bool getIsHovered() const { return isHovered; }
    int getMargin() const { return margin; }
    BroadcastingBorder& getBorder() { return border; }

    // Every gesture of this one's group leaves it; nothing for group 0.
    void breakGroup();
    // The drawing view's selected gestures without a group, in selection order,
    // join one new group (without a view: the gestures marked selected).
    static void createGroupFromSelection (GestureCanvas* view);

    // The right-click menu, and what its items do (track: the one to assign to).
    juce::PopupMenu createMenu() const;
    void performMenuItem (int item, int track);

    // The colour of a group: its palette colour for groups 1 to 16, else orange.
    static juce::Colour colourForGroup (int group);

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;
    void visibilityChanged() override;

    // At rest (not hovered, edited or a drop target) a gesture shows only its
    // name, selection mark and pitch curve. A canvas that draws the gestures at
    // rest into its own pixels (GestureCanvas::drawsGesturesAtRest) draws them
    // with paintAtRest, clip in the canvas's coordinates; they then paint
    // nothing themselves.
    bool paintsAtRest() const;
    // Brings what it draws at rest up to date; paintAtRest draws that, and may
    // be called for several clip areas in turn.
    void prepareToPaintAtRest();
    void paintAtRest (juce::Image::BitmapData& canvasPixels, juce::Rectangle<int> clip);

    // juce::DragAndDropTarget: a sound file dragged from a library tree (its
    // full path, an existing file inside a library folder) replaces the sound
    // of a sound-file gesture. Other drags go on to the drawing view.
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    // The library location of a dragged description; an empty path when it names none.
    static SoundLocation libraryLocationOfDescription (const juce::String& description);

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;

private:
    friend class GestureEditing;
    friend class GesturePainter;

    Gesture (const juce::String& synthMethodToUse, AudioMosaic::Ptr sound, const DrawnPoints& points);

    GestureTiming& timing() const { return *entry.getTiming(); }
    void setEditing (bool shouldEdit);

    void initialise (bool fromTree, const juce::String& soundPath);
    // Makes the two curve editors unless they exist: a gesture never shown
    // (thousands lie outside the view) costs none.
    void makeEditors();
    void routeOwnSourceToTrack();
    void refreshUnlessSoundIsPending();

    // Ends the highlight unless the pointer is over this gesture or one of its children.
    void leaveUnlessPointerIsOver();

    struct ChildExitListener : public juce::MouseListener
    {
        explicit ChildExitListener (Gesture& g) : gesture (g) {}
        void mouseExit (const juce::MouseEvent&) override { gesture.leaveUnlessPointerIsOver(); }
        Gesture& gesture;
    };

    // The view this gesture lies on, or null.
    GestureCanvas* getCanvas() const;
    GestureCanvas* canvas = nullptr; // kept by parentHierarchyChanged
    void showHoverParts();
    void placeAt (juce::Rectangle<int> bounds);

    bool isSelected = false;
    int margin = 10;
    BroadcastingBorder border { this };

    GestureEntry entry;
    bool isDragOver = false;
    std::unique_ptr<EnvelopeEditor> pitchEditor;
    std::unique_ptr<EnvelopeEditor> amplitudeEditor;
    GestureSound soundBinding;
    bool isHovered = false;
    bool isEditing = false;
    ChildExitListener childExits { *this };
    GestureEditing editing { *this };
    bool isRebuildingPitch = false;
    GesturePainter painter { *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (Gesture)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Gesture)
};

// Whether the tree is a gesture entry.
bool isGestureTree (const juce::ValueTree& tree);
// The entry's "UUID" text, "" when absent.
juce::String getTreeUuid (const juce::ValueTree& tree);
