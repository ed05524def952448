#pragma once

#include <cstdlib>
#include <dlfcn.h>

// The definition of a symbol that the one replacing it in a test program hands
// on to: the next in the search order (the sanitizer's or the C library's).
template <typename Function>
Function nextDefinition (const char* symbol)
{
    auto* found = dlsym (RTLD_NEXT, symbol);
    if (found == nullptr)
        std::abort();
    return reinterpret_cast<Function> (found);
}
