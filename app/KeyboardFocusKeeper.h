#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Keeps the keyboard focus, and with it the command keys, in the main content.
// When a dialog, menu or window closes and takes the focus with it, or the main
// window itself takes it (a click after a dialog), the content takes it back
// as soon as no modal dialog is open. While another application is active the
// focus is left alone.
class KeyboardFocusKeeper : private juce::FocusChangeListener
{
public:
    KeyboardFocusKeeper (juce::Component& mainWindow, juce::Component& content);
    ~KeyboardFocusKeeper() override;

    // Gives the content the focus now, unless a modal dialog is open or the
    // content is not showing.
    void giveFocusToContent();

private:
    void globalFocusChanged (juce::Component* focused) override;

    juce::Component& window;
    juce::Component::SafePointer<juce::Component> content;
    bool pending = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KeyboardFocusKeeper)
    JUCE_DECLARE_NON_COPYABLE (KeyboardFocusKeeper)
};
