#pragma once

#include <juce_core/juce_core.h>

#include <unordered_map>

// The display names a set of gestures carries, indexed so that a free name is
// found without trying every number again: how many gestures carry each name,
// and for each base the number below which every "base-N" is known taken.
class GestureNames
{
public:
    void clear();
    void add (const juce::String& name);
    void remove (const juce::String& name);
    bool isTaken (const juce::String& name) const;

    // The base itself when no gesture carries it, else "base-N" with the
    // smallest positive N no gesture carries.
    juce::String firstFree (const juce::String& base);

private:
    struct Hash
    {
        size_t operator() (const juce::String& s) const noexcept { return (size_t) s.hashCode64(); }
    };

    std::unordered_map<juce::String, int, Hash> counts;
    std::unordered_map<juce::String, int, Hash> firstUntried;
};
