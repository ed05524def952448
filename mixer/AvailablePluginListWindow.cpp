/*
 * Opens the framework's plug-in list and scanning component in its own window. Its
 * dead-man's-pedal file and user settings come from the application properties when they exist.
 * The window's place is restored when it opens and stored when it is destroyed, and its close
 * button only calls the owner's callback.
 */
#include "mixer/AvailablePluginListWindow.h"
#include "mixer/SavedWindowPlace.h"
#include "base/AppContext.h"

namespace
{
juce::PropertiesFile* userSettings()
{
    // Null when no application properties are installed; every caller passes that null on or
    // checks it.
    if (auto* properties = AppContext::getApplicationProperties())
        return properties->getUserSettings();
    return nullptr;
}
} // namespace

juce::File AvailablePluginListWindow::getDeadMansPedalFile()
{
    if (auto* settings = userSettings())
        return settings->getFile().getSiblingFile ("RecentlyCrashedPluginsList");
    // With no user settings there is no pedal file, and an empty File is handed to the list
    // component.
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
    // Called after the default position, so a saved place replaces (60, 60).
    SavedWindowPlace::restore (*this, userSettings());
    setVisible (true);
}

AvailablePluginListWindow::~AvailablePluginListWindow()
{
    SavedWindowPlace::store (*this, userSettings());
    // The owned list component is deleted here, while the window is still fully built.
    clearContentComponent();
}

void AvailablePluginListWindow::closeButtonPressed()
{
    // The owner deletes this window: the call runs from a copy.
    if (auto close = onClose)
        close();
}
