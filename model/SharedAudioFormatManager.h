#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include "model/SoundLocation.h"

// The program-wide audio-format manager, shared through juce::SharedResourcePointer.
class SharedAudioFormatManager : public juce::AudioFormatManager
{
public:
    SharedAudioFormatManager();

    // A reader for the sound, or null when its file can't be opened or read.
    std::unique_ptr<juce::AudioFormatReader> createSoundReader (const SoundLocation& location);
};
