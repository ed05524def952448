#include "audio/analysis/AnalysedSoundCache.h"
#include "model/SharedAudioFormatManager.h"

AnalysedSoundCache::AnalysedSoundCache() = default;

AnalysedSoundCache::~AnalysedSoundCache()
{
    pool.removeAllJobs (true, 10000);
    sounds.clear();
}

AudioMosaic::Ptr AnalysedSoundCache::getOrCreate (const juce::String& placeholderPath, double sampleRate)
{
    const auto key = placeholderPath + "@" + juce::String (sampleRate);
    if (sounds.contains (key))
        return sounds[key];

    juce::SharedResourcePointer<SharedAudioFormatManager> formats;
    auto reader = formats->createSoundReader (SoundLocation::fromPlaceholderPath (placeholderPath));

    AudioMosaic::Ptr mosaic (new AudioMosaic (placeholderPath, std::move (reader), pool, sampleRate));
    sounds.set (key, mosaic);
    return mosaic;
}
