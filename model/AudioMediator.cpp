/*
 * Keeps the project's value tree and the Gesture objects built from its Gestures entries in step,
 * and passes project-wide actions to the sound player. Gesture children added or removed in the
 * tree, by undo, loading or editing, reach the listener methods, which build or delete the
 * matching Gesture; code that creates gestures itself builds and adopts the object first and
 * appends its entry after, so the listener finds it already there. A name and UUID index is
 * rebuilt lazily when its count no longer matches the gesture list. Every tree change starts a
 * timer that closes the undo step once no mouse button is held, and cue changes schedule a recount
 * of the overlap-based gain divisor.
 */
#include "model/AudioMediator.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include "audio/SoundsPlayer.h"
#include "model/DocumentContext.h"
#include "model/Gesture.h"
#include "base/Keys.h"
#include "base/SafeXml.h"
#include "model/project/ProjectFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

AudioMediator::AudioMediator()
    : projectTree (Keys::Sondrel)
{
    // Listening to the root hears changes anywhere in the project tree, which drive the gesture
    // list and undo steps.
    projectTree.addListener (this);
}

AudioMediator::~AudioMediator()
{
    // The timer stops and the listener is removed before the tree is released, so dropping the
    // project does not close undo steps or delete gestures through the listener callbacks.
    stopTimer();
    projectTree.removeListener (this);
    undoManager.clearUndoHistory();
    projectTree = {};
    editedGesture = nullptr;
    gestures.clear();
    deleteAllParamEnvelopeEditors();
}

juce::ValueTree AudioMediator::getGesturesTree()
{
    auto tree = projectTree.getChildWithName (Keys::Gestures);
    if (! tree.isValid())
    {
        tree = juce::ValueTree (Keys::Gestures);
        // No undo manager while an undo or redo is running, so creating the missing Gestures node
        // records no action during one being replayed.
        projectTree.appendChild (tree, undoManager.isPerformingUndoRedo() ? nullptr : &undoManager);
    }
    return tree;
}

namespace
{
juce::String uuidText (const juce::Uuid& id)
{
    return id.toString();
}
} // namespace

Gesture* AudioMediator::findGestureByUuid (const juce::Uuid& id) const
{
    // The index is refreshed first, so a gesture renamed or added without indexing is still found.
    updateIndex();
    const auto found = gesturesById.find (id);
    return found != gesturesById.end() ? found->second.get() : nullptr;
}

Gesture* AudioMediator::findGestureOf (const juce::ValueTree& entry) const
{
    auto* gesture = findGestureByUuid (juce::Uuid (entry[Keys::UUID].toString()));
    // The id must also belong to this very entry: a gesture with the same UUID but another state
    // is not returned.
    return gesture != nullptr && gesture->hasState (entry) ? gesture : nullptr;
}

void AudioMediator::setEditedGesture (Gesture* gesture)
{
    // Choosing the gesture already edited sends no change message.
    if (gesture == editedGesture.get())
        return;

    // The previous gesture stops editing before the new one starts, so at most one is being edited
    // at a time.
    if (auto* previous = editedGesture.get())
        previous->stopEditing();

    editedGesture = gesture;

    if (gesture != nullptr)
        gesture->startEditing();

    sendChangeMessage();
}

Gesture* AudioMediator::getEditedGesture() const
{
    return editedGesture.get();
}

void AudioMediator::addGesture (Gesture* gesture)
{
    adoptGesture (gesture);
    // A gesture added this way also becomes the edited one.
    setEditedGesture (gesture);
}

void AudioMediator::adoptGesture (Gesture* gesture)
{
    // The index is brought up to date first, so the incremental additions below keep the count
    // equal to the list size.
    updateIndex();
    gestures.add (gesture);
    names.add (gesture->getDisplayName());
    gesturesById.emplace (gesture->getUuid(), gesture);
    ++indexedGestures;
}

void AudioMediator::updateIndex() const
{
    // The index is current while its count equals the gesture count; setting the count to -1
    // forces a full rebuild on the next lookup.
    if (indexedGestures == gestures.size())
        return;

    names.clear();
    gesturesById.clear();
    for (auto* gesture : gestures)
    {
        names.add (gesture->getDisplayName());
        // emplace keeps the first gesture for a UUID, so a duplicate id does not replace an
        // earlier entry.
        gesturesById.emplace (gesture->getUuid(), gesture);
    }
    indexedGestures = gestures.size();
}

