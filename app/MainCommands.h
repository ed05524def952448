#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainContentComponent;
class SoundsPlayer;

// The main content's commands: their ids, names, descriptions, categories and
// default keys, and what each does to the content it is performed on.
class MainCommands
{
public:
    enum CommandIDs
    {
        openProject = 100, saveProject = 101, saveProjectAs = 102, newProject = 103, renderProject = 104, quit = 105,
        undo = 200, redo = 201, deleteGesture = 202, copyGesture = 203, pasteGesture = 204,
        soundsLibrary = 500, synthesisLibrary = 501, recordings = 502, gesturesList = 503, closeSideBar = 504,
        about = 600, help = 601,
        settings = 700,
        showPluginTracks = 800, addPlugin = 801, deletePlugin = 802, showPluginList = 803,
        automataSettings = 900, openAutomataSettings = 901, saveAutomataSettings = 902,
        languageOptions = 1000
    };

    struct CommandEntry
    {
        int id;
        const char* name;
        const char* description;
        const char* category;
        int keyCode;      // 0: no default key
        int modifiers;
        bool registered;
    };
    static const std::vector<CommandEntry>& getTable();

    static void getAllCommands (juce::Array<juce::CommandID>& commands);
    static void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result);
    // Performs a command on the content; false for an id that is not one of these.
    static bool perform (MainContentComponent& content, juce::CommandID commandID);

    // The player's play and stop commands (Play menu, Space) pass through the
    // content, which ends a running recording before the player acts on them.
    // Space while recording stops and starts nothing.
    static bool isTransportCommand (juce::CommandID commandID);
    static bool performTransport (MainContentComponent& content, SoundsPlayer& player,
                                  const juce::ApplicationCommandTarget::InvocationInfo& info);
};
