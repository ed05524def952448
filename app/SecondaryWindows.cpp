/*
 * Owns the main content's secondary windows and creates, shows and deletes them on request. The
 * language window lives as long as this object. The settings and plug-in list windows are made
 * when first shown and deleted when closed. The mixer window is created by createMixTableWindow
 * and held through a reference count. Destruction drops the language and settings windows first,
 * then the player windows.
 */
#include "app/SecondaryWindows.h"
#include "app/SondrelApp.h"
#include "app/windows/LanguageSettingsWindow.h"
#include "app/windows/SettingsGUIWindow.h"
#include "audio/SoundsPlayer.h"
#include "mixer/AvailablePluginListWindow.h"
#include "mixer/MixTableWindow.h"

namespace
{
// NEEDS_TRANS only marks the text for translation; the English text itself is passed on.
const char* const languageWindowTitle = NEEDS_TRANS ("Language Settings");
} // namespace

SecondaryWindows::SecondaryWindows (MainContentComponent& contentToUse, juce::AudioDeviceManager& devices,
                                    SoundsPlayer* playerToUse, SettingsGUI* panel)
    : content (contentToUse), deviceManager (devices), player (playerToUse), settingsPanel (panel)
{
    languageWindow = std::make_unique<LanguageSettingsWindow> (languageWindowTitle, juce::Colour (0xff808080),
                                                               juce::DocumentWindow::closeButton);
    languageWindow->setAlwaysOnTop (true);
    languageWindow->centreWithSize (300, 200);
}

SecondaryWindows::~SecondaryWindows()
{
    languageWindow = nullptr;
    settingsWindow = nullptr;
    closePlayerWindows();
}

void SecondaryWindows::createMixTableWindow()
{
    // No window is made without a running application or a player, so getMixTableWindow may return
    // null.
    if (SondrelApp::getApp() != nullptr && player != nullptr)
    {
        // Assigning replaces any earlier mixer, which is released when its last reference goes.
        mixTableWindow = new MixTableWindow (*player, SondrelApp::getPluginFormatManager(), deviceManager);
        mixTableWindow->setUsingNativeTitleBar (true);
        mixTableWindow->setSize (1400, 200);
    }
}

void SecondaryWindows::closePlayerWindows()
{
    pluginListWindow = nullptr;
    mixTableWindow = nullptr;
}

void SecondaryWindows::showSettingsWindow (bool create)
{
    if (settingsWindow == nullptr)
    {
        // With create false, a missing window stays missing and nothing is shown.
        if (! create || settingsPanel == nullptr)
            return;
        settingsWindow = std::make_unique<SettingsGUIWindow> (&content, settingsPanel);
    }
    // Asked for, the window takes the keyboard focus; brought up along with another
    // action (a toolbar button), it leaves the focus where it is.
    settingsWindow->toFront (create);
}

void SecondaryWindows::closeSettingsWindow()
{
    settingsWindow = nullptr;
}

void SecondaryWindows::showSettingsWindowWithoutDevice()
{
    // Opens the settings only when no audio device is open, so the user can choose one.
    if (deviceManager.getCurrentAudioDevice() == nullptr)
        showSettingsWindow (true);
}

void SecondaryWindows::showPluginListWindow()
{
    // The list's close callback deletes the window through closePluginListWindow, and the next
    // show builds a fresh one.
    if (pluginListWindow == nullptr && player != nullptr)
        pluginListWindow = std::make_unique<AvailablePluginListWindow> (SondrelApp::getPluginFormatManager(),
                                                                        player->getKnownPluginList(),
                                                                        [this] { closePluginListWindow(); });
    if (pluginListWindow != nullptr)
        pluginListWindow->toFront (true);
}

void SecondaryWindows::closePluginListWindow()
{
    pluginListWindow = nullptr;
}

MixTableWindow* SecondaryWindows::getMixTableWindow() const
{
    return mixTableWindow.get();
}

void SecondaryWindows::showMixTableWindow()
{
    // Does nothing when createMixTableWindow made no window.
    if (mixTableWindow != nullptr)
    {
        mixTableWindow->setVisible (true);
        mixTableWindow->toFront (true);
    }
}

void SecondaryWindows::showLanguageWindow()
{
    if (languageWindow == nullptr)
        return;
    // Each show re-centres the window at 300 by 200, undoing any earlier move or resize.
    languageWindow->centreWithSize (300, 200);
    languageWindow->setResizable (true, false);
    languageWindow->setUsingNativeTitleBar (true);
    languageWindow->setVisible (true);
    languageWindow->toFront (true);
}

void SecondaryWindows::retranslate()
{
    if (settingsWindow != nullptr)
        settingsWindow->setName (TRANS ("Settings"));
    if (pluginListWindow != nullptr)
        pluginListWindow->setName (TRANS ("Available Plugins"));
    if (languageWindow != nullptr)
        languageWindow->retranslate();
}
