/*
 * Carries out the project commands over the document, the player and the file dialogs it owns.
 * Confirmations and quitting go through asynchronous dialogs. Their callbacks hold a weak
 * reference, so if the ProjectActions is deleted before the answer arrives, the callback does
 * nothing. A reset clears the document, forgets the project file and sets the main window's name
 * back to the application's name.
 */
#include "app/ProjectActions.h"
#include "app/SondrelApp.h"
#include "audio/SoundsPlayer.h"
#include "base/AppContext.h"
#include "base/Dialogs.h"
#include "model/AudioMediator.h"

ProjectActions::ProjectActions (AudioMediator* documentToUse, SoundsPlayer* playerToUse)
    : document (documentToUse), player (playerToUse)
{
}

void ProjectActions::newProject()
{
    auto* d = AppContext::getDialogs();
    if (d == nullptr)
        return;

    d->askOkCancel (TRANS ("Are you sure you want to delete all?"), {}, {}, {},
                    [safe = juce::WeakReference<ProjectActions> (this)] (bool ok)
                    {
                        // A cancelled dialog, or one answered after this object is gone, leaves
                        // the project untouched.
                        if (ok && safe != nullptr)
                            safe->resetProject();
                    });
}

void ProjectActions::requestQuit()
{
    fileDialogs.quitAfterAskingToSave ([safe = juce::WeakReference<ProjectActions> (this)]
    {
        if (safe != nullptr && safe->quitAction)
            safe->quitAction();
    });
}

void ProjectActions::resetProject()
{
    if (document != nullptr)
        document->newProject();

    // A new project has no file.
    fileDialogs.setCurrentProjectFile ({});
    if (auto* app = SondrelApp::getApp())
        if (auto* window = app->getMainWindow())
            window->setName (app->getApplicationName());
}

void ProjectActions::exportAudio()
{
    if (player != nullptr)
        player->stop (0);
    fileDialogs.exportAudio();
}

void ProjectActions::addDefaultTracks()
{
    if (player != nullptr && document != nullptr && player->getTrackGraphs().isEmpty())
        document->resetTracks();
}
