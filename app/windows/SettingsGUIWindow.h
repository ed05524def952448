#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "mixer/SavedWindowPlace.h"

class MainContentComponent;
class SettingsGUI;

// The "Settings" window: shows the settings panel, which its owner keeps. It
// opens at (60, 60), or where the last settings or plug-in list window was
// (SavedWindowPlace), and stores its place there when it goes. Its close button
// asks the owner to delete it.
class SettingsGUIWindow : public juce::DocumentWindow
{
public:
    static constexpr const char* positionKey = SavedWindowPlace::key;

    SettingsGUIWindow (MainContentComponent* owner, SettingsGUI* panel);
    ~SettingsGUIWindow() override;

    void closeButtonPressed() override;

private:
    MainContentComponent* owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsGUIWindow)
};
