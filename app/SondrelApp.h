#pragma once

#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include "model/DocumentContext.h"
#include "model/DisplaySettings.h"
#include "app/JuceDialogs.h"
#include "app/KeyboardFocusKeeper.h"
#include "app/TerminationSignals.h"

class AudioMediator;
class SoundsPlayer;
class MainContentComponent;
class DisplayArea;
class MixTableWindow;
class AutomataSettingsView;
class SettingsGUI;
class Gesture;

// The application object: owns what lives for the whole run and offers it
// through static accessors, which read the installed AppContext.
class SondrelApp : public juce::JUCEApplication
{
public:
    SondrelApp();
    ~SondrelApp() override;

    const juce::String getApplicationName() override { return "Sondrel3"; }
    const juce::String getApplicationVersion() override { return "3.0.1"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override;

    static SondrelApp* getApp();
    static AudioMediator* getAudioMediator();
    static SoundsPlayer* getSoundsPlayer();
    static juce::AudioDeviceManager& getAudioDeviceManager();
    static juce::AudioPluginFormatManager& getPluginFormatManager();
    static juce::ApplicationProperties* getApplicationProperties();
    static juce::ApplicationCommandManager& getCommandManager();
    static DisplaySettings* getDisplaySettings();
    static int getToolMode();
    static void setToolMode (int mode);
    static Dialogs& getDialogs();
    static MainContentComponent* getMainContent();
    static DisplayArea* getDisplayArea();
    static MixTableWindow* getMixTableWindow();
    static AutomataSettingsView* getAutomataSettingsView();
    static SettingsGUI* getSettingsGUI();
    static juce::OwnedArray<Gesture>* getGestures();

    // Loads the translation of "English", "French" or "Greek" and shows the
    // interface in it: menus, commands, side bar, panels and window titles.
    void setLanguage (const juce::String& name);
    juce::String getLanguage() const { return language; }
    // Registers the main content's and the player's commands with the command manager.
    static void registerCommands();
    // Makes DejaVu Sans, which has Latin and Greek letters, the default font when it is installed.
    static void useFontWithAllScripts();
    void setMainWindowTitle (const juce::String& fileName);

    class MainMMenu : public juce::MenuBarModel
    {
    public:
        juce::StringArray getMenuBarNames() override;
        juce::PopupMenu getMenuForIndex (int index, const juce::String& name) override;
        void menuItemSelected (int, int) override {}
    };

    class MainWindow : public juce::DocumentWindow
    {
    public:
        MainWindow (const juce::String& name, juce::AudioDeviceManager& deviceManager, AudioMediator* document);
        ~MainWindow() override;

        void closeButtonPressed() override;

        MainContentComponent* getContent() const { return content.get(); }
        MainMMenu* getMenuModel() const { return menuModel.get(); }

    private:
        std::unique_ptr<MainMMenu> menuModel;
        std::unique_ptr<MainContentComponent> content;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

    MainWindow* getMainWindow() const { return mainWindow.get(); }

private:
    juce::String language;
    std::unique_ptr<juce::ApplicationProperties> appProperties;
    juce::ApplicationCommandManager commandManager;
    juce::AudioDeviceManager deviceManager;
    juce::AudioPluginFormatManager formatManager;
    std::unique_ptr<AudioMediator> audioMediator;
    std::unique_ptr<SoundsPlayer> soundsPlayer;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<KeyboardFocusKeeper> focusKeeper;
    std::unique_ptr<TerminationSignals> terminationSignals;
    std::unique_ptr<DisplaySettings> displaySettings;
    JuceDialogs dialogs;
    DocumentContext context;
};

// True when the desktop's main input source is touch; worked out once.
bool isTouchInput();
