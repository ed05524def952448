#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "automata/AutomataSettingsView.h"

class AudioMediator;
class DisplayArea;
class ProjectFileDialogs;
class SettingsWindow;

// The automaton's side of the main content: its settings panel and the window
// that shows it, the settings files it opens and saves, the project's settings it
// adopts, and the drawing view its launched gestures appear on.
//
// Message thread only.
class AutomataPanel : private AutomataSettingsView::Host
{
public:
    AutomataPanel (AudioMediator* document, DisplayArea* canvas, ProjectFileDialogs& fileDialogs);
    ~AutomataPanel() override;

    AutomataSettingsView* getView() const { return view.get(); }
    SettingsWindow* getWindow() const { return window.get(); }

    void showWindow();
    void openSettings();
    void saveSettingsAs();
    // Draws the gestures of the current settings.
    void generateGestures();
    // Adopts the project's settings; an entry holding a refused value keeps the panel's own.
    void adoptProjectSettings();
    void retranslate();

private:
    void showAutomataMessage (const juce::String& title, const juce::String& message) override;
    juce::Component* getGestureParent() override;

    AudioMediator* document;
    DisplayArea* canvas;
    ProjectFileDialogs& fileDialogs;
    std::unique_ptr<AutomataSettingsView> view;
    std::unique_ptr<SettingsWindow> window;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AutomataPanel)
    JUCE_DECLARE_NON_COPYABLE (AutomataPanel)
};
