#pragma once

#include "app/FileBrowserLookAndFeel.h"
#include "base/Dialogs.h"

// JUCE's alert windows, and its own file browser in a dialog box with the
// program's file-browser look. Every dialog is asynchronous; one file dialog
// is open at a time. A dialog is modal: it blocks the input to every other
// window of the program, so it stands above them all and is brought to the front.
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

    // A message or question as the dialogs show it, not yet shown: JUCE's alert
    // window with the buttons in order (the first answers 1, the last 0, a middle
    // one 2; a single button 0), kept above every other window and centred on the
    // main window (on the screen without one).
    static std::unique_ptr<juce::AlertWindow> createAlert (juce::MessageBoxIconType icon, const juce::String& title,
                                                           const juce::String& message, const juce::StringArray& buttons);

    // Moves every modal window whose middle lies on no display to the middle of
    // the display of the given component (the main window; the main display
    // without it), then brings the modal windows to the front.
    static void bringModalWindowsIntoView (juce::Component* around);

    // A file dialog as chooseFile shows it, not yet shown: the browser at the
    // choice's folder with its filter and flags and the program's look, in a box
    // with the title, the instruction line and the background 0xff696969,
    // centred on the screen at its default size (600 x 500), above every other window.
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
    void showAlert (std::unique_ptr<juce::AlertWindow> alert, std::function<void (int)> onResult);
    void closed();

    FileBrowserLookAndFeel fileBrowserLook;
    std::function<void()> afterClosing;
    std::unique_ptr<FileDialog> fileDialog;

    JUCE_DECLARE_WEAK_REFERENCEABLE (JuceDialogs)
    JUCE_DECLARE_NON_COPYABLE (JuceDialogs)
};
