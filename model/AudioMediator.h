#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>
#include "audio/analysis/AnalysedSoundCache.h"
#include "model/GestureNames.h"
#include "model/ParameterCurves.h"
#include "model/ProjectTracks.h"
#include "model/UnsavedChanges.h"
#include "base/ParameterCurve.h"
#include "base/PluginParamKey.h"
#include "base/SoundLocation.h"

#include <map>
#include <unordered_map>
#include <vector>

class Gesture;

// Colour of a gesture group: index = group number - 1, 0..15; blue for any other index.
juce::Colour getGroupColour (int index);

// The project document: the project tree with its undo manager, the gestures
// that stand for its "Gesture" entries, the analysed-sound cache and its pool,
// and the editing state the views share. Its track entries are kept by
// ProjectTracks, its parameter curves by ParameterCurves.
//
// Message thread only. It knows no view: views hear of gestures coming and
// going and of the project's file through its Listener interface.
class AudioMediator : public juce::ChangeBroadcaster,
                      public juce::ValueTree::Listener,
                      public juce::Timer
{
public:
    AudioMediator();
    ~AudioMediator() override;

    // What views hear of the document.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // A gesture the document built: drawn, copied, or for an entry that arrived
        // in the tree (a load, an undo or redo).
        virtual void gestureAdded (Gesture&) {}
        // A gesture about to be deleted.
        virtual void gestureRemoved (Gesture&) {}
        // The project was saved to, or loaded from, that file.
        virtual void projectFileChanged (const juce::File&) {}
        // The project's settings and gestures were replaced (a load or a new project):
        // views take the display and automaton settings from the tree again.
        virtual void projectReplaced() {}
        // A parameter curve was made (shown or not), is about to be deleted, was
        // shown or hidden; the edited curve changed.
        virtual void parameterCurveAdded (ParameterCurve&, bool /*visible*/) {}
        virtual void parameterCurveRemoved (ParameterCurve&) {}
        virtual void parameterCurveShown (ParameterCurve&, bool /*visible*/) {}
        virtual void editedParameterCurveChanged (ParameterCurve*) {}
    };

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    juce::ValueTree& getProjectTree() { return projectTree; }
    juce::UndoManager& getUndoManager() { return undoManager; }
    juce::OwnedArray<Gesture>& getGestures() { return gestures; }

    // The root's "Gestures" child, created with undo when missing.
    juce::ValueTree getGesturesTree();
    Gesture* findGestureByUuid (const juce::Uuid& id) const;

    void setEditedGesture (Gesture* gesture);
    Gesture* getEditedGesture() const;
    // Takes ownership and makes it the edited gesture.
    void addGesture (Gesture* gesture);

    void setSelectedSound (const SoundLocation& location) { selectedSound = location; }
    SoundLocation getSelectedSound() const { return selectedSound; }

    // The cached analysed sound of a placeholder path at the player's rate,
    // created (and queued for analysis) on first use.
    AudioMosaic::Ptr getOrCreateMosaic (const juce::String& placeholderPath);
    int getNumCachedSounds() const { return analysedSounds.size(); }
    // After the player's rate changed: every sound-file gesture takes the
    // analysis of its sound at the new rate.
    void takeSoundsAtPlayerRate();
    juce::ThreadPool& getAnalysisPool() { return analysedSounds.getPool(); }

    // The name itself, or the name with its positive "-N" suffix replaced by the first free number.
    juce::String makeUniqueGestureName (const juce::String& name) const;

    //==============================================================================
    // Gestures. Points are (seconds, fractional MIDI pitch) in drawing order.
    // Null when the sound does not exist or the points make no gesture.
    Gesture* createGestureFromDrawing (const SoundLocation& sound, const juce::Array<juce::Point<float>>& points);
    // Removes the selected gestures (the drawing view's lasso selection), or
    // else the edited gesture.
    void deleteSelectedGestures (const juce::Array<Gesture*>& selection = {});
    // Removes every gesture (undoably unless a load or a new project follows,
    // which clears the history) and empties the player's source lists.
    void clearGestures (bool undoable = true);
    // Copies a group so that its earliest gesture starts at target.x seconds
    // with its pitch box centred on target.y; the copies form the next free group.
    std::vector<Gesture*> copyGroupTo (int group, juce::Point<float> target);
    // Adds copies of "Gesture" entries (new ids and names; the same sound, track,
    // pitch box and curves), moved in time together so that the earliest starts at
    // startTime. Entries that shared a group share a new one; ungrouped ones stay so.
    // The copies, in the entries' order.
    std::vector<Gesture*> pasteGestures (const juce::Array<juce::ValueTree>& entries, double startTime);
    // The smallest group 1..32 no gesture carries; 33 when all are taken.
    int getNextFreeGroup() const;
    // For each group that occurs (0 included), its gestures' positions in the list.
    std::map<int, std::vector<int>> getGestureIndicesByGroup() const;
    juce::Array<Gesture*> getGesturesInGroup (int group) const;
    // Sets the player's gain divisor to the largest number of gestures sounding at once (at least 1).
    // The document keeps it up to date: at once after a drawing, a copy, a deletion,
    // a clearing and a load; soon (on the message thread) after any gesture entry
    // comes, goes or changes its start or length (moves, resizes, undo and redo).
    void updateMaxPolyphony();

    // While one lives, work that follows every added gesture (the gain divisor)
    // waits until its end: many gestures made in one go cost it once.
    class ScopedBatch
    {
    public:
        explicit ScopedBatch (AudioMediator& documentToUse) : document (documentToUse) { ++document.batchDepth; }
        ~ScopedBatch();

    private:
        AudioMediator& document;
        JUCE_DECLARE_NON_COPYABLE (ScopedBatch)
    };

    // The earliest gesture start in seconds, never negative; 0 without gestures.
    float getEarliestGestureTime() const;
    // The earliest start and latest end over the gestures; (0, 0) without any.
    void getProjectTimeSpan (double& start, double& end) const;

    //==============================================================================
    // Empties the project: the player stops, the gestures, curves and tracks go,
    // tracks 0 and 1 come back with their default chains, and the undo history is cleared.
    // The analyses of sounds that nothing uses any more stop (see AnalysedSoundCache).
    void newProject();
    // Replaces the player's tracks and the "Track" entries by tracks 0 and 1 with their default chains.
    void resetTracks() { tracks.reset(); }

    //==============================================================================
    // Track, plug-in block and parameter entries under "ProjectSettings" (never undoable).
    juce::ValueTree getProjectSettingsTree() { return tracks.getProjectSettingsTree(); }
    juce::ValueTree getTracksTree() { return tracks.getTracksTree(); }
    juce::ValueTree getTrackTree (int trackNumber) { return tracks.getTrackTree (trackNumber); }
    juce::ValueTree getParameterTree (const PluginParamKey& key) { return tracks.getParameterTree (key); }
    // "TrackOnOff" goes to the selected track, "TrackNumber" becomes "SelectedTrack".
    void setTrackProperty (const juce::Identifier& name, const juce::var& value) { tracks.setTrackProperty (name, value); }
    // Switches a parameter's curve editing and visibility (see ParameterCurves::setState).
    void setParameterCurveState (const PluginParamKey& key, float currentValue, bool editable, bool visible,
                                 int interpolation, const juce::Array<double>& discreteValues)
    {
        parameterCurves.setState (key, currentValue, editable, visible, interpolation, discreteValues);
    }

    // The parameter curves, owned by the document (see ParameterCurves).
    const juce::OwnedArray<ParameterCurve>& getParamEnvelopeEditors() const { return parameterCurves.getCurves(); }
    int findParamEnvelopeEditor (const PluginParamKey& key) const { return parameterCurves.find (key); }
    ParameterCurve* createParamEnvelopeEditor (const PluginParamKey& key, float currentValue, int interpolation,
                                               const juce::Array<double>& discreteValues)
    {
        return parameterCurves.create (key, currentValue, interpolation, discreteValues);
    }
    ParameterCurve* createParamEnvelopeEditorFromTree (const PluginParamKey& key, juce::ValueTree curvePoints)
    {
        return parameterCurves.createFromTree (key, curvePoints);
    }
    void createParamEnvelopeEditorsFromProject() { parameterCurves.createFromProject(); }
    void setEditedParamEnvelope (ParameterCurve* curve) { parameterCurves.setEdited (curve); }
    ParameterCurve* getEditedParamEnvelope() const { return parameterCurves.getEdited(); }
    void addParameterCurveTree (const juce::Identifier& name, juce::ValueTree curve, const PluginParamKey& key)
    {
        parameterCurves.addCurveTree (name, curve, key);
    }
    void deleteAllParamEnvelopeEditors() { parameterCurves.deleteAll(); }
    // Deletes the curves of a plug-in block (a node id), or of every block of the
    // track when nodeId is -1: a deleted block or a replaced graph takes its curves with it.
    void deleteParamEnvelopeEditorsOf (int trackId, int nodeId) { parameterCurves.deleteCurvesOf (trackId, nodeId); }

    //==============================================================================
    // Display and automaton settings entries (never undoable).
    juce::ValueTree getDisplaySettingsTree();
    void setDisplaySetting (const juce::Identifier& name, const juce::var& value);
    juce::ValueTree getAutomataSettingsTree();
    void setAutomataSetting (const juce::Identifier& name, const juce::var& value);
    // The settings tree of an automaton settings file (root "AutomataSettings", with an
    // "AutomataSettings" child added when missing); invalid, with the reason in error, when
    // the file does not load: larger than maximumAutomataSettingsFileSize, not well-formed,
    // or more than the memory left can hold.
    juce::ValueTree loadAutomataSettings (const juce::File& file, juce::String& error);

    // The largest automaton settings file that is read. It holds fifteen
    // settings (and an empty child): numbers, names, and three texts typed in,
    // the suite and the two seeds, lists of integers. The automaton makes at
    // most 10,000 elements, and 10,000 integers of eleven characters with their
    // separators are 120 KB, so a file of three such lists stays under 400 KB;
    // ten times that is kept.
    static constexpr juce::int64 maximumAutomataSettingsFileSize = (juce::int64) 4 << 20;

    //==============================================================================
    // Project files (see ProjectFile); listeners hear of the file after a success.
    // Opening a project, whether it opens or is refused, stops the analyses of
    // the sounds nothing uses any more.
    bool saveProject (const juce::File& file, juce::String& error);
    bool loadProject (const juce::File& file, juce::String& error);

    // Whether a save now would write another project than the one last opened,
    // saved or begun (the start of the program, a new project): a change of the
    // tree (see UnsavedChanges) or of a track's graph. What follows such a start
    // by itself (plug-ins of default chains arriving, views completing their
    // entries) is none.
    bool hasUnsavedChanges();
    // Takes the project as it stands for the one begun, opened or saved.
    void markUnchanged();
    // The same for the tree alone (gestures and settings), the tracks' graphs
    // left out: a load that put the tree back says it as it was.
    bool treeHasUnsavedChanges() { return unsavedChanges.hasChanges(); }
    void markTreeUnchanged() { unsavedChanges.markUnchanged(); }
    // Whether plug-ins of the tracks' default chains are still on their way.
    bool isSettling() const;
    // Begins a new step of the undo history (see UnsavedChanges::beginNewStep).
    void beginNewUndoStep();
    // Tells the listeners that the project's settings and gestures were replaced.
    void sendProjectReplaced();

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;

    // Half a second after the first change of the tree since the last step,
    // begins a new undo step, unless a mouse button is held (a drag stays one
    // step); it then rests until the next change.
    void timerCallback() override;
    // Replaces the mouse-button test of the undo timer (tests press buttons this way).
    void setMouseButtonQuery (std::function<bool()> isAnyButtonDown) { mouseButtonQuery = std::move (isAnyButtonDown); }

