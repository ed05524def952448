#pragma once

#include "base/SafeXml.h"

#include <atomic>
#include <new>
#include <sys/resource.h>
#include <unistd.h>

// What the tests of the loaders' limits share: files of a given size that cost
// no disk, the process's peak memory, and loads that run out of memory.
namespace loadlimits
{
// Sets the file's size: what it holds stays, a hole of zero bytes (no disk
// taken) fills the rest, or the end is cut off.
inline bool resize (const juce::File& file, juce::int64 size)
{
    if (! file.existsAsFile() && ! file.create())
        return false;
    return ::truncate (file.getFullPathName().toRawUTF8(), (off_t) size) == 0;
}

// The most memory the process has held so far, in bytes.
inline juce::int64 peakResidentBytes()
{
    rusage usage {};
    ::getrusage (RUSAGE_SELF, &usage);
    return (juce::int64) usage.ru_maxrss * 1024;
}

// While it lives, every load through SafeXml throws std::bad_alloc, as a
// machine out of memory would, once it has built that many elements.
class ScopedOutOfMemory
{
public:
    explicit ScopedOutOfMemory (int elementsBuilt = 0)
    {
        remaining = elementsBuilt;
        SafeXml::elementBuilt = [] {
            if (remaining.fetch_sub (1) <= 0)
                throw std::bad_alloc();
        };
    }

    ~ScopedOutOfMemory() { SafeXml::elementBuilt = nullptr; }

private:
    static inline std::atomic<int> remaining { 0 };

    JUCE_DECLARE_NON_COPYABLE (ScopedOutOfMemory)
};
} // namespace loadlimits