AudioMosaic::Ptr AudioMediator::getOrCreateMosaic (const juce::String& placeholderPath)
{
    // Without a player the mosaic is analysed at the fallback rate.
    double sampleRate = SoundsPlayer::fallbackSampleRate;
    if (auto* player = DocumentContext::getSoundsPlayer())
        sampleRate = player->getSampleRate();

    return analysedSounds.getOrCreate (placeholderPath, sampleRate);
}

void AudioMediator::takeSoundsAtPlayerRate()
{
    for (auto* gesture : gestures)
        gesture->takeSoundAtPlayerRate();
}

juce::String AudioMediator::makeUniqueGestureName (const juce::String& name) const
{
    auto base = name;
    const int dash = name.lastIndexOfChar ('-');
    // A positive numeric suffix after a dash is stripped before asking for a free name: "Bow-3"
    // starts from "Bow", while "Bow-0" and "-3" are kept whole.
    if (dash >= 1 && std::atoi (name.substring (dash + 1).toRawUTF8()) > 0)
        base = name.substring (0, dash);

    updateIndex();
    return names.firstFree (base);
}

void AudioMediator::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The first change of a burst starts the timer; later changes do not restart it.
    endUndoStepSoon();

    // Only cue time or length changes of a gesture can change the overlap count.
    if ((property == Keys::CueTime || property == Keys::CueLength) && tree.hasType (Keys::Gesture))
        gainDivisorUpdate.triggerAsyncUpdate();

    // A gesture being built names itself before it is listed.
    if (property == Keys::DisplayName && tree.hasType (Keys::Gesture) && ! buildingGesture)
        indexedGestures = -1;

    // The parameter chooser and the generic editors follow the curve flags by
    // listening to the project tree themselves.
}

void AudioMediator::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    endUndoStepSoon();
    if (! child.hasType (Keys::Gesture))
        return;

    gainDivisorUpdate.triggerAsyncUpdate();

    // The program builds a gesture before adding its entry.
    if (findGestureOf (child) != nullptr)
        return;

    // Deleting finds a gesture's entry by its id: an entry (from a file) whose id
    // is missing, written another way or another gesture's gets one of its own.
    const auto text = child[Keys::UUID].toString();
    juce::Uuid id (text);
    // A null id, or one already taken, is replaced with a fresh one: the second of two file
    // entries sharing an id gets a new UUID.
    if (id.isNull() || findGestureByUuid (id) != nullptr)
        id = juce::Uuid();
    if (uuidText (id) != text)
        child.setProperty (Keys::UUID, uuidText (id), nullptr);

    Gesture* gesture;
    {
        // The flag is restored when the scope ends, also if building the gesture throws, so
        // renames during construction do not invalidate the index.
        const juce::ScopedValueSetter<bool> building (buildingGesture, true);
        gesture = new Gesture (child);
    }
    addGesture (gesture);
    listeners.call ([gesture] (Listener& l) { l.gestureAdded (*gesture); });

    sendChangeMessage();
}

void AudioMediator::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    endUndoStepSoon();
    if (! child.hasType (Keys::Gesture))
        return;

    gainDivisorUpdate.triggerAsyncUpdate();

    // From the end: a project is cleared from its last entry.
    for (int i = gestures.size(); --i >= 0;)
    {
        // The gesture holding this very entry is deleted, after listeners are told in
        // deleteGestureAt.
        if (gestures.getUnchecked (i)->hasState (child))
        {
            deleteGestureAt (i);
            sendChangeMessage();
            return;
        }
    }
}

void AudioMediator::valueTreeChildOrderChanged (juce::ValueTree&, int, int)
{
    endUndoStepSoon();
}

void AudioMediator::endUndoStepSoon()
{
    // A fixed 500 ms from the first change of a burst, not from the last.
    if (! isTimerRunning())
        startTimer (500);
}

