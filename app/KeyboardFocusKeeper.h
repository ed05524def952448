#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Keeps the keyboard focus, and with it the command keys, in the main content.
// When a dialog has closed, or the main window itself takes the focus (a click
// after a window or dialog took it away), the content takes it back as soon as
// no modal dialog is open. Focus elsewhere in the program (a text box, another
// window) and focus lost to another application are left alone.
class KeyboardFocusKeeper : private juce::FocusChangeListener
{
public:
    KeyboardFocusKeeper (juce::Component& mainWindow, juce::Component& content);
    ~KeyboardFocusKeeper() override;

    // Gives the content the focus once the current message is done.
    void dialogClosed();

    // Gives the content the focus now, unless a modal dialog is open or the
    // content is not showing.
    void giveFocusToContent();

private:
    void globalFocusChanged (juce::Component* focused) override;
    void giveFocusToContentSoon();

    juce::Component& window;
    juce::Component::SafePointer<juce::Component> content;
    bool pending = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KeyboardFocusKeeper)
    JUCE_DECLARE_NON_COPYABLE (KeyboardFocusKeeper)
};
