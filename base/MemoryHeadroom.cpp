#include "base/MemoryHeadroom.h"

#include <new>
#include <sys/mman.h>

void MemoryHeadroom::ensure (juce::int64 bytes)
{
    if (bytes <= 0)
        return;

    // Mapped as the allocator maps a large block: it counts against the address
    // space limit and the system's commit charge alike.
    const auto size = (size_t) bytes;
    void* room = ::mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED)
        throw std::bad_alloc();
    ::munmap (room, size);
}
