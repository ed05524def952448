#pragma once

#include <juce_data_structures/juce_data_structures.h>

class AudioMediator;

// The project file, ".yarvxml": the project tree as XML under the root "Sondrel".
class ProjectFile
{
public:
    // Writes the project into a hidden temporary file beside the target (a name
    // the project filter never matches) and replaces the target only when the
    // whole write succeeded; on failure the old file stays whole and error says
    // why. Leftovers of earlier saves to the target go first.
    static bool save (AudioMediator& document, const juce::File& file, juce::String& error);

    // Parses and checks the file (well-formed, "Gestures" and "ProjectSettings"
    // under its root) before it changes anything; on success the gestures,
    // settings and tracks' graphs are the file's, the player is stopped and the
    // undo history is empty. An old project (no "Version") gets two new tracks
    // with every gesture on the first.
    static bool load (AudioMediator& document, const juce::File& file, juce::String& error);

    // The project tree as XML, with every track's graph under "FilterGraphs";
    // null when the tree cannot be written.
    static std::unique_ptr<juce::XmlElement> createXml (AudioMediator& document);

    // The hidden temporary file a save of the target writes first:
    // "." + the target's name + "-" + hex + ".saving".
    static juce::File temporaryFileFor (const juce::File& target);

    // A save cut short (the program killed while it wrote) leaves its hidden
    // file behind. These delete such leftovers, of saves to that target or
    // of any save into that folder; the file of a save still running, here
    // or in another instance of the program, stays.
    static void removeLeftoversOfSavesTo (const juce::File& target);
    static void removeLeftoversOfSavesIn (const juce::File& folder);
};
