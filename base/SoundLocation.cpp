/*
 * Converts a SoundLocation to and from its written form, a prefix naming the library kind followed
 * by the path inside that library, and looks for the sound's file in the folders of its kind.
 * exists searches the default sounds, synthesis, recorded and user folders. findSoundFile and
 * createSoundInputStream search only the default sounds, recorded and user folders, through
 * soundFileFolders, so they find nothing for the synthesis library, project files and
 * documentation kinds.
 */
#include "base/SoundLocation.h"
#include "base/Folders.h"
#include "base/RegularFileInputStream.h"

namespace
{
struct Prefix
{
    const char* text;
    int kind;
};

// Parse order of the written prefixes.
const Prefix parseOrder[] = {
    { "%*%/", SoundLocation::any },
    { "%FactorySounds%/", SoundLocation::factorySounds },
    { "%SynthesisLib%/", SoundLocation::synthesisLibrary },
    { "%UserSounds%/", SoundLocation::userSounds },
    { "%RecordedSounds%/", SoundLocation::recordedSounds },
    { "%ProjectFiles%/", SoundLocation::projectFiles },
    { "%Documentation%/", SoundLocation::documentation },
};

// A kind outside the enumeration is written like any, so it reads back as any.
const char* prefixForKind (int kind)
{
    switch (kind)
    {
        case SoundLocation::factorySounds:    return "%FactorySounds%/";
        case SoundLocation::userSounds:       return "%UserSounds%/";
        case SoundLocation::recordedSounds:   return "%RecordedSounds%/";
        case SoundLocation::projectFiles:     return "%ProjectFiles%/";
        case SoundLocation::documentation:    return "%Documentation%/";
        case SoundLocation::synthesisLibrary: return "%SynthesisLib%/";
        default:                              return "%*%/";
    }
}
} // namespace

juce::String SoundLocation::toPlaceholderPath() const
{
    return juce::String (prefixForKind (kind)) + path;
}

SoundLocation SoundLocation::fromPlaceholderPath (const juce::String& text)
{
    // Example: %UserSounds%/Piano/a.wav gives the path Piano/a.wav with kind userSounds. A text
    // with no known prefix keeps all of itself as the path, with kind any.
    for (auto& prefix : parseOrder)
        if (text.startsWith (prefix.text))
            return { text.substring ((int) std::strlen (prefix.text)), prefix.kind };

    return { text, any };
}

bool SoundLocation::exists() const
{
    // resolveInsideFolder gives the empty File when the path is not found in the folder.
    auto isIn = [this] (const juce::File& folder) { return resolveInsideFolder (folder, path) != juce::File(); };

    // The default sounds folder also serves the synthesis library. The project files and
    // documentation kinds match no folder here, so they always give false.
    if ((kind == any || kind == factorySounds || kind == synthesisLibrary) && isIn (getDefaultSoundsFolder()))
        return true;
    if ((kind == any || kind == synthesisLibrary) && isIn (getSynthesisFolder()))
        return true;
    if ((kind == any || kind == recordedSounds) && isIn (getRecordedSoundsFolder()))
        return true;
    if ((kind == any || kind == userSounds) && isIn (getUserSoundsFolder()))
        return true;
    return false;
}

namespace
{
// The folders a sound file of the kind is searched in, in order.
juce::Array<juce::File> soundFileFolders (int kind)
{
    juce::Array<juce::File> folders;
    if (kind == SoundLocation::any || kind == SoundLocation::factorySounds)
        folders.add (getDefaultSoundsFolder());
    if (kind == SoundLocation::any || kind == SoundLocation::recordedSounds)
        folders.add (getRecordedSoundsFolder());
    if (kind == SoundLocation::any || kind == SoundLocation::userSounds)
        folders.add (getUserSoundsFolder());
    return folders;
}
} // namespace

StoredPathTarget SoundLocation::findSoundFile() const
{
    auto found = StoredPathTarget::nothing;
    // The first folder holding a file wins. A refusal is only remembered, so a later folder's file
    // still takes precedence: refused in the default sounds folder but a file in the user sounds
    // folder gives file.
    for (const auto& folder : soundFileFolders (kind))
    {
        const auto target = findInsideFolder (folder, path);
        if (target == StoredPathTarget::file)
            return target;
        if (target == StoredPathTarget::refused)
            found = target;
    }
    return found;
}

std::unique_ptr<juce::InputStream> createSoundInputStream (const SoundLocation& location)
{
    for (const auto& folder : soundFileFolders (location.kind))
    {
        const auto file = resolveInsideFolder (folder, location.path);
        if (file == juce::File())
            continue;
        // Something at the path that can't be opened as a regular file moves the search on to the
        // next folder.
        if (auto stream = RegularFileInputStream::open (file))
            return stream;
    }
    return nullptr;
}