void AudioMediator::timerCallback()
{
    // mouseButtonQuery, when set, replaces the real mouse state; while a button is held the timer
    // keeps firing every 500 ms, so a whole drag stays in one undo step.
    const bool buttonHeld = mouseButtonQuery ? mouseButtonQuery()
                                             : juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
    if (buttonHeld)
        return;

    beginNewUndoStep();
    stopTimer();
}

void AudioMediator::beginNewUndoStep()
{
    unsavedChanges.beginNewStep();
}

void AudioMediator::deleteGestureAt (int index)
{
    auto* gesture = gestures[index];
    // An index out of range reads as null and does nothing.
    if (gesture == nullptr)
        return;

    listeners.call ([gesture] (Listener& l) { l.gestureRemoved (*gesture); });
    // The index is patched only when it is current; a stale index is left for the next full
    // rebuild.
    if (indexedGestures == gestures.size())
    {
        names.remove (gesture->getDisplayName());
        const auto found = gesturesById.find (gesture->getUuid());
        // The id is erased only if it maps to this gesture, since the map keeps the first gesture
        // for a duplicated UUID.
        if (found != gesturesById.end() && found->second == gesture)
            gesturesById.erase (found);
        --indexedGestures;
    }
    // Removing from the list deletes the gesture, after listeners were told while it still
    // existed.
    gestures.remove (index);
}

//==============================================================================
juce::Colour getGroupColour (int index)
{
    static const juce::uint32 colours[] = {
        0xff0000ff, 0xff008000, 0xffff0000, 0xffffff00, 0xffdb7093, 0xffffc0cb, 0xfff0e68c, 0xffffdab9,
        0xffadd8e6, 0xffff00ff, 0xff00ffff, 0xffa52a2a, 0xff4169e1, 0xffcd853f, 0xfffa8072, 0xff40e0d0,
    };
    // An index outside the sixteen entries gets the same colour as index 0.
    if (index < 0 || index >= (int) std::size (colours))
        return juce::Colour (0xff0000ff);
    return juce::Colour (colours[index]);
}

Gesture* AudioMediator::createGestureFromDrawing (const SoundLocation& sound, const juce::Array<juce::Point<float>>& points)
{
    if (! sound.exists())
        return nullptr;

    // The player is stopped before a new gesture exists.
    if (auto* player = DocumentContext::getSoundsPlayer())
        player->setStopped();

    std::unique_ptr<Gesture> gesture;
    // Synthesis-library sounds build from the path alone; other sounds build from the analysed
    // mosaic shared by that path.
    if (sound.kind == SoundLocation::synthesisLibrary)
        gesture = Gesture::createFromDrawing (sound.toPlaceholderPath(), points);
    else
        gesture = Gesture::createFromDrawing (getOrCreateMosaic (sound.toPlaceholderPath()), points);

    if (gesture == nullptr)
        return nullptr;

    auto* result = gesture.release();
    // Adopted before its entry is appended, so valueTreeChildAdded finds the gesture and does not
    // build a second one.
    adoptGesture (result);
    // Appended through the undo manager: undoing removes the entry, and valueTreeChildRemoved then
    // deletes the gesture.
    getGesturesTree().appendChild (result->getState(), &undoManager);
    listeners.call ([result] (Listener& l) { l.gestureAdded (*result); });
    updateMaxPolyphony();
    sendChangeMessage();
    return result;
}

void AudioMediator::deleteSelectedGestures (const juce::Array<Gesture*>& selected)
{
    // Removes the first entry whose UUID text matches, through the undo manager; the listener then
    // deletes the gesture object.
    auto removeEntryOf = [this] (const juce::Uuid& id)
    {
        auto tree = getGesturesTree();
        const auto text = uuidText (id);
        for (auto child : tree)
        {
            if (child[Keys::UUID].toString() == text)
            {
                tree.removeChild (child, &undoManager);
                return;
            }
        }
    };

    if (! selected.isEmpty())
    {
        // Ids first: each removal deletes its gesture object.
        juce::Array<juce::Uuid> ids;
        for (auto* gesture : selected)
            if (gestures.contains (gesture))
                ids.add (gesture->getUuid());
        for (auto& id : ids)
            removeEntryOf (id);
        updateMaxPolyphony();
        sendChangeMessage();
    }
    else if (auto* edited = getEditedGesture())
    {
        removeEntryOf (edited->getUuid());
        updateMaxPolyphony();
        sendChangeMessage();
    }
}

