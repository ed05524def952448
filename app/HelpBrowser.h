#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

// The embedded browser of the help pages.
//
// JUCE's Linux browser reads its page's events on a thread of its own, which
// waits for the message thread to handle each one; deleting the browser waits
// for that thread. Deleted while an event is on its way (a page still loading),
// the two would wait on each other for ever. So its owner hides a browser it
// lets go at once and deletes it only when told it is safe.
class HelpBrowser : public juce::WebBrowserComponent
{
public:
    HelpBrowser() = default;
    ~HelpBrowser() override;

    void showPage (const juce::File& page);
    bool isLoading() const { return loading; }

    // Calls back on the message thread, after the browser's own event handlers,
    // once its page has finished loading (at once when none is loading), or a
    // while after should the page never say it has.
    void whenSafeToDelete (std::function<void()> callback);

private:
    bool pageAboutToLoad (const juce::String& url) override;
    void pageFinishedLoading (const juce::String& url) override;
    bool pageLoadHadNetworkError (const juce::String& error) override;
    void loadingEnded();
    void callBackSoon();

    bool loading = false;
    std::function<void()> onSafeToDelete;

    JUCE_DECLARE_WEAK_REFERENCEABLE (HelpBrowser)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpBrowser)
};
