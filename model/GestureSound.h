#pragma once

#include <juce_events/juce_events.h>

#include "audio/analysis/AudioMosaic.h"
#include "base/GestureTiming.h"
#include "base/SoundLocation.h"

class GestureAudioSource;

// What a gesture sounds with: the analysed sound it plays (null for an
// oscillator) and, while a player exists, the GestureAudioSource made for the
// gesture, which the player owns. It hands the sound to the source, listens to
// a sound still being analysed on its gesture's behalf (the gesture hears the
// message), takes the sound again at the player's rate, and moves the source
// between the player's tracks.
//
// Message thread only. The source runs on the audio thread; it leaves the
// player (detach) before the gesture's data goes.
class GestureSound
{
public:
    GestureSound (juce::ChangeListener& soundListener, AudioMosaic::Ptr sound);
    ~GestureSound();

    // The document's analysed sound at that location.
    static AudioMosaic::Ptr lookUp (const SoundLocation& location);
    // The library location of a dragged description (the full path of an
    // existing file inside a library folder); an empty path when it names none.
    static SoundLocation libraryLocationOfDescription (const juce::String& description);

    // Makes the gesture's source (with a player only) and hands it the sound.
    void createSource (GestureTiming::Ptr timing, const juce::String& synthMethod, const juce::String& originalFile);
    GestureAudioSource* getAudioSource() const;
    // Moves the source to the player's track at that index; nothing without one.
    void moveSourceToTrack (int track);
    // The source leaves the player, which deletes it; the sound is no longer heard from.
    void detach();

    AudioMosaic::Ptr getMosaic() const { return mosaic; }
    // Keeps that sound and hands it to the source, no longer listening to the previous one.
    void setMosaic (AudioMosaic::Ptr newMosaic);
    // Whether the sound is still being analysed (or failed).
    bool waitsForAnalysis() const;
    // Lets the gesture hear the sound's change messages.
    void listenToSound();
    bool isSound (const juce::ChangeBroadcaster* source) const;
    // The sound can be heard now: the source makes its grain buffers.
    void soundIsAnalysed();

    // The document's analysis of this sound at the player's rate (requested
    // when not cached); null when it is the one kept or there is none.
    AudioMosaic::Ptr soundAtPlayerRate() const;
    // The document's sound at that location; null when it is the one kept or there is none.
    AudioMosaic::Ptr soundFor (const SoundLocation& location) const;

private:
    void stopListeningToSound();

    juce::ChangeListener& listener;
    AudioMosaic::Ptr mosaic;
    bool listeningToMosaic = false;
    juce::WeakReference<GestureAudioSource> audioSource;

    JUCE_DECLARE_NON_COPYABLE (GestureSound)
};
