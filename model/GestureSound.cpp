/*
 * Ties a gesture to its sound and to its audio source. It keeps one mosaic pointer, hands it to
 * the GestureAudioSource it creates, and holds that source only through a weak reference. A flag
 * records whether its listener is on the mosaic, so the listener is removed only where it was
 * added. Lookups go through the document's AudioMediator, and detach, also run by the destructor,
 * takes the source out of the player before listening stops.
 */
#include "model/GestureSound.h"

#include "audio/GestureAudioSource.h"
#include "audio/SoundsPlayer.h"
#include "model/DocumentContext.h"
#include "base/Folders.h"
#include "model/AudioMediator.h"

GestureSound::GestureSound (juce::ChangeListener& soundListener, AudioMosaic::Ptr sound)
    : listener (soundListener), mosaic (std::move (sound))
{
}

GestureSound::~GestureSound()
{
    detach();
}

AudioMosaic::Ptr GestureSound::lookUp (const SoundLocation& location)
{
    if (auto* document = DocumentContext::getAudioMediator())
        return document->getOrCreateMosaic (location.toPlaceholderPath());
    return nullptr;
}

SoundLocation GestureSound::libraryLocationOfDescription (const juce::String& description)
{
    // A relative description names no library file and gives an empty location.
    if (! juce::File::isAbsolutePath (description))
        return {};

    const juce::File file (description);
    const std::pair<int, juce::File> libraries[] = {
        { SoundLocation::factorySounds, getDefaultSoundsFolder() },
        { SoundLocation::userSounds, getUserSoundsFolder() },
        { SoundLocation::recordedSounds, getRecordedSoundsFolder() },
    };
    // Folders are tried in the array's order, and the first one that holds the file and resolves
    // the stored path wins. For example, "/u/a/b.wav" under a user folder "/u" gives kind
    // userSounds.
    for (const auto& [kind, folder] : libraries)
    {
        if (! file.isAChildOf (folder))
            continue;
        const auto stored = nativePathToStored (file.getRelativePathFrom (folder));
        if (resolveInsideFolder (folder, stored) != juce::File())
            return { stored, kind };
    }
    return {};
}

//==============================================================================
void GestureSound::createSource (GestureTiming::Ptr timing, const juce::String& synthMethod, const juce::String& originalFile)
{
    if (auto* player = DocumentContext::getSoundsPlayer())
    {
        // The sound is set before the player is handed the source, so the source already has it
        // there.
        auto* source = new GestureAudioSource (std::move (timing), synthMethod, originalFile);
        audioSource = source;
        source->setMosaic (mosaic);
        player->addGestureSource (source);
    }
}

GestureAudioSource* GestureSound::getAudioSource() const
{
    // Null before createSource, when there was no player, or once the source it pointed to is
    // gone.
    return audioSource.get();
}

void GestureSound::moveSourceToTrack (int track)
{
    auto* player = DocumentContext::getSoundsPlayer();
    auto* source = audioSource.get();

    if (player != nullptr && source != nullptr)
        if (auto* graph = player->getTrackGraphs()[track])
            player->moveSourceToTrack (source, graph);
}

void GestureSound::detach()
{
    if (auto* source = audioSource.get())
        if (auto* player = DocumentContext::getSoundsPlayer())
            player->removeGestureSource (source);

    stopListeningToSound();
}

//==============================================================================
void GestureSound::setMosaic (AudioMosaic::Ptr newMosaic)
{
    // This runs before the swap. Done afterwards, it would try the new sound and leave the old one
    // still sending to the listener. The new sound is not listened to until listenToSound is
    // called.
    stopListeningToSound();
    mosaic = std::move (newMosaic);

    if (auto* source = audioSource.get())
        source->setMosaic (mosaic);
}

bool GestureSound::waitsForAnalysis() const
{
    return mosaic != nullptr && ! mosaic->isAnalysed();
}

void GestureSound::listenToSound()
{
    // Needs a sound, because a null mosaic would be dereferenced here.
    mosaic->addChangeListener (&listener);
    listeningToMosaic = true;
}

bool GestureSound::isSound (const juce::ChangeBroadcaster* source) const
{
    return mosaic != nullptr && source == mosaic.get();
}

void GestureSound::soundIsAnalysed()
{
    if (auto* audio = audioSource.get())
        audio->prepareGrains();
}

void GestureSound::stopListeningToSound()
{
    // The flag limits removal to a sound this listened to; it is cleared even when there is no
    // sound.
    if (mosaic != nullptr && listeningToMosaic)
        mosaic->removeChangeListener (&listener);

    listeningToMosaic = false;
}

//==============================================================================
AudioMosaic::Ptr GestureSound::soundAtPlayerRate() const
{
    auto* document = DocumentContext::getAudioMediator();
    if (mosaic == nullptr || document == nullptr)
        return nullptr;

    // Same placeholder path as the kept sound; only an object other than the kept one is returned.
    auto current = document->getOrCreateMosaic (mosaic->getPlaceholderPath());
    return current != mosaic ? current : nullptr;
}

AudioMosaic::Ptr GestureSound::soundFor (const SoundLocation& location) const
{
    const auto key = location.toPlaceholderPath();
    // Same key as the kept sound, so the document is not asked.
    if (mosaic != nullptr && mosaic->getPlaceholderPath() == key)
        return nullptr;

    if (auto* document = DocumentContext::getAudioMediator())
        return document->getOrCreateMosaic (key);
    return nullptr;
}
