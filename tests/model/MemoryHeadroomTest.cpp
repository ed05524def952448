/*
 * Checks that MemoryHeadroom::ensure accepts sizes from -1 bytes up to 64 MB and throws
 * std::bad_alloc for 2^62 bytes and for the largest int64.
 */
#include "common/TestContext.h"
#include "base/MemoryHeadroom.h"

#include <limits>
#include <new>

TEST (MemoryHeadroom, ThrowsOnlyWhenTheRoomCannotBeMapped)
{
    for (juce::int64 bytes : { (juce::int64) -1, (juce::int64) 0, (juce::int64) 1, (juce::int64) 64 << 20 })
        EXPECT_NO_THROW (MemoryHeadroom::ensure (bytes)) << bytes;

    // More than any address space holds.
    for (juce::int64 bytes : { (juce::int64) 1 << 62, std::numeric_limits<juce::int64>::max() })
        EXPECT_THROW (MemoryHeadroom::ensure (bytes), std::bad_alloc) << bytes;
}
