/*
 * Finds and edits the track entries of the project tree. Lookups go level by level through numeric
 * properties, from track to plug-in block to parameter. Missing container entries above the tracks
 * are added on the way, but lower levels are never created. Reset rebuilds both the tree's tracks
 * and the player's graphs.
 */
#include "model/ProjectTracks.h"
#include "audio/SoundsPlayer.h"
#include "model/DocumentContext.h"
#include "base/Keys.h"

namespace
{
// The first child whose property reads as that integer; properties read back from a file are text.
juce::ValueTree childWithNumber (const juce::ValueTree& parent, const juce::Identifier& property, int number)
{
    if (! parent.isValid())
        return {};
    for (auto child : parent)
        if (child.hasProperty (property) && child[property].toString().getIntValue() == number
            && child[property].toString().trim().isNotEmpty())
            return child;
    return {};
}
} // namespace

ProjectTracks::ProjectTracks (juce::ValueTree& tree) : projectTree (tree) {}

juce::ValueTree ProjectTracks::getOrAddChild (juce::ValueTree parent, const juce::Identifier& type)
{
    auto child = parent.getChildWithName (type);
    if (! child.isValid())
    {
        child = juce::ValueTree (type);
        parent.appendChild (child, nullptr);
    }
    return child;
}

juce::ValueTree ProjectTracks::getProjectSettingsTree()
{
    return getOrAddChild (projectTree, Keys::ProjectSettings);
}

juce::ValueTree ProjectTracks::getTracksTree()
{
    return getOrAddChild (getProjectSettingsTree(), Keys::Tracks);
}

juce::ValueTree ProjectTracks::getTrackTree (int trackNumber)
{
    return childWithNumber (getTracksTree(), Keys::TrackNumber, trackNumber);
}

juce::ValueTree ProjectTracks::getParameterTree (const PluginParamKey& key)
{
    if (key.trackId == -1)
        return {};

    auto track = getTrackTree (key.trackId);
    // A -1 stops the walk at that level, so {trackId 2, nodeId -1} gives track 2's entry. A
    // missing level gives an invalid tree from there down.
    if (key.nodeId == -1)
        return track;

    auto block = childWithNumber (track, Keys::NodeUniqueID, key.nodeId);
    if (key.paramIndex == -1)
        return block;

    return childWithNumber (block, Keys::parameterID, key.paramIndex);
}

void ProjectTracks::setTrackProperty (const juce::Identifier& name, const juce::var& value)
{
    auto tracks = getTracksTree();
    if (name == Keys::TrackOnOff)
    {
        // The on/off state goes to the track named by SelectedTrack; any other property name is
        // ignored.
        auto track = getTrackTree (tracks[Keys::SelectedTrack].toString().getIntValue());
        if (track.isValid())
            track.setProperty (name, value, nullptr);
    }
    else if (name == Keys::TrackNumber)
    {
        tracks.setProperty (Keys::SelectedTrack, value, nullptr);
    }
}

void ProjectTracks::reset()
{
    auto tracks = getTracksTree();
    tracks.removeAllChildren (nullptr);

    auto* player = DocumentContext::getSoundsPlayer();
    if (player != nullptr)
        player->removeAllTrackGraphs();

    for (int number : { 0, 1 })
    {
        if (player != nullptr)
            player->createTrack (number);
        tracks.appendChild (juce::ValueTree (Keys::Track, { { Keys::TrackNumber, number }, { Keys::TrackOnOff, true } }), nullptr);
    }
}
