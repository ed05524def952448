#include "app/HelpPages.h"
#include "app/MainContentComponent.h"
#include "base/AppContext.h"
#include "base/Dialogs.h"
#include "base/Folders.h"

HelpPages::HelpPages (MainContentComponent& contentToUse) : content (contentToUse) {}

HelpPages::~HelpPages()
{
    browser = nullptr;
    closingBrowsers.clear();
}

juce::File HelpPages::getAboutPage()
{
    return getDocumentationFolder().getChildFile ("about.html");
}

juce::File HelpPages::getHelpPage()
{
    return getDocumentationFolder().getChildFile ("index.html");
}

void HelpPages::showPage (const juce::File& page)
{
    if (! page.existsAsFile())
    {
        if (auto* d = AppContext::getDialogs())
            d->showMessage (Dialogs::Icon::warning, TRANS ("Page not found"),
                            TRANS ("The documentation page is missing:") + "\n" + page.getFullPathName());
        return;
    }

    content.hideSideBar();
    content.showSettingsWindow (false);
    if (browser == nullptr)
        browser = std::make_unique<HelpBrowser>();
    if (browser->getParentComponent() != &content)
    {
        content.addChildComponent (*browser);
        content.resized();
    }
    browser->setVisible (true);
    browser->toFront (false);
    browser->showPage (page);
}

void HelpPages::hide()
{
    // Hidden, the embedded browser would keep a core busy: it goes with its
    // page, and a new one is made when a page is shown again. It leaves the
    // screen at once, and memory once it is safe to delete.
    if (browser == nullptr)
        return;
    browser->setVisible (false);
    content.removeChildComponent (browser.get());
    auto* closing = closingBrowsers.add (browser.release());
    closing->whenSafeToDelete ([safe = juce::WeakReference<HelpPages> (this), closing]
    {
        if (safe != nullptr)
            safe->closingBrowsers.removeObject (closing);
    });
}

void HelpPages::layOut (juce::Rectangle<int> canvas)
{
    if (browser != nullptr)
        browser->setBounds (canvas);
}
