#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The track editor's show/hide toggle: an open eye while on, a closed eye while
// off, stretched to the button. It takes no keyboard focus.
class ToggleEye : public juce::ToggleButton
{
public:
    ToggleEye();

    // The eye images, shared with the parameter rows' visibility toggle.
    static juce::Image getOpenEye();
    static juce::Image getClosedEye();

    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleEye)
};
