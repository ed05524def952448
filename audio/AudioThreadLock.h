#pragma once

#include <juce_core/juce_core.h>

// The lock under which the audio thread walks an object: the player's callback
// lock, handed to the object (a track, a gesture source, the master mix) by the
// player that plays it; none while no player does. The object's message-thread
// changes of what a block reads take it through Scoped, and are plain changes
// without one. Set and read on the message thread only.
class AudioThreadLock
{
public:
    void set (const juce::CriticalSection* callbackLock) noexcept { lock = callbackLock; }
    const juce::CriticalSection* get() const noexcept { return lock; }

    class Scoped
    {
    public:
        explicit Scoped (const AudioThreadLock& owner) noexcept : lock (owner.lock)
        {
            if (lock != nullptr)
                lock->enter();
        }
        ~Scoped()
        {
            if (lock != nullptr)
                lock->exit();
        }

    private:
        const juce::CriticalSection* lock;
        JUCE_DECLARE_NON_COPYABLE (Scoped)
    };

private:
    const juce::CriticalSection* lock = nullptr;
};
