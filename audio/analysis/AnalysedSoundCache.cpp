/*
 * Keeps one analysed sound for each placeholder path and sample rate, creating it on first request
 * so that its constructor queues the analysis on the cache's pool. A sound whose file opened is
 * listened to until its state reaches analysed or failed; then the listener comes off, and any
 * problem found becomes one warning for that path. A sound that could not be opened is warned
 * about at once, from what stands at its path. dropUnusedAnalyses and the destructor stop the
 * analyses before the sounds are released.
 */
#include "audio/analysis/AnalysedSoundCache.h"
#include "base/AppContext.h"
#include "base/Dialogs.h"
#include "base/SharedAudioFormatManager.h"

AnalysedSoundCache::AnalysedSoundCache() = default;

// Listeners come off first, so that no change message reaches a cache that is going. All jobs are
// out of the pool before the map lets the sounds go.
AnalysedSoundCache::~AnalysedSoundCache()
{
    for (auto* mosaic : listenedTo)
        mosaic->removeChangeListener (this);
    listenedTo.clear();
    pool.removeAllJobs (true, -1); // every job is asked to stop first, then each is waited for
    sounds.clear();
}

void AnalysedSoundCache::dropUnusedAnalyses()
{
    // Held here to the end, so that all are asked to stop before the first is waited for.
    juce::ReferenceCountedArray<AudioMosaic> all;
    // keys and all are filled in the same order, so keys[i] is the map key of all[i].
    juce::StringArray keys;
    for (juce::HashMap<juce::String, AudioMosaic::Ptr>::Iterator i (sounds); i.next();)
    {
        keys.add (i.getKey());
        all.add (i.getValue());
    }

    for (int i = 0; i < all.size(); ++i)
    {
        auto* mosaic = all.getObjectPointerUnchecked (i);
        // Only these holders may count: a listened-to sound with a reference count of 3 is
        // dropped, while at 4 something else holds it and it stays.
        const int holders = 2 + (listenedTo.contains (mosaic) ? 1 : 0); // the cache, the list above, the listener's list
        if (mosaic->getState() >= AudioMosaic::stateAnalysed || mosaic->getReferenceCount() > holders)
            continue;

        mosaic->removeChangeListener (this);
        listenedTo.removeObject (mosaic);
        // Asked to stop without waiting; once it is removed from the map, all is its last holder.
        mosaic->stopAnalysis();
        sounds.remove (keys[i]);
    }
}

AudioMosaic::Ptr AnalysedSoundCache::getOrCreate (const juce::String& placeholderPath, double sampleRate)
{
    // Each rate makes its own key, so one file at two rates is two sounds with two analyses.
    const auto key = placeholderPath + "@" + juce::String (sampleRate);
    if (sounds.contains (key))
        return sounds[key];

    juce::SharedResourcePointer<SharedAudioFormatManager> formats;
    const auto location = SoundLocation::fromPlaceholderPath (placeholderPath);
    bool readFailed = false;
    auto reader = formats->createSoundReader (location, &readFailed);
    const bool opened = reader != nullptr;

    // A null reader still yields a sound that has failed at once, and it is cached, so later
    // requests for this key return it and never open the file again.
    AudioMosaic::Ptr mosaic (new AudioMosaic (placeholderPath, std::move (reader), pool, sampleRate));
    sounds.set (key, mosaic);

    // The analysis of a file that opened says what it found when it ends; of
    // one that did not, a read that failed says why, else what stands at its
    // path (nothing is opened again): a file that no format reads holds no audio.
    if (opened)
    {
        // Its message comes later on this thread, whenever the analysis ends;
        // one that ended before we listened sent its message to no one.
        listenedTo.add (mosaic);
        mosaic->addChangeListener (this);
        if (mosaic->getState() >= AudioMosaic::stateAnalysed)
            changeListenerCallback (mosaic.get());
    }
    else if (readFailed)
    {
        tellOnce (placeholderPath, Trouble::unreadable);
    }
    else
    {
        switch (location.findSoundFile())
        {
            case StoredPathTarget::file:    tellOnce (placeholderPath, Trouble::noAudio); break;
            case StoredPathTarget::nothing: tellOnce (placeholderPath, Trouble::missing); break;
            case StoredPathTarget::refused: tellOnce (placeholderPath, Trouble::notAFile); break;
        }
    }
    return mosaic;
}

