/*
 * Describes the main content's commands and carries them out. getTable keeps one entry per
 * command. getAllCommands hands the command manager only the registered entries, getCommandInfo
 * translates an entry's name and description and adds its default key, and perform dispatches an
 * id to a method of MainContentComponent. The player's play and stop ids are not in the table:
 * isTransportCommand picks them out, and performTransport ends a running recording before passing
 * them to the player.
 */
#include "app/MainCommands.h"
#include "app/MainContentComponent.h"
#include "audio/SoundsPlayer.h"
#include "model/AudioMediator.h"

namespace
{
// commandModifier is JUCE's platform command key (Ctrl, or Cmd on macOS), so the same table serves
// each platform.
constexpr int ctrl = juce::ModifierKeys::commandModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
} // namespace

// Built once, on the first call, and returned by reference. NEEDS_TRANS leaves the English strings
// as they are; TRANS in getCommandInfo looks them up at each query, so a language change shows at
// the next query. A key may repeat with other modifiers: Save is Ctrl+S and Save As is
// Ctrl+Shift+S, Undo is Ctrl+Z and Redo is Ctrl+Shift+Z.
const std::vector<MainCommands::CommandEntry>& MainCommands::getTable()
{
    // Names and descriptions are shown through the current translation.
    static const std::vector<CommandEntry> table = {
        { newProject, NEEDS_TRANS ("New Project..."), NEEDS_TRANS ("Clear all and start fresh"),
          "file", 'n', ctrl, true },
        { openProject, NEEDS_TRANS ("Open Project..."), NEEDS_TRANS ("Select a project to open"),
          "file", 'o', ctrl, true },
        { saveProject, NEEDS_TRANS ("Save"), NEEDS_TRANS ("Save the current project"), "file", 's', ctrl, true },
        { saveProjectAs, NEEDS_TRANS ("Save Project As..."), NEEDS_TRANS ("Save the current project"),
          "file", 's', ctrl | shift, true },
        { renderProject, NEEDS_TRANS ("Render Project..."), NEEDS_TRANS ("Export the piece into an audio file"),
          "file", 'r', ctrl, true },
        { quit, NEEDS_TRANS ("Quit..."), NEEDS_TRANS ("Quit Application"), "file", 'q', ctrl, true },
        { undo, NEEDS_TRANS ("Undo"), NEEDS_TRANS ("Undo the last step"), "edit", 'z', ctrl, true },
        { redo, NEEDS_TRANS ("Redo"), NEEDS_TRANS ("Redo the last undo step"), "edit", 'z', ctrl | shift, true },
        { deleteGesture, NEEDS_TRANS ("Delete"), NEEDS_TRANS ("Delete the selected gesture"),
          "edit", juce::KeyPress::backspaceKey, 0, true },
        { copyGesture, NEEDS_TRANS ("Copy"), NEEDS_TRANS ("Copy the selected gesture"), "edit", 'c', ctrl, true },
        { pasteGesture, NEEDS_TRANS ("Paste"), NEEDS_TRANS ("Paste the gesture in the clipboard"),
          "edit", 'v', ctrl, true },
        { soundsLibrary, NEEDS_TRANS ("Sounds Library"), NEEDS_TRANS ("Open Sounds Library"), "view", '1', ctrl, true },
        { synthesisLibrary, NEEDS_TRANS ("Synthesis Library"), NEEDS_TRANS ("Open Synthesis Library"),
          "view", '2', ctrl, true },
        { recordings, NEEDS_TRANS ("Recordings"), NEEDS_TRANS ("Show the list of recordings"),
          "view", '3', ctrl, true },
        { gesturesList, NEEDS_TRANS ("Gestures List"), NEEDS_TRANS ("Shows a list of gestures"),
          "view", '4', ctrl, true },
        { closeSideBar, NEEDS_TRANS ("Close Sidebar"), NEEDS_TRANS ("Closes the sidebar"), "view", 'w', ctrl, true },
        { about, NEEDS_TRANS ("About"), NEEDS_TRANS ("Show information about the program"), "help", 0, 0, true },
        { help, NEEDS_TRANS ("Help"), NEEDS_TRANS ("Show help how to use the program"), "help", 0, 0, true },
        { settings, NEEDS_TRANS ("Settings"), NEEDS_TRANS ("Show program settings"), "Settings", 0, 0, true },
        { showPluginTracks, NEEDS_TRANS ("Show Plugin Tracks"), NEEDS_TRANS ("Show Plugin Tracks"),
          "Plugins", 0, 0, true },
        { addPlugin, NEEDS_TRANS ("Add Plugin"), NEEDS_TRANS ("Add plugin to the audio chain"),
          "Plugins", 0, 0, false },
        { deletePlugin, NEEDS_TRANS ("Delete Plugin"), NEEDS_TRANS ("Delete all plugins"), "Plugins", 0, 0, false },
        { showPluginList, NEEDS_TRANS ("Show Plugin List"), NEEDS_TRANS ("Show plugin list"), "Plugins", 0, 0, true },
        { automataSettings, NEEDS_TRANS ("Automata Settings"),
          NEEDS_TRANS ("Show automata settings for event generation"), "automata", 0, 0, true },
        { openAutomataSettings, NEEDS_TRANS ("Open Automata Settings"), NEEDS_TRANS ("choose a settings file to open"),
          "automata", 0, 0, true },
        { saveAutomataSettings, NEEDS_TRANS ("Save Automata Settings"),
          NEEDS_TRANS ("Saves the settings of the automata window"), "automata", 0, 0, true },
        { languageOptions, NEEDS_TRANS ("Language Options"), NEEDS_TRANS ("Open language options"),
          "language", 0, 0, false },
    };
    // Entries with registered false (Add Plugin, Delete Plugin, Language Options) stay in the
    // table but never reach the command manager through getAllCommands.
    return table;
}

