/*
 * Draws the curve-visibility toggle as one of two shared eye images, open while on and closed
 * while off, stretched over the button; clicks flip it without taking keyboard focus.
 */
#include "mixer/AnimatedToggleImage.h"
#include "mixer/ToggleEye.h"

AnimatedToggleImage::AnimatedToggleImage()
    : juce::Button ({})
{
    setClickingTogglesState (true);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void AnimatedToggleImage::paintButton (juce::Graphics& g, bool, bool)
{
    g.drawImage (getToggleState() ? ToggleEye::getOpenEye() : ToggleEye::getClosedEye(), getLocalBounds().toFloat(),
                 juce::RectanglePlacement::stretchToFit);
}
