#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "app/ProjectFileDialogs.h"

#include <functional>

class AudioMediator;
class SoundsPlayer;

// The main content's project commands: a new project (asked first) or an
// immediate reset, the render, quitting (asked first with unsaved changes), the
// tracks a program starts with, and the file dialogs with the current project's path.
//
// Message thread only.
class ProjectActions
{
public:
    ProjectActions (AudioMediator* document, SoundsPlayer* player);

    ProjectFileDialogs& getFileDialogs() { return fileDialogs; }
    const ProjectFileDialogs& getFileDialogs() const { return fileDialogs; }

    // Asks first, then resets the project.
    void newProject();
    // Empties the project at once: stops the transport, removes the gestures, the
    // parameter curves and the tracks, and starts again with tracks 0 and 1.
    void resetProject();
    void exportAudio();
    // With unsaved changes it asks first (save, discard or cancel), then ends the program.
    void requestQuit();
    // What ends the program: the application's quit unless a test sets another.
    void setQuitAction (std::function<void()> action) { quitAction = std::move (action); }
    // Until the mixer window exists, the player's tracks and their entries are made here.
    void addDefaultTracks();

private:
    AudioMediator* document;
    SoundsPlayer* player;
    ProjectFileDialogs fileDialogs { document, player };
    std::function<void()> quitAction { [] { juce::JUCEApplicationBase::quit(); } };

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProjectActions)
    JUCE_DECLARE_NON_COPYABLE (ProjectActions)
};
