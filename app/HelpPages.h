#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "app/HelpBrowser.h"

class MainContentComponent;

// The local help and about pages, shown in an embedded browser over the main
// content's canvas. The browser is made on first use and goes when hidden.
//
// Message thread only.
class HelpPages
{
public:
    explicit HelpPages (MainContentComponent& content);
    ~HelpPages();

    static juce::File getAboutPage();
    static juce::File getHelpPage();

    // Hides the side bar and shows the page over the canvas; a missing page is only reported.
    void showPage (const juce::File& page);
    void hide();
    // Places the browser over the canvas's area of the content.
    void layOut (juce::Rectangle<int> canvas);

private:
    MainContentComponent& content;
    std::unique_ptr<HelpBrowser> browser;
    juce::OwnedArray<HelpBrowser> closingBrowsers; // hidden, deleted once safe

    JUCE_DECLARE_WEAK_REFERENCEABLE (HelpPages)
    JUCE_DECLARE_NON_COPYABLE (HelpPages)
};