void AudioMediator::clearGestures (bool undoable)
{
    // The sources leave the player in one go first, so no gesture searches for its own.
    if (auto* player = DocumentContext::getSoundsPlayer())
    {
        for (auto* graph : player->getTrackGraphs())
            graph->getTrack().removeAllGestureSources();
        player->removeAllGestureSources();
    }

    auto tree = getGesturesTree();
    // Removed from the last child, without undo when undoable is false.
    while (tree.getNumChildren() > 0)
        tree.removeChild (tree.getNumChildren() - 1, undoable ? &undoManager : nullptr);

    // Reset directly rather than through setEditedGesture, so no stopEditing call and no change
    // message; any gesture left after its entries are gone is then deleted here.
    editedGesture = nullptr;
    while (! gestures.isEmpty())
        deleteGestureAt (gestures.size() - 1);
    updateMaxPolyphony();
}

std::vector<Gesture*> AudioMediator::copyGroupTo (int group, juce::Point<float> target)
{
    std::vector<Gesture*> copies;
    const auto members = getGesturesInGroup (group);
    if (members.isEmpty())
        return copies;

    // Chosen before any copy exists, so the originals' groups alone decide it.
    const int newGroup = getNextFreeGroup();

    auto* earliest = members.getFirst();
    for (auto* gesture : members)
        if (gesture->getCueTime() < earliest->getCueTime())
            earliest = gesture;

    // The earliest member lands on the target, e.g. earliest at 2.0 s, pitch 60, target (5, 64):
    // offsets 3 and 4, so a member at 2.5 s, pitch 62 goes to 5.5 s, 66.
    const double timeOffset = (double) target.x - earliest->getCueTime();
    const double pitchOffset = (double) target.y - earliest->getMiddlePitch();

    for (auto* gesture : members)
        copies.push_back (addCopyOf (gesture->getState(), gesture->getCueTime() + timeOffset,
                                     gesture->getMiddlePitch() + pitchOffset, newGroup));
    // Unlike pasteGestures, no change message is sent here.
    updateMaxPolyphony();
    return copies;
}

std::vector<Gesture*> AudioMediator::pasteGestures (const juce::Array<juce::ValueTree>& entries, double startTime)
{
    std::vector<Gesture*> copies;
    if (entries.isEmpty())
        return copies;

    const auto cueTimeOf = [] (const juce::ValueTree& entry)
    {
        const auto time = (double) entry[Keys::CueTime];
        // A cue time that is NaN or infinite counts as 0.
        return std::isfinite (time) ? time : 0.0;
    };
    double earliest = cueTimeOf (entries.getReference (0));
    for (auto& entry : entries)
        earliest = std::min (earliest, cueTimeOf (entry));

    // Each group of the entries becomes the next free group once its first copy exists.
    std::map<int, int> newGroups;
    for (auto& entry : entries)
    {
        const int group = (int) entry[Keys::Group];
        int newGroup = 0;
        if (group != 0)
        {
            const auto found = newGroups.find (group);
            // Example with existing groups 1 and 2 and entries in groups 3, 3, 0, 5: the first two
            // copies get group 3, the third keeps 0, and the last gets 4, since 3 is taken by
            // then.
            newGroup = found != newGroups.end() ? found->second : (newGroups[group] = getNextFreeGroup());
        }
        // Times keep their spacing, with the earliest entry landing on startTime.
        copies.push_back (addCopyOf (entry, startTime + cueTimeOf (entry) - earliest, -1.0, newGroup));
    }
    updateMaxPolyphony();
    sendChangeMessage();
    return copies;
}

Gesture* AudioMediator::addCopyOf (const juce::ValueTree& entry, double newTime, double newPitch, int group)
{
    auto copy = Gesture::copyEntry (entry, newTime, newPitch);
    // Group 0 leaves the copy's group as copyEntry set it.
    if (group != 0)
        copy.setProperty (Keys::Group, group, nullptr);
    auto* created = new Gesture (copy);
    // Adopted before its entry is appended, so the listener does not build a second gesture for
    // it.
    adoptGesture (created);
    getGesturesTree().appendChild (copy, &undoManager);
    listeners.call ([created] (Listener& l) { l.gestureAdded (*created); });
    return created;
}

