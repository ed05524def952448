#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include "base/PluginParamKey.h"

// The track entries of the project tree: "ProjectSettings" holds "Tracks", whose
// "Track" entries hold plug-in blocks and these their parameters (never undoable),
// and the player's tracks made again with them on a reset.
//
// Message thread only.
class ProjectTracks
{
public:
    // The project tree is the document's, which may replace it.
    explicit ProjectTracks (juce::ValueTree& projectTree);

    // The child of that type, added (without undo) when missing.
    static juce::ValueTree getOrAddChild (juce::ValueTree parent, const juce::Identifier& type);

    // The parent of the tracks, and of the display and automaton settings.
    juce::ValueTree getProjectSettingsTree();
    juce::ValueTree getTracksTree();
    juce::ValueTree getTrackTree (int trackNumber);
    juce::ValueTree getParameterTree (const PluginParamKey& key);
    // "TrackOnOff" goes to the selected track, "TrackNumber" becomes "SelectedTrack".
    void setTrackProperty (const juce::Identifier& name, const juce::var& value);
    // Replaces the player's tracks and the "Track" entries by tracks 0 and 1 with their default chains.
    void reset();

private:
    juce::ValueTree& projectTree;

    JUCE_DECLARE_NON_COPYABLE (ProjectTracks)
};
