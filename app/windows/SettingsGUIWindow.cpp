/*
 * Opens the settings window around a SettingsGUI that it does not own. The window restores its
 * place through SavedWindowPlace from the user settings and stores it there on destruction. Its
 * close button defers to the owner.
 */
#include "app/windows/SettingsGUIWindow.h"
#include "app/MainContentComponent.h"
#include "model/DocumentContext.h"
#include "model/DisplaySettings.h"
#include "app/windows/SettingsGUI.h"
#include "mixer/SavedWindowPlace.h"

namespace
{
juce::Colour backgroundColour()
{
    // The background is the display settings' colour 2 when document settings exist, otherwise a
    // fixed dark colour.
    if (auto* settings = DocumentContext::getDisplaySettings())
        return settings->colour (2);
    return juce::Colour (0xff0c0c0c);
}

juce::PropertiesFile* userSettings()
{
    auto* properties = AppContext::getApplicationProperties();
    // This is null when there are no application properties; restore and store then receive null.
    return properties != nullptr ? properties->getUserSettings() : nullptr;
}
} // namespace

SettingsGUIWindow::SettingsGUIWindow (MainContentComponent* ownerToUse, SettingsGUI* panel)
    : juce::DocumentWindow (TRANS ("Settings"), backgroundColour(),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true),
      owner (ownerToUse)
{
    // false keeps the window from resizing itself to follow the panel.
    setContentNonOwned (panel, false);
    setResizable (true, false);
    setResizeLimits (300, 400, 800, 1500);
    // (60, 60) is the default place, which the restore below may replace.
    setBounds (60, 60, getWidth(), getHeight());
    SavedWindowPlace::restore (*this, userSettings());
    setVisible (true);
}

SettingsGUIWindow::~SettingsGUIWindow()
{
    SavedWindowPlace::store (*this, userSettings());
    // The content is not owned, so it is only removed here and the owner's panel survives.
    clearContentComponent();
}

void SettingsGUIWindow::closeButtonPressed()
{
    if (owner != nullptr)
        owner->closeSettingsWindow();
}
