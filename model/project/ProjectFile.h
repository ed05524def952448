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

    // The largest project file that is read. A gesture keeps a drawn point only
    // every few pixels rightwards, so even one drawn across a wide screen holds
    // some 500 points (about 30 KB saved), most far fewer: the hour of 5,000
    // twenty-point gestures that bench/ProjectFileBench opens is 5.7 MB, and ten
    // such hours, or an hour of screen-wide strokes, stay under 60 MB. The
    // tracks' graphs come on top, each within GraphFileCheck::maximumFileSize:
    // plug-in states of a few KB, a few plug-ins holding samples in theirs.
    // More than four times 60 MB is kept, and the bound equals the graph
    // file's, so every graph a project that loads holds loads on its own too
    // (written alone, a graph is shorter than inside its project).
    static constexpr juce::int64 maximumFileSize = (juce::int64) 256 << 20;

    // Parses and checks the file (within maximumFileSize, well-formed,
    // "Gestures" and "ProjectSettings" under its root) before it changes
    // anything; on success the gestures, settings and tracks' graphs are the
    // file's, the player is stopped and the undo history is empty. An old
    // project (no "Version") gets two new tracks with every gesture on the
    // first. Running out of memory is a refusal like any other: false, with
    // the reason in error.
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
