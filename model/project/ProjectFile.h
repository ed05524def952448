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

    // The largest project file that is read. A drawn stroke keeps a point only
    // when it lies over 3 pixels right of the last, so a gesture holds a few
    // hundred points at most: one drawn across a 1920-pixel screen about 480,
    // 34 KB saved at 70 bytes a point. The 5,000 twenty-point gestures that
    // bench/ProjectFileBench opens take 8.4 MB; ten times as many (85 MB), or
    // 2,000 screen-wide strokes (70 MB), with the tracks' graphs (a few KB
    // each, more with plug-ins that keep samples in their state) stay under
    // 100 MB, and the bound keeps more than twice that. It equals the graph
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