int AudioMediator::getNextFreeGroup() const
{
    // Groups 1 to 32 are tried in order; 33 is returned when all are taken.
    for (int group = 1; group <= 32; ++group)
    {
        bool taken = false;
        for (auto* gesture : gestures)
            taken = taken || gesture->getGroup() == group;
        if (! taken)
            return group;
    }
    return 33;
}

std::map<int, std::vector<int>> AudioMediator::getGestureIndicesByGroup() const
{
    std::map<int, std::vector<int>> groups;
    // Each group maps to its gestures' indices in list order.
    for (int i = 0; i < gestures.size(); ++i)
        groups[gestures[i]->getGroup()].push_back (i);
    return groups;
}

juce::Array<Gesture*> AudioMediator::getGesturesInGroup (int group) const
{
    juce::Array<Gesture*> members;
    for (auto* gesture : gestures)
        if (gesture->getGroup() == group)
            members.add (gesture);
    return members;
}

AudioMediator::ScopedBatch::~ScopedBatch()
{
    // Only the outermost batch ending runs the recount that was deferred during it, and only once.
    if (--document.batchDepth == 0 && document.divisorWaitsForBatch)
        document.updateMaxPolyphony();
}

void AudioMediator::updateMaxPolyphony()
{
    if (batchDepth > 0)
    {
        // Inside a batch the recount is only marked as owed.
        divisorWaitsForBatch = true;
        return;
    }
    divisorWaitsForBatch = false;

    // Measured in time, not on screen: the result does not depend on the zoom.
    // An end sorts before a start at the same time, so touching gestures do not overlap.
    std::vector<std::pair<double, int>> events;
    for (auto* gesture : gestures)
    {
        const double start = gesture->getCueTime();
        const double end = start + gesture->getCueLength();
        // Gestures with zero or negative length or non-finite times do not count.
        if (std::isfinite (start) && std::isfinite (end) && end > start)
        {
            events.emplace_back (start, +1);
            events.emplace_back (end, -1);
        }
    }
    std::sort (events.begin(), events.end());

    int running = 0, largest = 1;
    // Example: A 0–2 s, B 1–3 s, C 2–4 s; the end at 2 sorts before the start at 2, so the running
    // count goes 1, 2, 1, 2, 1, 0 and the divisor is 2; it starts at 1, so it never drops below 1.
    for (auto& event : events)
        largest = std::max (largest, running += event.second);

    // A recount queued by a cue change is dropped, since this one is current.
    gainDivisorUpdate.cancelPendingUpdate();
    if (auto* player = DocumentContext::getSoundsPlayer())
        player->setGainDivisor (largest);
}

float AudioMediator::getEarliestGestureTime() const
{
    double earliest = 0.0;
    bool found = false;
    for (auto* gesture : gestures)
    {
        const double start = gesture->getCueTime();
        // The earliest finite cue time; with none, or a negative earliest, the result is 0.
        if (std::isfinite (start) && (! found || start < earliest))
        {
            earliest = start;
            found = true;
        }
    }
    return (float) std::max (earliest, 0.0);
}

void AudioMediator::getProjectTimeSpan (double& start, double& end) const
{
    // Both stay 0 when no gesture has finite times.
    start = end = 0.0;
    bool first = true;
    for (auto* gesture : gestures)
    {
        const double cueTime = gesture->getCueTime();
        const double gestureEnd = cueTime + gesture->getCueLength();
        if (! std::isfinite (cueTime) || ! std::isfinite (gestureEnd))
            continue;

        start = first ? cueTime : juce::jmin (start, cueTime);
        end = first ? gestureEnd : juce::jmax (end, gestureEnd);
        first = false;
    }
}

//==============================================================================
juce::ValueTree AudioMediator::getDisplaySettingsTree()
{
    // The settings child is created on demand; the setters below write without undo.
    return ProjectTracks::getOrAddChild (getProjectSettingsTree(), Keys::DisplaySettings);
}

void AudioMediator::setDisplaySetting (const juce::Identifier& name, const juce::var& value)
{
    getDisplaySettingsTree().setProperty (name, value, nullptr);
}

