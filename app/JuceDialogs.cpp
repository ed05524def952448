/*
 * Shows messages, questions and file choices as JUCE modal windows that answer through callbacks
 * instead of blocking. Each window calls closed() after its callback, and closed() then runs
 * afterClosing. Alerts delete themselves when dismissed. Only one file dialog is held at a time,
 * in fileDialog, and it gives way to the next one. The callbacks hold weak references, so a window
 * closing after the dialogs object is gone still runs its callback but skips closed().
 */
#include "app/JuceDialogs.h"
#include "base/AppContext.h"

void JuceDialogs::showMessage (Icon icon, const juce::String& title, const juce::String& message,
                               std::function<void()> onClosed)
{
    // Any icon other than warning is shown as information.
    auto type = icon == Icon::warning ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::InfoIcon;
    showAlert (createAlert (type, title, message, { TRANS ("OK") }), [onClosed] (int)
    {
        if (onClosed)
            onClosed();
    });
}

void JuceDialogs::askOkCancel (const juce::String& title, const juce::String& message,
                               const juce::String& okText, const juce::String& cancelText,
                               std::function<void (bool)> onAnswer)
{
    // An empty button text falls back to the translated default. The answer is true for any result
    // other than 0, and 0 is what the cancel button or Escape returns.
    showAlert (createAlert (juce::MessageBoxIconType::QuestionIcon, title, message,
                            { okText.isEmpty() ? TRANS ("OK") : okText, cancelText.isEmpty() ? TRANS ("Cancel") : cancelText }),
               [onAnswer] (int result)
               {
                   if (onAnswer)
                       onAnswer (result != 0);
               });
}

void JuceDialogs::askSaveDiscardCancel (const juce::String& title, const juce::String& message,
                                        std::function<void (SaveAnswer)> onAnswer)
{
    showAlert (createAlert (juce::MessageBoxIconType::QuestionIcon, title, message,
                            { TRANS ("Save"), TRANS ("Discard changes"), TRANS ("Cancel") }),
               [onAnswer] (int result)
               {
                   // The buttons return 1 for Save and 2 for Discard; anything else, including 0
                   // from Cancel or Escape, counts as cancel.
                   if (onAnswer)
                       onAnswer (result == 1 ? SaveAnswer::save : result == 2 ? SaveAnswer::discard : SaveAnswer::cancel);
               });
}

std::unique_ptr<juce::AlertWindow> JuceDialogs::createAlert (juce::MessageBoxIconType icon, const juce::String& title,
                                                             const juce::String& message, const juce::StringArray& buttons)
{
    // JUCE's alert factory takes at most three buttons. A StringArray index past the end yields an
    // empty string, and buttons.size() tells the factory how many buttons to use.
    jassert (buttons.size() >= 1 && buttons.size() <= 3);
    // The main window, when there is one, supplies the look and is the alert's associated
    // component.
    auto* mainWindow = AppContext::current() != nullptr ? AppContext::current()->mainWindow : nullptr;
    auto& look = mainWindow != nullptr ? mainWindow->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();

    std::unique_ptr<juce::AlertWindow> alert (look.createAlertWindow (title, message, buttons[0], buttons[1], buttons[2],
                                                                      icon, buttons.size(), mainWindow));
    alert->setAlwaysOnTop (true);

    // JUCE would centre it on whichever window is active, which may lie anywhere.
    if (mainWindow != nullptr)
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (mainWindow->getScreenBounds()))
            alert->setBounds (alert->getBounds().withCentre (mainWindow->getScreenBounds().getCentre())
                                  .constrainedWithin (display->userArea));
    return alert;
}

void JuceDialogs::showAlert (std::unique_ptr<juce::AlertWindow> alert, std::function<void (int)> onResult)
{
    auto* shown = alert.release(); // deleted when dismissed
    shown->enterModalState (true, juce::ModalCallbackFunction::create (
        [safe = juce::WeakReference<JuceDialogs> (this), onResult] (int result)
        {
            onResult (result);
            if (safe != nullptr)
                safe->closed();
        }), true);
    shown->toFront (true);
}

