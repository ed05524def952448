#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// Every question, message and file dialog of the program, asynchronous with
// continuations, reached through the application context (AppContext::getDialogs).
// The program shows JUCE's own windows (JuceDialogs); tests install one that answers.
class Dialogs
{
public:
    enum class Icon { info, warning };
    enum class SaveAnswer { save, discard, cancel };

    virtual ~Dialogs() = default;

    virtual void showMessage (Icon icon, const juce::String& title, const juce::String& message,
                              std::function<void()> onClosed = {}) = 0;

    // Answers true for OK / Yes.
    virtual void askOkCancel (const juce::String& title, const juce::String& message,
                              const juce::String& okText, const juce::String& cancelText,
                              std::function<void (bool)> onAnswer) = 0;

    // "Save", "Discard changes" or "Cancel" for unsaved changes. By default two
    // questions in turn: save or not, then discard or cancel.
    virtual void askSaveDiscardCancel (const juce::String& title, const juce::String& message,
                                       std::function<void (SaveAnswer)> onAnswer)
    {
        askOkCancel (title, message, TRANS ("Save"), TRANS ("Don't save"), [this, title, onAnswer] (bool save)
        {
            if (save)
            {
                if (onAnswer)
                    onAnswer (SaveAnswer::save);
                return;
            }
            askOkCancel (title, TRANS ("Discard the changes?"), TRANS ("Discard changes"), TRANS ("Cancel"),
                         [onAnswer] (bool discard)
                         {
                             if (onAnswer)
                                 onAnswer (discard ? SaveAnswer::discard : SaveAnswer::cancel);
                         });
        });
    }

    // A file dialog: its title and instruction line, the folder it shows first,
    // the wildcard patterns (";" between them) with their description, and the
    // juce::FileBrowserComponent flags (open or save, tree view, read-only name box...).
    struct FileChoice
    {
        juce::String title, instructions;
        juce::File folder;
        juce::String patterns, description;
        int flags = 0;
    };

    // The continuation receives the chosen file, or juce::File() when cancelled.
    virtual void chooseFile (const FileChoice& choice, std::function<void (juce::File)> onChosen) = 0;

    // A file to open, with a read-only name box; a file to save, with the overwrite warning.
    void chooseFileToOpen (const juce::String& title, const juce::File& initial,
                           const juce::String& patterns, std::function<void (juce::File)> onChosen)
    {
        chooseFile ({ title, {}, initial, patterns, {}, openFlags }, std::move (onChosen));
    }

    void chooseFileToSave (const juce::String& title, const juce::File& initial,
                           const juce::String& patterns, std::function<void (juce::File)> onChosen)
    {
        chooseFile ({ title, {}, initial, patterns, {}, saveFlags }, std::move (onChosen));
    }

    static constexpr int openFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                     | juce::FileBrowserComponent::filenameBoxIsReadOnly;
    static constexpr int saveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                     | juce::FileBrowserComponent::warnAboutOverwriting;
};
