#include "app/HelpBrowser.h"

namespace
{
// How long a browser may wait for its page before it is deleted anyway.
constexpr int longestWaitForPage = 30000;
} // namespace

HelpBrowser::~HelpBrowser() = default;

void HelpBrowser::showPage (const juce::File& page)
{
    loading = true;
    goToURL (juce::URL (page).toString (false));
}

void HelpBrowser::whenSafeToDelete (std::function<void()> callback)
{
    onSafeToDelete = std::move (callback);
    if (! loading)
    {
        callBackSoon();
        return;
    }
    juce::Timer::callAfterDelay (longestWaitForPage, [weak = juce::WeakReference<HelpBrowser> (this)]
    {
        if (auto* self = weak.get())
            self->callBackSoon();
    });
}

bool HelpBrowser::pageAboutToLoad (const juce::String&)
{
    loading = true;
    return true;
}

void HelpBrowser::pageFinishedLoading (const juce::String&)
{
    loadingEnded();
}

bool HelpBrowser::pageLoadHadNetworkError (const juce::String&)
{
    loadingEnded();
    return true;
}

void HelpBrowser::loadingEnded()
{
    loading = false;
    if (onSafeToDelete != nullptr)
        callBackSoon();
}

void HelpBrowser::callBackSoon()
{
    // Never from inside one of the browser's own event handlers: after them.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<HelpBrowser> (this)]
    {
        if (auto* self = weak.get())
            if (auto callback = std::exchange (self->onSafeToDelete, nullptr))
                callback();
    });
}
