#pragma once

#include <juce_core/juce_core.h>
#include "base/Folders.h"

// A sound reference: a path inside a library folder and the library kind.
// Kinds: 0 any, 1 factory sounds, 2 user sounds, 3 recorded sounds,
// 4 project files, 5 documentation, 6 synthesis library.
class SoundLocation
{
public:
    enum Kind { any = 0, factorySounds = 1, userSounds = 2, recordedSounds = 3,
                projectFiles = 4, documentation = 5, synthesisLibrary = 6 };

    SoundLocation() = default;
    SoundLocation (juce::String pathInLibrary, int libraryKind) : path (std::move (pathInLibrary)), kind (libraryKind) {}

    juce::String toPlaceholderPath() const;
    static SoundLocation fromPlaceholderPath (const juce::String& text);

    // Whether the sound's file exists in one of the folders allowed for its kind.
    bool exists() const;

    // What stands at the sound's path in the folders createSoundInputStream
    // searches, by looking alone: a file in one of them; else something one of
    // them refuses (see findInsideFolder); else nothing.
    StoredPathTarget findSoundFile() const;

    juce::String path;
    int kind = 0;
};

// Opens the sound's file, searching the folders its kind allows; null when none
// holds it. Only a regular file is opened (a RegularFileInputStream).
std::unique_ptr<juce::InputStream> createSoundInputStream (const SoundLocation& location);
