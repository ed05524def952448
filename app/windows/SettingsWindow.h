#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The "Automaton Settings" window: shows the automaton panel, which it does not
// own, stays on top, and only hides when closed.
class SettingsWindow : public juce::DocumentWindow
{
public:
    SettingsWindow (const juce::String& title, juce::Component& content);
    void closeButtonPressed() override { setVisible (false); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsWindow)
};
