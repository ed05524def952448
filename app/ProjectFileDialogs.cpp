/*
 * Runs the project's file dialogs and the work that follows each answer: loading, saving,
 * rendering audio and asking before quitting. Every flow is a chain of asynchronous dialog
 * callbacks. Each callback captures a weak reference and stops, or reports false to its SaveDone,
 * once the object has been deleted. The project path changes only after the document reports a
 * successful load or save, so a failed attempt keeps the previous one. Saving and rendering share
 * confirmReplacing, and askingBeforeQuitting keeps a second quit request from opening another
 * question.
 */
#include "app/ProjectFileDialogs.h"
#include "base/Dialogs.h"
#include "audio/SoundsPlayer.h"
#include "base/AppContext.h"
#include "model/AudioMediator.h"
#include "base/Folders.h"

namespace
{
// Without a dialogs service the message is dropped.
void warn (const juce::String& title, const juce::String& message)
{
    if (auto* d = AppContext::getDialogs())
        d->showMessage (Dialogs::Icon::warning, title, message);
}
} // namespace

//==============================================================================
Dialogs::FileChoice ProjectFileDialogs::openProjectChoice()
{
    return { TRANS ("Open Sondrel Project..."), TRANS ("Please select a project file to open"), getProjectFilesFolder(),
             "*.yarvxml", "Project files", Dialogs::openFlags | juce::FileBrowserComponent::useTreeView };
}

Dialogs::FileChoice ProjectFileDialogs::saveProjectChoice()
{
    return { TRANS ("Save Sondrel Project..."), TRANS ("Please select or create a file to save the project"),
             getProjectFilesFolder(), "*.yarvxml", "Project files", Dialogs::saveFlags };
}

Dialogs::FileChoice ProjectFileDialogs::exportAudioChoice()
{
    return { TRANS ("Export Audio..."), TRANS ("Please select or create a file to write to"), getUserSoundsFolder(),
             "*.wav;*.aif;*.ogg", "Audio files", Dialogs::saveFlags };
}

Dialogs::FileChoice ProjectFileDialogs::openAutomataSettingsChoice()
{
    return { TRANS ("Open Automata Settings..."), TRANS ("Please select a settings file to open"), getProjectFilesFolder(),
             "*.ayarvxml", "Project files", Dialogs::openFlags };
}

Dialogs::FileChoice ProjectFileDialogs::saveAutomataSettingsChoice()
{
    return { TRANS ("Save Automata Settings..."), TRANS ("Please enter file name"), getProjectFilesFolder(),
             "*.ayarvxml", "Project files", Dialogs::saveFlags };
}

ProjectFileDialogs::ProjectFileDialogs (AudioMediator* doc, SoundsPlayer* soundsPlayer)
    : document (doc), player (soundsPlayer)
{
}

ProjectFileDialogs::~ProjectFileDialogs()
{
    // Clearing the master reference nulls every weak reference still held by pending dialog
    // callbacks, so they return early instead of touching a deleted object.
    masterReference.clear();
}

void ProjectFileDialogs::openProject()
{
    auto* d = AppContext::getDialogs();
    if (d == nullptr)
        return;

    juce::WeakReference<ProjectFileDialogs> safe (this);
    d->askOkCancel (TRANS ("Are you sure you want to delete all?"), {}, {}, {}, [safe, d] (bool)
    {
        if (safe == nullptr)
            return;

        // The open project is replaced only once the chosen file has loaded.
        d->chooseFile (openProjectChoice(), [safe] (juce::File file)
        {
            // A cancelled chooser gives a file that does not exist, so it ends here, as does a
            // missing document.
            if (safe == nullptr || ! file.existsAsFile() || safe->document == nullptr)
                return;

            juce::String error;
            // On failure loadProject fills error, which is shown while the previous path is kept.
            if (safe->document->loadProject (file, error))
                safe->projectPath = file.getFullPathName();
            else
                warn (TRANS ("The project could not be opened"), error);
        });
    });
}

void ProjectFileDialogs::saveProject (SaveDone done)
{
    // Only an absolute stored path becomes a File; an empty or relative one becomes the empty
    // File, which sends the save through Save As.
    const juce::File current (projectPath.isNotEmpty() && juce::File::isAbsolutePath (projectPath) ? juce::File (projectPath)
                                                                                                   : juce::File());
    // A stored file that has since been deleted also goes through Save As.
    if (current != juce::File() && current.existsAsFile())
        writeProjectTo (current, done);
    else
        saveProjectAs (std::move (done));
}

void ProjectFileDialogs::saveProjectAs (SaveDone done)
{
    auto* d = AppContext::getDialogs();
    if (d == nullptr)
    {
        // done still hears false, so a waiting quit clears its pending state and the program keeps
        // running.
        if (done)
            done (false);
        return;
    }

    juce::WeakReference<ProjectFileDialogs> safe (this);
    d->chooseFile (saveProjectChoice(), [safe, done] (juce::File chosen)
    {
        if (safe == nullptr || chosen == juce::File())
        {
            if (done)
                done (false);
            return;
        }

        // The extension is forced: "song" or "song.txt" becomes "song.yarvxml", so the target can
        // differ from the chosen file and may overwrite one the dialog never showed.
        const auto target = chosen.withFileExtension ("yarvxml");
        // Both the confirmed and the cancelled branch call done, so a caller waiting on SaveDone
        // gets an answer either way.
        safe->confirmReplacing (chosen, target,
                                [safe, target, done]
                                {
                                    if (safe != nullptr)
                                        safe->writeProjectTo (target, done);
                                    else if (done)
                                        done (false);
                                },
                                [done]
                                {
                                    if (done)
                                        done (false);
                                });
    });
}

