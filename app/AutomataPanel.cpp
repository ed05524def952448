/*
 * Connects an AutomataSettingsView to the application. The constructor builds the view with the
 * panel as its host and fills it with default settings without marking the project changed. It
 * then wraps the view in a SettingsWindow. The file commands ask the shared dialogs for a file
 * asynchronously and pass the result to the view. Each callback holds a weak reference, so a panel
 * deleted before the dialog returns is left alone. Errors come back from the view as strings and
 * are reported through warn, which the view also reaches through showAutomataMessage.
 */
#include "app/AutomataPanel.h"
#include "app/ProjectFileDialogs.h"
#include "app/canvas/DisplayArea.h"
#include "app/windows/SettingsWindow.h"
#include "base/AppContext.h"
#include "base/Dialogs.h"
#include "model/AudioMediator.h"
#include "model/UnsavedChanges.h"

namespace
{
// Kept untranslated and passed through TRANS at each use, so retranslate can rename the window
// after a language change.
const char* const windowTitle = NEEDS_TRANS ("Automaton Settings");

// Shows a warning only when a dialog service is registered; without one the message is dropped.
void warn (const juce::String& title, const juce::String& message)
{
    if (auto* d = AppContext::getDialogs())
        d->showMessage (Dialogs::Icon::warning, title, message);
}
} // namespace

AutomataPanel::AutomataPanel (AudioMediator* documentToUse, DisplayArea* canvasToUse, ProjectFileDialogs& dialogs)
    : document (documentToUse), canvas (canvasToUse), fileDialogs (dialogs)
{
    // The view gets this panel as its Host, so its messages and its gesture parent come back
    // through showAutomataMessage and getGestureParent below.
    view = std::make_unique<AutomataSettingsView> (document, static_cast<AutomataSettingsView::Host*> (this));
    {
        // The entry the panel writes from what it shows is no change of the project.
        const UnsavedChanges::ScopedCompletion completing;
        view->setSettings (AutomataSettingsData {});
    }
    // Built after the view because it takes the view by reference.
    window = std::make_unique<SettingsWindow> (TRANS (windowTitle), *view);
}

AutomataPanel::~AutomataPanel()
{
    // The window shows the panel without owning it.
    window = nullptr;
    // The view is destroyed only after the window that displays it.
    view = nullptr;
}

void AutomataPanel::showWindow()
{
    if (window != nullptr)
    {
        window->setVisible (true);
        window->toFront (true);
    }
}

void AutomataPanel::openSettings()
{
    auto* d = AppContext::getDialogs();
    if (d == nullptr)
        return;

    juce::WeakReference<AutomataPanel> safe (this);
    d->chooseFile (ProjectFileDialogs::openAutomataSettingsChoice(), [safe] (juce::File file)
    {
        // A cancelled dialog, or a path that is not an existing file, is ignored without a
        // message.
        if (safe == nullptr || safe->view == nullptr || ! file.existsAsFile())
            return;

        juce::String error;
        if (! safe->view->openSettingsFile (file, error))
            warn (TRANS ("The automaton settings could not be opened"), error);
    });
}

void AutomataPanel::saveSettingsAs()
{
    auto* d = AppContext::getDialogs();
    if (d == nullptr)
        return;

    juce::WeakReference<AutomataPanel> safe (this);
    d->chooseFile (ProjectFileDialogs::saveAutomataSettingsChoice(), [safe] (juce::File chosen)
    {
        // An empty File means the chooser was dismissed.
        if (safe == nullptr || safe->view == nullptr || chosen == juce::File())
            return;

        // The file written may differ from the one chosen: settingsFileFor derives it, and the
        // replace question is about that target.
        const auto target = AutomataSettingsView::settingsFileFor (chosen);
        safe->fileDialogs.confirmReplacing (chosen, target, [safe, target]
        {
            juce::String error;
            // The panel and its view are checked again because the confirmation callback runs
            // later than the chooser's.
            if (safe != nullptr && safe->view != nullptr && ! safe->view->saveSettingsFile (target, error))
                warn (TRANS ("The automaton settings were not saved"), error);
        });
    });
}

void AutomataPanel::generateGestures()
{
    if (view != nullptr)
        view->launch();
}

void AutomataPanel::adoptProjectSettings()
{
    if (view == nullptr || document == nullptr)
        return;

    juce::String error;
    // Held across loadSettings so the entries it writes are not counted as unsaved changes of the
    // project.
    const UnsavedChanges::ScopedCompletion completing;
    if (! view->loadSettings (document->getAutomataSettingsTree(), error))
        warn (TRANS ("The automaton settings of the project were not used"), error);
}

void AutomataPanel::retranslate()
{
    if (view != nullptr)
        view->retranslate();
    if (window != nullptr)
        window->setName (TRANS (windowTitle));
}

void AutomataPanel::showAutomataMessage (const juce::String& title, const juce::String& message)
{
    warn (title, message);
}

juce::Component* AutomataPanel::getGestureParent()
{
    // Without a canvas the view gets no parent for its gestures.
    return canvas != nullptr ? canvas->getDrawingView() : nullptr;
}
