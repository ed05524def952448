#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

extern char** environ;

// What the tests that start the program share: the environment they give it, a
// wait on what it does, and a look at the temporary folders it leaves.

// Polls the condition every 100 ms until it holds or the seconds have passed; whether it held.
template <typename Condition>
inline bool waitUntil (Condition condition, double seconds)
{
    const double end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    for (;;)
    {
        if (condition())
            return true;
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        juce::Thread::sleep (100);
    }
}

// The names of the programs' temporary folders in tmp ("Sondrel-" and 16
// hex digits; not those still being made, under a hidden name), sorted.
inline juce::StringArray temporaryFolders (const juce::File& tmp)
{
    juce::StringArray names;
    for (auto& folder : tmp.findChildFiles (juce::File::findDirectories, false, "Sondrel-*"))
    {
        const auto digits = folder.getFileName().fromFirstOccurrenceOf ("Sondrel-", false, false);
        if (digits.length() == 16 && digits.containsOnly ("0123456789abcdef"))
            names.add (folder.getFileName());
    }
    names.sort (false);
    return names;
}

// The environment of a program a test starts: the test's own, without its XDG_
// variables and those the changes name; each change "NAME=value" is then set
// (a bare "NAME" is only removed).
class ProgramEnvironment
{
public:
    explicit ProgramEnvironment (const juce::StringArray& changes)
    {
        for (char** e = environ; *e != nullptr; ++e)
        {
            const auto name = juce::String (*e).upToFirstOccurrenceOf ("=", false, false);
            bool changed = name.startsWith ("XDG_");
            for (auto& change : changes)
                changed = changed || change.upToFirstOccurrenceOf ("=", false, false) == name;
            if (! changed)
                entries.push_back (*e);
        }
        for (auto& change : changes)
            if (change.containsChar ('='))
                entries.push_back (change.toStdString());
        for (auto& entry : entries)
            pointers.push_back (entry.data());
        pointers.push_back (nullptr);
    }

    // For posix_spawn; lives as long as this.
    char** get() { return pointers.data(); }

private:
    std::vector<std::string> entries;
    std::vector<char*> pointers;
};
