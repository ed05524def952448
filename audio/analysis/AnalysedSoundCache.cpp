#include "audio/analysis/AnalysedSoundCache.h"
#include "base/AppContext.h"
#include "base/Dialogs.h"
#include "base/SharedAudioFormatManager.h"

AnalysedSoundCache::AnalysedSoundCache() = default;

AnalysedSoundCache::~AnalysedSoundCache()
{
    for (auto* mosaic : listenedTo)
        mosaic->removeChangeListener (this);
    listenedTo.clear();
    pool.removeAllJobs (true, 10000);
    sounds.clear();
}

AudioMosaic::Ptr AnalysedSoundCache::getOrCreate (const juce::String& placeholderPath, double sampleRate)
{
    const auto key = placeholderPath + "@" + juce::String (sampleRate);
    if (sounds.contains (key))
        return sounds[key];

    juce::SharedResourcePointer<SharedAudioFormatManager> formats;
    const auto location = SoundLocation::fromPlaceholderPath (placeholderPath);
    auto reader = formats->createSoundReader (location);
    const bool opened = reader != nullptr;

    AudioMosaic::Ptr mosaic (new AudioMosaic (placeholderPath, std::move (reader), pool, sampleRate));
    sounds.set (key, mosaic);

    // A file that is there but that no format reads holds no audio; the
    // analysis of one that opened says what it found when it ends.
    if (opened)
    {
        // Its message comes later on this thread, whenever the analysis ends.
        listenedTo.add (mosaic);
        mosaic->addChangeListener (this);
    }
    else if (createSoundInputStream (location) != nullptr)
    {
        tellOnce (placeholderPath, AudioMosaic::problemNoAudio);
    }
    return mosaic;
}

void AnalysedSoundCache::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    for (auto* mosaic : listenedTo)
    {
        if (mosaic != source || mosaic->getState() < AudioMosaic::stateAnalysed)
            continue;

        mosaic->removeChangeListener (this);
        const auto path = mosaic->getPlaceholderPath();
        const int problem = mosaic->getProblem();
        listenedTo.removeObject (mosaic);
        if (problem != AudioMosaic::problemNone)
            tellOnce (path, problem);
        return;
    }
}

void AnalysedSoundCache::tellOnce (const juce::String& placeholderPath, int problem)
{
    auto* dialogs = AppContext::getDialogs();
    if (dialogs == nullptr || told.contains (placeholderPath))
        return;
    told.add (placeholderPath);

    const auto name = SoundLocation::fromPlaceholderPath (placeholderPath).path;
    if (problem == AudioMosaic::problemDamaged)
        dialogs->showMessage (Dialogs::Icon::warning, TRANS ("Damaged sound file"),
                              TRANS ("The sound file is shorter than its header says: only the part it holds is used.")
                                  + "\n" + name);
    else
        dialogs->showMessage (Dialogs::Icon::warning, TRANS ("No audio in the file"),
                              TRANS ("The file holds no audio that can be read: it stays silent.") + "\n" + name);
}
