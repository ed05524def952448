#include "mixer/AvailablePluginListWindow.h"
#include "model/AppContext.h"

namespace
{
juce::PropertiesFile* userSettings()
{
    if (auto* properties = AppContext::getApplicationProperties())
        return properties->getUserSettings();
    return nullptr;
}
} // namespace

juce::File AvailablePluginListWindow::getDeadMansPedalFile()
{
    if (auto* settings = userSettings())
        return settings->getFile().getSiblingFile ("RecentlyCrashedPluginsList");
    return {};
}

AvailablePluginListWindow::AvailablePluginListWindow (juce::AudioPluginFormatManager& formatManager,
                                                      juce::KnownPluginList& knownPlugins, std::function<void()> close)
    : juce::DocumentWindow (TRANS ("Available Plugins"),
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      onClose (std::move (close))
{
    setContentOwned (new juce::PluginListComponent (formatManager, knownPlugins, getDeadMansPedalFile(), userSettings(), true),
                     true);
    setResizable (true, false);
    setResizeLimits (300, 400, 800, 1500);
    setTopLeftPosition (60, 60);

    if (auto* settings = userSettings())
        restoreWindowStateFromString (settings->getValue ("listWindowPos"));
    setVisible (true);
}

AvailablePluginListWindow::~AvailablePluginListWindow()
{
    if (auto* settings = userSettings())
        settings->setValue ("listWindowPos", getWindowStateAsString());
    clearContentComponent();
}

void AvailablePluginListWindow::closeButtonPressed()
{
    // The owner deletes this window: the call runs from a copy.
    if (auto close = onClose)
        close();
}
