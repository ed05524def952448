/*
 * Keeps the installed context in one atomic pointer; the static accessors read through it and fall
 * back to null or 0 when none is installed.
 */
#include "base/AppContext.h"

#include <atomic>

namespace
{
std::atomic<AppContext*> installedContext { nullptr };

template <typename T>
T fromContext (T AppContext::* member)
{
    auto* context = AppContext::current();
    return context != nullptr ? context->*member : T {};
}
} // namespace

AppContext* AppContext::current()
{
    // Acquire pairs with install's release, so a thread that sees the pointer also sees the fields
    // written before it was installed.
    return installedContext.load (std::memory_order_acquire);
}

void AppContext::install (AppContext* context)
{
    installedContext.store (context, std::memory_order_release);
}

juce::ApplicationProperties* AppContext::getApplicationProperties() { return fromContext (&AppContext::properties); }
Dialogs* AppContext::getDialogs()                                  { return fromContext (&AppContext::dialogs); }
int AppContext::getToolMode()                                      { return fromContext (&AppContext::toolMode); }

void AppContext::setToolMode (int mode)
{
    if (auto* context = current())
        context->toolMode = mode;
}
