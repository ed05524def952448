/*
 * Registers the basic audio formats once, at construction. It opens sound readers through
 * createSoundInputStream, and the reader takes over the stream.
 */
#include "model/SharedAudioFormatManager.h"

SharedAudioFormatManager::SharedAudioFormatManager()
{
    registerBasicFormats();
}

std::unique_ptr<juce::AudioFormatReader> SharedAudioFormatManager::createSoundReader (const SoundLocation& location)
{
    if (createSoundInputStream (location) == nullptr)
        return nullptr;

    auto stream = createSoundInputStream (location);
    if (stream == nullptr)
        return nullptr;

    return std::unique_ptr<juce::AudioFormatReader> (createReaderFor (std::move (stream)));
}
