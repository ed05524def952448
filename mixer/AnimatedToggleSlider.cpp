/*
 * Draws the curve-editing toggle as a pill with a round knob; clicks flip the state without taking
 * keyboard focus.
 */
#include "mixer/AnimatedToggleSlider.h"

AnimatedToggleSlider::AnimatedToggleSlider()
    : juce::Button ({})
{
    setClickingTogglesState (true);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void AnimatedToggleSlider::paintButton (juce::Graphics& g, bool, bool)
{
    const float v = getToggleState() ? 1.0f : 0.0f;
    const auto bounds = getLocalBounds().toFloat();
    const float w = bounds.getWidth(), h = bounds.getHeight();

    // v is only 0 or 1, so v * v picks the plain grey or the plain green and never a blend.
    g.setColour (juce::Colour (0xff555555).interpolatedWith (juce::Colour (0xff008000), v * v));
    g.fillRoundedRectangle (bounds, h * 0.5f);

    const float diameter = juce::jmax (0.0f, h - 2.0f);
    g.setColour (juce::Colour (0xffd3d3d3));
    // The knob sits at x = 1 when off and at w - h + 1 when on; for a 40 by 20 button that is 1 or
    // 21, with a diameter of 18.
    g.fillEllipse ((w - h) * v + 1.0f, 1.0f, diameter, diameter);
}
