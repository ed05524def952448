#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

class Dialogs;

// The program's singletons that every floor may use. The record names no class
// above this folder: the document's floor extends it with the document, the
// player and the display settings (DocumentContext in model/). The application
// fills one at start-up; a test installs its own. Code reaches the services
// through the static accessors; the application object's accessors read the
// same record.
struct AppContext
{
    juce::ApplicationProperties* properties = nullptr;
    juce::ApplicationCommandManager* commandManager = nullptr;
    int toolMode = 0;
    juce::AudioDeviceManager* deviceManager = nullptr;
    juce::AudioPluginFormatManager* pluginFormatManager = nullptr;
    juce::Component* mainWindow = nullptr;
    juce::Component* mainContent = nullptr; // the main window's content, set together with it
    Dialogs* dialogs = nullptr;

    // Empty: the executable's folder / the user's documents folder.
    juce::File applicationFolder;
    juce::File userDocumentsFolder;

    static AppContext* current();
    static void install (AppContext* context);

    // The installed context's services; null (tool mode 0) without a context.
    static juce::ApplicationProperties* getApplicationProperties();
    static Dialogs* getDialogs();
    static int getToolMode();
    static void setToolMode (int mode);
};
