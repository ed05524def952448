#include "app/MainCommands.h"
#include "app/MainContentComponent.h"
#include "model/AudioMediator.h"

namespace
{
constexpr int ctrl = juce::ModifierKeys::commandModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
} // namespace

const std::vector<MainCommands::CommandEntry>& MainCommands::getTable()
{
    static const std::vector<CommandEntry> table = {
        { newProject, "New Project...", "Clear all and start fresh", "file", 'n', ctrl, true },
        { openProject, "Open Project...", "Select a project to open", "file", 'o', ctrl, true },
        { saveProject, "Save", "Save the current project", "file", 's', ctrl, true },
        { saveProjectAs, "Save Project As...", "Save the current project", "file", 's', ctrl | shift, true },
        { renderProject, "Render Project...", "Export the piece into an audio file", "file", 'r', ctrl, true },
        { quit, "Quit...", "Quit Application", "file", 'q', ctrl, true },
        { undo, "Undo", "Undo the last step", "edit", 'z', ctrl, true },
        { redo, "Redo", "Redo the last undo step", "edit", 'z', ctrl | shift, true },
        { deleteGesture, "Delete", "Delete the selected gesture", "edit", juce::KeyPress::backspaceKey, 0, true },
        { copyGesture, "Copy", "Copy the selected gesture", "edit", 'c', ctrl, true },
        { pasteGesture, "Paste", "Paste the gesture in the clipboard", "edit", 'v', ctrl, true },
        { soundsLibrary, "Sounds Library", "Open Sounds Library", "view", '1', ctrl, true },
        { synthesisLibrary, "Synthesis Library", "Open Synthesis Library", "view", '2', ctrl, true },
        { recordings, "Recordings", "Show the list of recordings", "view", '3', ctrl, true },
        { gesturesList, "Gestures List", "Shows a list of gestures", "view", '4', ctrl, true },
        { closeSideBar, "Close Sidebar", "Closes the sidebar", "view", 'w', ctrl, true },
        { about, "About", "Show information about the program", "help", 0, 0, true },
        { help, "Help", "Show help how to use the program", "help", 0, 0, true },
        { settings, "Settings", "Show program settings", "Settings", 0, 0, true },
        { showPluginTracks, "Show Plugin Tracks", "Show Plugin Tracks", "Plugins", 0, 0, true },
        { addPlugin, "Add Plugin", "Add plugin to the audio chain", "Plugins", 0, 0, false },
        { deletePlugin, "Delete Plugin", "Delete all plugins", "Plugins", 0, 0, false },
        { showPluginList, "Show Plugin List", "Show plugin list", "Plugins", 0, 0, true },
        { automataSettings, "Automata Settings", "Show automata settings for event generation", "automata", 0, 0, true },
        { openAutomataSettings, "Open Automata Settings", "choose a settings file to open", "automata", 0, 0, true },
        { saveAutomataSettings, "Save Automata Settings", "Saves the settings of the automata window", "automata", 0, 0, true },
        { languageOptions, "Language Options", "Open language options", "language", 0, 0, false },
    };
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
    for (auto& entry : getTable())
    {
        if (entry.id == commandID)
        {
            result.setInfo (TRANS (entry.name), TRANS (entry.description), entry.category, 0);
            if (entry.keyCode != 0)
                result.addDefaultKeypress (entry.keyCode, juce::ModifierKeys (entry.modifiers));
            return;
        }
    }
}

bool MainCommands::perform (MainContentComponent& content, juce::CommandID commandID)
{
    auto* document = content.getDocument();

    switch (commandID)
    {
        case openProject: content.openProject(); break;
        case saveProject: content.saveProject(); break;
        case saveProjectAs: content.saveProjectAs(); break;
        case newProject: content.newProject(); break;
        case renderProject: content.exportAudio(); break;
        case quit:
            if (auto* app = juce::JUCEApplication::getInstance())
                app->systemRequestedQuit();
            break;
        case undo:
            if (document != nullptr)
                document->getUndoManager().undo();
            break;
        case redo:
            if (document != nullptr)
                document->getUndoManager().redo();
            break;
        case deleteGesture: content.deleteSelectedGestures(); break;
        case soundsLibrary: content.showSideBar (0); break;
        case synthesisLibrary: content.showSideBar (1); break;
        case recordings: content.showSideBar (2); break;
        case gesturesList: content.showSideBar (3); break;
        case closeSideBar: content.hideSideBar(); break;
        case about: content.showAboutPage(); break;
        case help: content.showHelpPage(); break;
        case settings: content.showSettingsWindow (true); break;
        case showPluginTracks: content.showMixTableWindow(); break;
        case showPluginList: content.showPluginListWindow(); break;
        case automataSettings: content.showAutomataSettingsWindow(); break;
        case openAutomataSettings: content.openAutomataSettings(); break;
        case saveAutomataSettings: content.saveAutomataSettingsAs(); break;
        case copyGesture:
        case pasteGesture:
            break;
        default:
            return false;
    }
    return true;
}
