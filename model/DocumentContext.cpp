/*
 * Keeps the installed document context in an atomic pointer next to the base AppContext's own
 * install, and answers lookups only while both still name the same record. The static getters
 * return one service of that record, or null.
 */
#include "model/DocumentContext.h"

#include <atomic>

namespace
{
std::atomic<DocumentContext*> installedContext { nullptr };

// Reads one service pointer of the current record through a pointer to member.
template <typename T>
T* fromContext (T* DocumentContext::* member)
{
    auto* context = DocumentContext::current();
    return context != nullptr ? context->*member : nullptr;
}
} // namespace

DocumentContext* DocumentContext::current()
{
    auto* context = installedContext.load (std::memory_order_acquire);
    // If a plain AppContext has been installed since, the stale pointer no longer matches
    // AppContext::current and null is returned.
    return context != nullptr && AppContext::current() == context ? context : nullptr;
}

void DocumentContext::install (DocumentContext* context)
{
    installedContext.store (context, std::memory_order_release);
    AppContext::install (context);
}

AudioMediator* DocumentContext::getAudioMediator()     { return fromContext (&DocumentContext::audioMediator); }
SoundsPlayer* DocumentContext::getSoundsPlayer()       { return fromContext (&DocumentContext::soundsPlayer); }
DisplaySettings* DocumentContext::getDisplaySettings() { return fromContext (&DocumentContext::displaySettings); }
