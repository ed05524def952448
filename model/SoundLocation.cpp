/*
 * Converts a sound location to and from text with a placeholder prefix naming its library, and
 * finds its file in the library folders. Kinds 0 to 6 map to prefixes. Kind 0 ("%*%/") searches
 * several folders in turn, while the other kinds search only their own.
 */
#include "model/SoundLocation.h"
#include "model/Folders.h"

namespace
{
struct Prefix
{
    const char* text;
    int kind;
};

// Parse order of the written prefixes.
const Prefix parseOrder[] = {
    { "%*%/", 0 },
    { "%FactorySounds%/", 1 },
    { "%SynthesisLib%/", 6 },
    { "%UserSounds%/", 2 },
    { "%RecordedSounds%/", 3 },
    { "%ProjectFiles%/", 4 },
    { "%Documentation%/", 5 },
};

const char* prefixForKind (int kind)
{
    switch (kind)
    {
        case 1: return "%FactorySounds%/";
        case 2: return "%UserSounds%/";
        case 3: return "%RecordedSounds%/";
        case 4: return "%ProjectFiles%/";
        case 5: return "%Documentation%/";
        case 6: return "%SynthesisLib%/";
        // Kind 0 and any unknown kind are written as "%*%/".
        default: return "%*%/";
    }
}
} // namespace

juce::String SoundLocation::toPlaceholderPath() const
{
    return juce::String (prefixForKind (kind)) + path;
}

SoundLocation SoundLocation::fromPlaceholderPath (const juce::String& text)
{
    // The first matching prefix wins: "%UserSounds%/a/b.wav" gives path "a/b.wav" with kind 2.
    for (auto& prefix : parseOrder)
        if (text.startsWith (prefix.text))
            return { text.substring ((int) std::strlen (prefix.text)), prefix.kind };

    // A bare path is kept whole as kind 0, and toPlaceholderPath writes it again with "%*%/" in
    // front.
    return { text, 0 };
}

bool SoundLocation::exists() const
{
    auto isIn = [this] (const juce::File& folder) { return resolveInsideFolder (folder, path) != juce::File(); };

    // Kind 0 tries the factory, synthesis, recorded and user folders in that order, and is found
    // in any of them.
    if ((kind == 0 || kind == 1 || kind == 6) && isIn (getDefaultSoundsFolder()))
        return true;
    if ((kind == 0 || kind == 6) && isIn (getSynthesisFolder()))
        return true;
    if ((kind == 0 || kind == 3) && isIn (getRecordedSoundsFolder()))
        return true;
    if ((kind == 0 || kind == 2) && isIn (getUserSoundsFolder()))
        return true;
    return false;
}

std::unique_ptr<juce::FileInputStream> createSoundInputStream (const SoundLocation& location)
{
    auto open = [&location] (const juce::File& folder) -> std::unique_ptr<juce::FileInputStream>
    {
        auto file = resolveInsideFolder (folder, location.path);
        if (file == juce::File())
            return nullptr;

        auto stream = std::make_unique<juce::FileInputStream> (file);
        if (! stream->openedOk())
            return nullptr;
        return stream;
    };

    const int kind = location.kind;
    // Folders are opened in the order factory, recorded, user; a resolved file that fails to open
    // moves on to the next folder.
    if (kind == 0 || kind == 1)
        if (auto stream = open (getDefaultSoundsFolder()))
            return stream;
    if (kind == 0 || kind == 3)
        if (auto stream = open (getRecordedSoundsFolder()))
            return stream;
    if (kind == 0 || kind == 2)
        if (auto stream = open (getUserSoundsFolder()))
            return stream;
    return nullptr;
}
