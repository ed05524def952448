#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Where the plug-in list window and the settings window open: both keep their
// state (place and size) under one key of the user settings, so the one closed
// last decides where the next of either kind opens. A saved place may lie off
// the screen now (another display, another resolution): a restored window is
// brought inside the visible display.
struct SavedWindowPlace
{
    static constexpr const char* key = "listWindowPos";

    // The saved state, when the settings hold one; then the window inside the display.
    static void restore (juce::ResizableWindow& window, juce::PropertiesFile* settings);
    static void store (juce::ResizableWindow& window, juce::PropertiesFile* settings);

    // Moves the window, frame included, into the user area of the display it is
    // most on, made smaller (not below its size limits) when it is larger than that area.
    static void bringInsideDisplay (juce::ResizableWindow& window);
};
