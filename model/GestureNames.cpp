/*
 * Counts how many gestures carry each display name and keeps, for each base, a number from which
 * firstFree starts counting. remove lowers that number when a freed "base-N" lies below it, so a
 * freed number is offered again.
 */
#include "model/GestureNames.h"

void GestureNames::clear()
{
    counts.clear();
    firstUntried.clear();
}

void GestureNames::add (const juce::String& name)
{
    ++counts[name];
}

void GestureNames::remove (const juce::String& name)
{
    const auto found = counts.find (name);
    if (found == counts.end())
        return;

    if (--found->second > 0)
        return;
    counts.erase (found);

    // A freed "base-N" is free again for that base: the search restarts there.
    const int dash = name.lastIndexOfChar ('-');
    if (dash < 0)
        return;
    const auto suffix = name.substring (dash + 1);
    const int number = suffix.getIntValue();
    // Only plain positive numbers count; "voice-03", "voice-0" and "voice-3a" leave the hint
    // unchanged.
    if (number <= 0 || juce::String (number) != suffix)
        return;

    const auto hint = firstUntried.find (name.substring (0, dash));
    if (hint != firstUntried.end() && hint->second > number)
        hint->second = number;
}

bool GestureNames::isTaken (const juce::String& name) const
{
    return counts.find (name) != counts.end();
}

juce::String GestureNames::firstFree (const juce::String& base)
{
    if (! isTaken (base))
        return base;

    auto& untried = firstUntried[base];
    // Example: with "voice" and "voice-1" taken and no hint yet, the search tries 1, returns
    // "voice-2" and stores 2. The returned name stays free until add is called with it.
    for (int number = juce::jmax (1, untried);; ++number)
    {
        auto candidate = base + "-" + juce::String (number);
        if (! isTaken (candidate))
        {
            untried = number;
            return candidate;
        }
    }
}