private:
    // Deletes the gesture object at that index after taking it out of the view's selection.
    void deleteGestureAt (int index);
    // Starts the timer that ends the undo step, unless it runs.
    void endUndoStepSoon();
    // Appends a gesture to the list, which owns it from now on.
    void adoptGesture (Gesture* gesture);
    // Adds a copy of a "Gesture" entry in that group (Gesture::copyEntry for the time and pitch).
    Gesture* addCopyOf (const juce::ValueTree& entry, double newTime, double newPitch, int group);
    // Brings the names and ids of the listed gestures up to date: they are indexed
    // again when the list was changed elsewhere or a name changed.
    void updateIndex() const;
    // The listed gesture that stands for the entry, or null.
    Gesture* findGestureOf (const juce::ValueTree& entry) const;

    AnalysedSoundCache analysedSounds;
    juce::OwnedArray<Gesture> gestures;
    juce::WeakReference<Gesture> editedGesture;

    int batchDepth = 0;
    bool divisorWaitsForBatch = false;
    juce::ValueTree projectTree;
    juce::UndoManager undoManager;
    UnsavedChanges unsavedChanges { projectTree, undoManager };
    int graphsWhenUnchanged = 0;
    ProjectTracks tracks { projectTree };
    // It tells the document's listeners of curves coming, going, shown and edited.
    friend class ParameterCurves;
    ParameterCurves parameterCurves { *this, tracks };
    SoundLocation selectedSound;
    std::function<bool()> mouseButtonQuery;
    juce::ListenerList<Listener> listeners;
    // The listed gestures' names and ids, so that loading and naming thousands
    // of gestures never searches the whole list for each.
    mutable GestureNames names;
    mutable std::unordered_map<juce::Uuid, juce::WeakReference<Gesture>> gesturesById;
    mutable int indexedGestures = -1; // how many gestures the index holds; -1: index again
    bool buildingGesture = false;

    struct GainDivisorUpdate : public juce::AsyncUpdater
    {
        explicit GainDivisorUpdate (AudioMediator& d) : document (d) {}
        void handleAsyncUpdate() override { document.updateMaxPolyphony(); }
        AudioMediator& document;
    };
    GainDivisorUpdate gainDivisorUpdate { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioMediator)
};
