#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A parameter row's curve-editing toggle, drawn as a sliding switch: a pill
// that turns from dark grey to green, with a light knob at the left (off) or
// right (on). A click toggles it.
class AnimatedToggleSlider : public juce::Button
{
public:
    AnimatedToggleSlider();

    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnimatedToggleSlider)
};
