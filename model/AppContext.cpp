/*
 * Holds one process-wide AppContext pointer that install sets and current reads with
 * release/acquire ordering.
 */
#include "model/AppContext.h"

#include <atomic>

namespace
{
std::atomic<AppContext*> installedContext { nullptr };
}

AppContext* AppContext::current()
{
    return installedContext.load (std::memory_order_acquire);
}

void AppContext::install (AppContext* context)
{
    installedContext.store (context, std::memory_order_release);
}