void MainCommands::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    for (auto& entry : getTable())
        if (entry.registered)
            commands.add (entry.id);
}

void MainCommands::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    // Linear search over the table; an id not in it leaves result untouched.
    for (auto& entry : getTable())
    {
        if (entry.id == commandID)
        {
            // The flags are 0, so no command is marked disabled or ticked here.
            result.setInfo (TRANS (entry.name), TRANS (entry.description), entry.category, 0);
            // A key code of 0 means no default key, as for About, Help, Settings and the plugin
            // and automaton commands.
            if (entry.keyCode != 0)
                result.addDefaultKeypress (entry.keyCode, juce::ModifierKeys (entry.modifiers));
            return;
        }
    }
}

bool MainCommands::perform (MainContentComponent& content, juce::CommandID commandID)
{
    // The document may be null; then Undo and Redo do nothing but still count as performed.
    auto* document = content.getDocument();

    switch (commandID)
    {
        case openProject: content.openProject(); break;
        case saveProject: content.saveProject(); break;
        case saveProjectAs: content.saveProjectAs(); break;
        case newProject: content.newProject(); break;
        case renderProject: content.exportAudio(); break;
        case quit: content.requestQuit(); break;
        case undo:
            if (document != nullptr)
                document->getUndoManager().undo();
            break;
        case redo:
            if (document != nullptr)
                document->getUndoManager().redo();
            break;
        case deleteGesture: content.deleteSelectedGestures(); break;
        case copyGesture: content.copySelectedGestures(); break;
        case pasteGesture: content.pasteGestures(); break;
        // Tabs 0 to 3 follow the view commands' order; showSideBar remembers 0 and 1 as the
        // library tab.
        case soundsLibrary: content.showSideBar (0); break;
        case synthesisLibrary: content.showSideBar (1); break;
        case recordings: content.showSideBar (2); break;
        case gesturesList: content.showSideBar (3); break;
        case closeSideBar: content.hideSideBar(); break;
        case about: content.showAboutPage(); break;
        case help: content.showHelpPage(); break;
        // true lets the settings window be created when none exists.
        case settings: content.showSettingsWindow (true); break;
        case showPluginTracks: content.showMixTableWindow(); break;
        case showPluginList: content.showPluginListWindow(); break;
        case automataSettings: content.showAutomataSettingsWindow(); break;
        case openAutomataSettings: content.openAutomataSettings(); break;
        case saveAutomataSettings: content.saveAutomataSettingsAs(); break;
        case languageOptions: content.showLanguageWindow(); break;
        // Add Plugin, Delete Plugin and any id outside the table end here.
        default:
            return false;
    }
    return true;
}

bool MainCommands::isTransportCommand (juce::CommandID commandID)
{
    // Both ids belong to SoundsPlayer, not to the CommandIDs enum.
    return commandID == SoundsPlayer::playCommand || commandID == SoundsPlayer::stopCommand;
}

bool MainCommands::performTransport (MainContentComponent& content, SoundsPlayer& player,
                                     const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    if (! isTransportCommand (info.commandID))
        return false;

    // Example: while recording, with the player idle, Space is pressed (play from a key press).
    // The recording stops and the call returns true with no playback started. From the Play menu,
    // or with the player already playing, the command goes on to the player after the stop.
    if (content.isRecording())
    {
        content.stopRecording();
        // The key toggles: while recording it is a stop, which stops a playback too.
        if (info.commandID == SoundsPlayer::playCommand
            && info.invocationMethod == juce::ApplicationCommandTarget::InvocationInfo::fromKeyPress
            && ! player.isPlaying())
            return true;
    }
    return player.perform (info);
}