void ProjectFileDialogs::writeProjectTo (const juce::File& file, const SaveDone& done)
{
    juce::String error;
    // A null document counts as a failed save without a warning; only a failure reported by the
    // document shows its error text.
    const bool saved = document != nullptr && document->saveProject (file, error);
    if (saved)
        projectPath = file.getFullPathName();
    else if (document != nullptr)
        warn (TRANS ("The project was not saved"), error);

    // done runs after projectPath is updated, so a caller that hears success already sees the new
    // path.
    if (done)
        done (saved);
}

void ProjectFileDialogs::quitAfterAskingToSave (std::function<void()> quit)
{
    // A request that comes while the question is still open is dropped rather than stacked.
    if (askingBeforeQuitting)
        return;

    auto* d = AppContext::getDialogs();
    // Without a document, a dialogs service or unsaved changes there is nothing to ask, so the
    // program quits at once.
    if (document == nullptr || d == nullptr || ! document->hasUnsavedChanges())
    {
        quit();
        return;
    }

    askingBeforeQuitting = true;
    juce::WeakReference<ProjectFileDialogs> safe (this);
    d->askSaveDiscardCancel (TRANS ("The project has unsaved changes"),
                             TRANS ("Do you want to save the changes before quitting?"),
                             [safe, quit] (Dialogs::SaveAnswer answer)
                             {
                                 if (safe == nullptr)
                                     return;
                                 // Cancel only clears the flag; discard clears it and quits
                                 // without saving.
                                 if (answer != Dialogs::SaveAnswer::save)
                                 {
                                     safe->askingBeforeQuitting = false;
                                     if (answer == Dialogs::SaveAnswer::discard)
                                         quit();
                                     return;
                                 }

                                 // The save may first open Save As and an overwrite question, and
                                 // quitting waits for its result, so a cancelled or failed save
                                 // leaves the program running.
                                 safe->saveProject ([safe, quit] (bool saved)
                                 {
                                     if (safe != nullptr)
                                         safe->askingBeforeQuitting = false;
                                     if (saved)
                                         quit();
                                 });
                             });
}

void ProjectFileDialogs::confirmReplacing (const juce::File& chosen, const juce::File& target, std::function<void()> write,
                                           std::function<void()> cancelled)
{
    auto* d = AppContext::getDialogs();
    // No question is needed when the dialog already showed the target's name, when nothing would
    // be overwritten, or when there is no dialog service.
    if (target == chosen || ! target.exists() || d == nullptr)
    {
        write();
        return;
    }

    d->askOkCancel (TRANS ("File already exists"),
                    TRANS ("There is already a file called:") + "\n" + target.getFullPathName() + "\n\n"
                        + TRANS ("Are you sure you want to overwrite it?"),
                    TRANS ("Overwrite"), TRANS ("Cancel"),
                    [write, cancelled] (bool ok)
                    {
                        // Declining runs cancelled only when one was given; exportAudio passes
                        // none, so a declined render simply ends.
                        if (ok)
                            write();
                        else if (cancelled)
                            cancelled();
                    });
}

//==============================================================================
juce::File ProjectFileDialogs::exportFileFor (const juce::File& chosen)
{
    const auto path = chosen.getFullPathName();
    const int dot = path.lastIndexOfChar ('.');
    // A dot counts as an extension only after the last separator of either kind, so "/my.dir/take"
    // has none.
    const int separator = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    const auto extension = dot > separator ? path.substring (dot) : juce::String();

    for (auto* known : { ".wav", ".aif", ".ogg" })
        if (extension.equalsIgnoreCase (known))
            return chosen;

    // For example, "mix.mp3" matches nothing and becomes "mix.mp3.wav", while "Mix.WAV" matches
    // regardless of case and is returned unchanged.
    return juce::File (path + ".wav");
}

void ProjectFileDialogs::exportAudio()
{
    auto* d = AppContext::getDialogs();
    if (d == nullptr)
        return;

    juce::WeakReference<ProjectFileDialogs> safe (this);
    d->chooseFile (exportAudioChoice(), [safe] (juce::File chosen)
    {
        if (safe == nullptr || chosen == juce::File())
            return;

        const auto target = exportFileFor (chosen);
        safe->confirmReplacing (chosen, target, [safe, target]
        {
            if (safe == nullptr || safe->player == nullptr)
                return;

            // With no document both bounds stay 0.
            double start = 0.0, end = 0.0;
            if (safe->document != nullptr)
            {
                // Edits of this very message may not have reached the divisor yet.
                safe->document->updateMaxPolyphony();
                // The render runs from the earliest gesture time to the end of the project's time
                // span; the span's own start is discarded.
                double first;
                safe->document->getProjectTimeSpan (first, end);
                start = safe->document->getEarliestGestureTime();
            }
            // renderToFile reports only success or failure, so the warning names the target file
            // rather than a cause.
            if (! safe->player->renderToFile (target, start, end))
                warn (TRANS ("The piece was not rendered"),
                      TRANS ("Writing the audio file failed:") + "\n" + target.getFullPathName());
        });
    });
}

