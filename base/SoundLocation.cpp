#include "base/SoundLocation.h"
#include "base/Folders.h"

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
    for (auto& prefix : parseOrder)
        if (text.startsWith (prefix.text))
            return { text.substring ((int) std::strlen (prefix.text)), prefix.kind };

    return { text, any };
}

bool SoundLocation::exists() const
{
    auto isIn = [this] (const juce::File& folder) { return resolveInsideFolder (folder, path) != juce::File(); };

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
    if (kind == SoundLocation::any || kind == SoundLocation::factorySounds)
        if (auto stream = open (getDefaultSoundsFolder()))
            return stream;
    if (kind == SoundLocation::any || kind == SoundLocation::recordedSounds)
        if (auto stream = open (getRecordedSoundsFolder()))
            return stream;
    if (kind == SoundLocation::any || kind == SoundLocation::userSounds)
        if (auto stream = open (getUserSoundsFolder()))
            return stream;
    return nullptr;
}
