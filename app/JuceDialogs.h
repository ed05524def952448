#pragma once

#include "app/FileBrowserLookAndFeel.h"
#include "base/Dialogs.h"

// JUCE's alert windows, and its own file browser in a dialog box with the
// program's file-browser look. Every dialog is asynchronous; one file dialog
// is open at a time.
class JuceDialogs : public Dialogs
{
public:
    JuceDialogs();
    ~JuceDialogs() override;

    void showMessage (Icon, const juce::String&, const juce::String&, std::function<void()>) override;
    void askOkCancel (const juce::String&, const juce::String&, const juce::String&, const juce::String&,
                      std::function<void (bool)>) override;
    void askSaveDiscardCancel (const juce::String&, const juce::String&, std::function<void (SaveAnswer)>) override;
    void chooseFile (const FileChoice& choice, std::function<void (juce::File)> onChosen) override;

    // A file dialog as chooseFile shows it, not yet shown: the browser at the
    // choice's folder with its filter and flags and the program's look, in a box
    // with the title, the instruction line and the background 0xff696969,
    // centred on the screen at its default size (600 x 500).
    struct FileDialog
    {
        std::unique_ptr<juce::WildcardFileFilter> filter;
        std::unique_ptr<juce::FileBrowserComponent> browser;
        std::unique_ptr<juce::FileChooserDialogBox> box;
    };
    std::unique_ptr<FileDialog> createFileDialog (const FileChoice& choice);

    FileBrowserLookAndFeel& getFileBrowserLook() { return fileBrowserLook; }
    // Called whenever a dialog has closed, after its continuation.
    void setAfterClosing (std::function<void()> callback) { afterClosing = std::move (callback); }
    // The file dialog being shown, or null.
    FileDialog* getOpenFileDialog() const { return fileDialog.get(); }

private:
    void closed();

    FileBrowserLookAndFeel fileBrowserLook;
    std::function<void()> afterClosing;
    std::unique_ptr<FileDialog> fileDialog;

    JUCE_DECLARE_WEAK_REFERENCEABLE (JuceDialogs)
    JUCE_DECLARE_NON_COPYABLE (JuceDialogs)
};
