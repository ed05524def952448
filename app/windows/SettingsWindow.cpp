/*
 * Shows a panel it does not own in a resizable 400 by 400 window, centred and always on top.
 */
#include "app/windows/SettingsWindow.h"

SettingsWindow::SettingsWindow (const juce::String& title, juce::Component& content)
    : juce::DocumentWindow (title, juce::Colour (0xff808080), juce::DocumentWindow::closeButton)
{
    setContentNonOwned (&content, false);
    setResizable (true, false);
    setAlwaysOnTop (true);
    centreWithSize (400, 400);
}