void AnalysedSoundCache::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    for (auto* mosaic : listenedTo)
    {
        // Messages from other sounds, or from this one before it has ended (state below analysed),
        // are ignored, and the sound stays in listenedTo.
        if (mosaic != source || mosaic->getState() < AudioMosaic::stateAnalysed)
            continue;

        mosaic->removeChangeListener (this);
        const auto path = mosaic->getPlaceholderPath();
        const int problem = mosaic->getProblem();
        listenedTo.removeObject (mosaic);
        // problemNoAudio, and any value not named, is told as noAudio.
        if (problem != AudioMosaic::problemNone)
            tellOnce (path,
                      problem == AudioMosaic::problemDamaged         ? Trouble::damaged
                      : problem == AudioMosaic::problemChangesFormat ? Trouble::changesFormat
                      : problem == AudioMosaic::problemTooLong       ? Trouble::tooLong
                      : problem == AudioMosaic::problemSampleSize    ? Trouble::sampleSize
                      : problem == AudioMosaic::problemUnreadable    ? Trouble::unreadable
                                                                     : Trouble::noAudio,
                      mosaic->getSourceBitsPerSample());
        // Returns at once, because removeObject has changed the array being walked.
        return;
    }
}

void AnalysedSoundCache::tellOnce (const juce::String& placeholderPath, Trouble trouble, unsigned int bitsPerSample)
{
    // Without dialogs nothing is recorded, so a later call can still tell. A path told once is
    // never told again, whatever its rate or trouble.
    if (AppContext::getDialogs() == nullptr || told.contains (placeholderPath))
        return;
    told.add (placeholderPath);
    tell (SoundLocation::fromPlaceholderPath (placeholderPath), trouble, bitsPerSample);
}

void AnalysedSoundCache::tellUnreadable (const SoundLocation& sound)
{
    tell (sound, Trouble::unreadable, 0);
}

// Static, so that tellUnreadable can warn without a cache; unlike tellOnce, it warns on every
// call.
void AnalysedSoundCache::tell (const SoundLocation& sound, Trouble trouble, unsigned int bitsPerSample)
{
    auto* dialogs = AppContext::getDialogs();
    if (dialogs == nullptr)
        return;

    juce::String title, text;
    switch (trouble)
    {
        case Trouble::damaged:
            title = TRANS ("Damaged sound file");
            text = TRANS ("The sound file is shorter than its header says: only the part it holds is used.");
            break;
        case Trouble::changesFormat:
            title = TRANS ("Sound file changes format");
            text = TRANS ("The sound file changes its sample rate or its channels part way: only its first part is used.");
            break;
        case Trouble::noAudio:
            title = TRANS ("No audio in the file");
            text = TRANS ("The file holds no audio that can be read: it stays silent.");
            break;
        case Trouble::tooLong:
            title = TRANS ("Sound file too long");
            text = TRANS ("The sound is longer than can be analysed on this machine: it stays silent.");
            break;
        case Trouble::sampleSize:
            title = TRANS ("Unsupported sample size");
            // BITS is replaced after translation, so a translated text must keep that token; 24
            // gives "samples have 24 bits".
            text = TRANS ("The sound file's samples have BITS bits, a size that cannot be read: it stays silent.")
                       .replace ("BITS", juce::String (bitsPerSample));
            break;
        case Trouble::unreadable:
            title = TRANS ("Unreadable sound file");
            text = TRANS ("The sound file could not be read, for an error of the disk or of the file system: "
                          "it stays silent.");
            break;
        case Trouble::missing:
            title = TRANS ("Missing sound file");
            text = TRANS ("The sound file is not in its library: it stays silent.");
            break;
        case Trouble::notAFile:
            title = TRANS ("Not a sound file");
            text = TRANS ("The sound names no regular file inside its library, but a folder, a device, a pipe "
                          "or a path that leads out of it: it stays silent.");
            break;
    }
    dialogs->showMessage (Dialogs::Icon::warning, title, text + "\n" + sound.path);
}
