#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

class MainContentComponent;
class SoundsPlayer;
class SettingsGUI;
class SettingsGUIWindow;
class AvailablePluginListWindow;
class MixTableWindow;
class LanguageSettingsWindow;

// The main content's secondary windows: the settings window (made on demand,
// deleted when closed), the available plug-ins' list (likewise), the mixer and
// the language window. The settings window borrows the content's settings panel.
//
// Message thread only.
class SecondaryWindows
{
public:
    // The settings window closes through the content, which it is given.
    SecondaryWindows (MainContentComponent& content, juce::AudioDeviceManager& devices, SoundsPlayer* player,
                      SettingsGUI* settingsPanel);
    ~SecondaryWindows();

    // The program's one mixer window; a content built without the application
    // (a test's) opens no windows of its own.
    void createMixTableWindow();
    // The windows that reach the player: the plug-in list, then the mixer.
    void closePlayerWindows();

    // Brings the settings window to the front, creating it first when there is none and create is true.
    void showSettingsWindow (bool create);
    void closeSettingsWindow();
    // Shows the settings window when the device manager has no open device.
    void showSettingsWindowWithoutDevice();
    void showPluginListWindow();
    void closePluginListWindow();
    void showMixTableWindow();
    void showLanguageWindow();

    // The windows' titles in the current language.
    void retranslate();

    SettingsGUIWindow* getSettingsWindow() const { return settingsWindow.get(); }
    AvailablePluginListWindow* getPluginListWindow() const { return pluginListWindow.get(); }
    MixTableWindow* getMixTableWindow() const;
    LanguageSettingsWindow* getLanguageWindow() const { return languageWindow.get(); }

private:
    MainContentComponent& content;
    juce::AudioDeviceManager& deviceManager;
    SoundsPlayer* player;
    SettingsGUI* settingsPanel;
    std::unique_ptr<SettingsGUIWindow> settingsWindow;
    juce::ReferenceCountedObjectPtr<MixTableWindow> mixTableWindow;
    std::unique_ptr<AvailablePluginListWindow> pluginListWindow;
    std::unique_ptr<LanguageSettingsWindow> languageWindow;

    JUCE_DECLARE_NON_COPYABLE (SecondaryWindows)
};
