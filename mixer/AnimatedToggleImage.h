#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A parameter row's curve-visibility toggle: the open eye while on, the closed
// eye while off, stretched to the button. A click toggles it.
class AnimatedToggleImage : public juce::Button
{
public:
    AnimatedToggleImage();

    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnimatedToggleImage)
};
