#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "base/Dialogs.h"

class AudioMediator;
class SoundsPlayer;

// The file dialogs of the main content and what follows them: opening, saving
// and rendering the project, opening and saving automaton settings. It keeps
// the current project's path, which changes only after a successful save or load.
class ProjectFileDialogs
{
public:
    ProjectFileDialogs (AudioMediator* document, SoundsPlayer* player);
    ~ProjectFileDialogs();

    // Called with true once the project is saved, with false when the dialog
    // was cancelled or the save failed.
    using SaveDone = std::function<void (bool saved)>;

    void openProject();
    // Saves to the current file, or asks for one when there is none.
    void saveProject (SaveDone done = {});
    void saveProjectAs (SaveDone done = {});
    void exportAudio();

    // Quitting: with unsaved changes, asks first whether to save them. Save
    // runs the save flow and quits only once it succeeded; discard quits;
    // cancel (or a cancelled or failed save) keeps the program running.
    // A request while one is being answered is ignored.
    void quitAfterAskingToSave (std::function<void()> quit);

    void setCurrentProjectFile (const juce::String& path) { projectPath = path; }
    juce::String getCurrentProjectFile() const { return projectPath; }

    // The five file dialogs: title, instruction line, folder, filter and flags.
    static Dialogs::FileChoice openProjectChoice();
    static Dialogs::FileChoice saveProjectChoice();
    static Dialogs::FileChoice exportAudioChoice();
    static Dialogs::FileChoice openAutomataSettingsChoice();
    static Dialogs::FileChoice saveAutomataSettingsChoice();

    // The file a render goes to: the chosen one, with ".wav" appended unless it ends
    // in ".wav", ".aif" or ".ogg" (any case).
    static juce::File exportFileFor (const juce::File& chosen);

    // Asks before a save or render replaces an existing file whose name the
    // dialog did not show (an extension was added or changed).
    void confirmReplacing (const juce::File& chosen, const juce::File& target, std::function<void()> write,
                           std::function<void()> cancelled = {});

private:
    void writeProjectTo (const juce::File& file, const SaveDone& done);

    AudioMediator* document;
    SoundsPlayer* player;
    juce::String projectPath;
    bool askingBeforeQuitting = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProjectFileDialogs)
    JUCE_DECLARE_NON_COPYABLE (ProjectFileDialogs)
};
