#pragma once

#include <juce_core/juce_core.h>

// Asks, before work that makes many small allocations, for the memory the work
// is expected to take, in one piece, and gives it back at once (no page of it
// is touched). The framework's containers do not throw when their memory runs
// out, they fail on the null pointer: work that could run out is refused here
// instead, with std::bad_alloc, which a loader catches before anything changed.
struct MemoryHeadroom
{
    // Throws std::bad_alloc when that many bytes cannot be mapped now.
    static void ensure (juce::int64 bytes);
};
