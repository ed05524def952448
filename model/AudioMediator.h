#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>
#include "audio/AudioMosaic.h"
#include "model/SharedAudioFormatManager.h"
#include "model/SoundLocation.h"

class Gesture;

// The project document: the project tree with its undo manager, the gestures
// that stand for its "Gesture" entries, the analysed-sound cache and its pool,
// and the editing state the views share.
class AudioMediator : public juce::ChangeBroadcaster,
                      public juce::ValueTree::Listener,
                      public juce::Timer
{
public:
    AudioMediator();
    ~AudioMediator() override;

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

    // The cached analysed sound of a placeholder path, created (and queued for analysis) on first use.
    AudioMosaic::Ptr getOrCreateMosaic (const juce::String& placeholderPath);
    int getNumCachedSounds() const { return analysedSounds.size(); }
    juce::ThreadPool& getAnalysisPool() { return analysisPool; }

    // The name itself, or the name with its positive "-N" suffix replaced by the first free number.
    juce::String makeUniqueGestureName (const juce::String& name) const;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

    // Cuts the undo history into steps, except while a mouse button is held.
    void timerCallback() override;
    // Replaces the mouse-button test of the undo timer (tests press buttons this way).
    void setMouseButtonQuery (std::function<bool()> isAnyButtonDown) { mouseButtonQuery = std::move (isAnyButtonDown); }

private:
    juce::SharedResourcePointer<SharedAudioFormatManager> sharedFormats;
    juce::HashMap<juce::String, AudioMosaic::Ptr> analysedSounds { 101 };
    juce::ThreadPool analysisPool;
    juce::OwnedArray<Gesture> gestures;
    juce::WeakReference<Gesture> editedGesture;
    juce::CriticalSection paramEditorsLock;
    juce::ValueTree projectTree;
    juce::UndoManager undoManager;
    SoundLocation selectedSound;
    std::function<bool()> mouseButtonQuery;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioMediator)
};
