#include "audio/GestureAudioSource.h"
#include "model/Gesture.h"

GestureAudioSource::GestureAudioSource (Gesture& owner)
    : gesture (&owner)
{
}

GestureAudioSource::~GestureAudioSource()
{
    masterReference.clear();
}

void GestureAudioSource::setMosaic (AudioMosaic::Ptr newMosaic)
{
    {
        const juce::ScopedLock sl (lock);
        std::swap (mosaic, newMosaic);
    }
    // The previous sound is released here, outside the lock.
}

AudioMosaic::Ptr GestureAudioSource::getMosaic() const
{
    const juce::ScopedLock sl (lock);
    return mosaic;
}

Gesture* GestureAudioSource::getGesture() const
{
    return gesture.get();
}
