#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

class AudioMediator;
class SoundsPlayer;
struct DisplaySettings;
class Dialogs;

// The program's singletons. The application fills one at start-up; a test
// installs its own. Code in every layer reaches the services through the
// static accessors here; the application object's accessors read the same record.
struct AppContext
{
    juce::ApplicationProperties* properties = nullptr;
    juce::ApplicationCommandManager* commandManager = nullptr;
    int toolMode = 0;
    juce::AudioDeviceManager* deviceManager = nullptr;
    juce::AudioPluginFormatManager* pluginFormatManager = nullptr;
    AudioMediator* audioMediator = nullptr;
    SoundsPlayer* soundsPlayer = nullptr;
    juce::Component* mainWindow = nullptr;
    juce::Component* mainContent = nullptr; // the main window's content, set together with it
    DisplaySettings* displaySettings = nullptr;
    Dialogs* dialogs = nullptr;

    // Empty: the executable's folder / the user's documents folder.
    juce::File applicationFolder;
    juce::File userDocumentsFolder;

    static AppContext* current();
    static void install (AppContext* context);

    // The installed context's services; null (tool mode 0) without a context.
    static AudioMediator* getAudioMediator();
    static SoundsPlayer* getSoundsPlayer();
    static juce::ApplicationProperties* getApplicationProperties();
    static DisplaySettings* getDisplaySettings();
    static Dialogs* getDialogs();
    static int getToolMode();
    static void setToolMode (int mode);
};
