/*
 * Saves and restores a window's place under one settings key, then pulls the window into view. The
 * check works on the outer rectangle (content plus native frame), clamps it into the display's
 * user area, and strips the frame off again before setting the bounds.
 */
#include "mixer/SavedWindowPlace.h"

void SavedWindowPlace::restore (juce::ResizableWindow& window, juce::PropertiesFile* settings)
{
    if (settings != nullptr)
        if (const auto state = settings->getValue (key); state.isNotEmpty())
            window.restoreWindowStateFromString (state);
    // Runs even when there are no settings or no saved state, so a window left at its default
    // place is checked too.
    bringInsideDisplay (window);
}

void SavedWindowPlace::store (juce::ResizableWindow& window, juce::PropertiesFile* settings)
{
    if (settings != nullptr)
        settings->setValue (key, window.getWindowStateAsString());
}

void SavedWindowPlace::bringInsideDisplay (juce::ResizableWindow& window)
{
    const auto bounds = window.getBounds();
    juce::BorderSize<int> frame;
    // Only a window on the desktop has a peer, and so a native frame; otherwise the frame stays
    // zero and the bounds are used as they are.
    if (auto* peer = window.isOnDesktop() ? window.getPeer() : nullptr)
        if (const auto size = peer->getFrameSizeIfPresent())
            frame = *size;

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (frame.addedTo (bounds));
    if (display == nullptr || display->userArea.isEmpty())
        return;

    const auto area = display->userArea;
    auto outer = frame.addedTo (bounds);
    // Example: a 1200x900 outer rectangle on a 1024x768 user area becomes 1024x768 here, before
    // the size limits are applied.
    int width = juce::jmin (outer.getWidth(), area.getWidth()), height = juce::jmin (outer.getHeight(), area.getHeight());
    if (auto* limits = window.getConstrainer())
    {
        // The constrainer's minimum is for the content, so the frame is added; this can push the
        // size past the area again.
        width = juce::jmax (width, limits->getMinimumWidth() + frame.getLeftAndRight());
        height = juce::jmax (height, limits->getMinimumHeight() + frame.getTopAndBottom());
    }
    // Too large even so: its top left corner, with the title bar, stays on the display.
    outer.setBounds (juce::jmax (area.getX(), juce::jmin (outer.getX(), area.getRight() - width)),
                     juce::jmax (area.getY(), juce::jmin (outer.getY(), area.getBottom() - height)), width, height);

    const auto inside = frame.subtractedFrom (outer);
    // Skips setBounds, with its move and resize callbacks, when nothing changed.
    if (inside != bounds)
        window.setBounds (inside);
}