void JuceDialogs::bringModalWindowsIntoView (juce::Component* around)
{
    auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = around != nullptr ? displays.getDisplayForRect (around->getScreenBounds())
                                            : displays.getPrimaryDisplay();
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    if (display == nullptr)
        return;

    // A modal window whose centre lies inside no display's user area is moved to the centre of the
    // chosen display, so it can be reached again. This can happen, for instance, after a monitor
    // is unplugged.
    auto& manager = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < manager.getNumModalComponents(); ++i)
    {
        auto* window = manager.getModalComponent (i);
        if (window == nullptr || ! window->isOnDesktop())
            continue;
        const auto middle = window->getScreenBounds().getCentre();
        bool shown = false;
        for (auto& d : displays.displays)
            shown = shown || d.userArea.contains (middle);
        if (! shown)
            window->setBounds (window->getBounds().withCentre (display->userArea.getCentre())
                                   .constrainedWithin (display->userArea));
    }
    manager.bringModalComponentsToFront();
}

std::unique_ptr<JuceDialogs::FileDialog> JuceDialogs::createFileDialog (const FileChoice& choice)
{
    auto dialog = std::make_unique<FileDialog>();
    dialog->filter = std::make_unique<juce::WildcardFileFilter> (choice.patterns, juce::String(), choice.description);
    // The browser is given a pointer to the filter, so the filter is kept in the same dialog as
    // the browser.
    dialog->browser = std::make_unique<juce::FileBrowserComponent> (choice.flags, juce::File(), dialog->filter.get(), nullptr);
    if (choice.folder.isDirectory())
        dialog->browser->setRoot (choice.folder);
    // The look is set only when the browser does not already use it.
    if (&dialog->browser->getLookAndFeel() != &fileBrowserLook)
        dialog->browser->setLookAndFeel (&fileBrowserLook);

    dialog->box = std::make_unique<juce::FileChooserDialogBox> (choice.title, choice.instructions, *dialog->browser, true,
                                                                juce::Colour (0xff696969), nullptr);
    dialog->box->centreWithDefaultSize (nullptr);
    dialog->box->setAlwaysOnTop (true);
    return dialog;
}

void JuceDialogs::chooseFile (const FileChoice& choice, std::function<void (juce::File)> onChosen)
{
    // A dialog still open (it can only be behind this one) gives way, as cancelled.
    fileDialog = nullptr;
    fileDialog = createFileDialog (choice);

    auto* shown = fileDialog.get();
    // The dialog is not deleted when dismissed, because fileDialog owns it and the callback below
    // releases it.
    fileDialog->box->enterModalState (true, juce::ModalCallbackFunction::create (
        [safe = juce::WeakReference<JuceDialogs> (this), shown, onChosen] (int result)
        {
            juce::File chosen;
            // Only the dialog that is still current reports a choice; a dialog that was replaced
            // answers with an empty file. A result of 0 (cancelled) also leaves the file empty.
            if (safe != nullptr && safe->fileDialog.get() == shown)
            {
                // Taken out first: the continuation may open the next dialog.
                auto finished = std::move (safe->fileDialog);
                if (result != 0)
                    chosen = finished->browser->getSelectedFile (0);
                finished->box->setVisible (false);
            }

            if (onChosen)
                onChosen (chosen);
            if (safe != nullptr)
                safe->closed();
        }), false);
    shown->box->toFront (true);
}

void JuceDialogs::closed()
{
    if (afterClosing)
        afterClosing();
}

JuceDialogs::JuceDialogs()
{
    // The colour values here are set once, so every file dialog uses the same look.
    fileBrowserLook.setColour (juce::Slider::thumbColourId, juce::Colour (0xffff0000));
    // The tree of the open dialog sits on the same box as the list of the others.
    fileBrowserLook.setColour (juce::TreeView::backgroundColourId, fileBrowserLook.findColour (juce::ListBox::backgroundColourId));
}

JuceDialogs::~JuceDialogs()
{
    // The open dialog goes first. Clearing the weak references then makes any callback still
    // pending skip closed().
    fileDialog = nullptr;
    masterReference.clear();
}