juce::ValueTree AudioMediator::getAutomataSettingsTree()
{
    return ProjectTracks::getOrAddChild (getProjectSettingsTree(), Keys::AutomataSettings);
}

void AudioMediator::setAutomataSetting (const juce::Identifier& name, const juce::var& value)
{
    getAutomataSettingsTree().setProperty (name, value, nullptr);
}

juce::ValueTree AudioMediator::loadAutomataSettings (const juce::File& file, juce::String& error)
{
    try
    {
        // Loading is size-limited; on failure an invalid tree is returned.
        auto xml = SafeXml::load (file, maximumAutomataSettingsFileSize, error, Keys::AutomataSettings.toString());
        if (xml == nullptr)
            return {};

        auto tree = juce::ValueTree::fromXml (*xml);
        // A loaded tree always has an AutomataSettings child, empty if the file lacked one.
        if (! tree.getChildWithName (Keys::AutomataSettings).isValid())
            tree.appendChild (juce::ValueTree (Keys::AutomataSettings), nullptr);
        return tree;
    }
    catch (const std::bad_alloc&)
    {
        error = SafeXml::outOfMemoryMessage (file);
        return {};
    }
}

//==============================================================================
bool AudioMediator::saveProject (const juce::File& file, juce::String& error)
{
    if (! ProjectFile::save (*this, file, error))
        return false;

    // The project is marked unchanged only after a successful save.
    markUnchanged();
    listeners.call ([&file] (Listener& l) { l.projectFileChanged (file); });
    return true;
}

bool AudioMediator::loadProject (const juce::File& file, juce::String& error)
{
    // The analyses of sounds nothing uses stop, also when the file is refused
    // once its gestures were built (out of memory), which queued theirs.
    const bool loaded = ProjectFile::load (*this, file, error);
    analysedSounds.dropUnusedAnalyses();
    if (! loaded)
        return false;

    // The divisor is recounted for the loaded gestures before listeners hear of the new project.
    updateMaxPolyphony();
    sendProjectReplaced();
    listeners.call ([&file] (Listener& l) { l.projectFileChanged (file); });
    markUnchanged();
    return true;
}

void AudioMediator::markUnchanged()
{
    unsavedChanges.markUnchanged();
    graphsWhenUnchanged = 0;
    if (auto* player = DocumentContext::getSoundsPlayer())
    {
        for (auto* graph : player->getTrackGraphs())
            graph->markUnchanged();
        // The graph count at this moment is kept for hasUnsavedChanges.
        graphsWhenUnchanged = player->getTrackGraphs().size();
    }
}

bool AudioMediator::isSettling() const
{
    if (auto* player = DocumentContext::getSoundsPlayer())
        for (auto* graph : player->getTrackGraphs())
            if (graph->awaitsPlugins())
                return true;
    return false;
}

bool AudioMediator::hasUnsavedChanges()
{
    if (unsavedChanges.hasChanges())
        return true;

    auto* player = DocumentContext::getSoundsPlayer();
    // A different number of graphs counts as a change, e.g. 3 when marked unchanged and 4 now.
    if ((player != nullptr ? player->getTrackGraphs().size() : 0) != graphsWhenUnchanged)
        return true;
    if (player != nullptr)
        for (auto* graph : player->getTrackGraphs())
            if (graph->differsFromUnchanged())
                return true;
    return false;
}

void AudioMediator::sendProjectReplaced()
{
    listeners.call ([] (Listener& l) { l.projectReplaced(); });
    sendChangeMessage();
}

//==============================================================================
void AudioMediator::newProject()
{
    // Nothing the audio thread walks is deleted before it is out of its reach:
    // the transport stops, the tracks leave the mix, then they are deleted.
    if (auto* player = DocumentContext::getSoundsPlayer())
        player->setTransportState (SoundsPlayer::stopped);

    // The gestures are cleared without undo, and the undo history is then emptied, so nothing can
    // bring the old project back.
    clearGestures (false);
    analysedSounds.dropUnusedAnalyses();
    deleteAllParamEnvelopeEditors();
    resetTracks();
    undoManager.clearUndoHistory();
    sendProjectReplaced();
    markUnchanged();
}
