/*
 * Draws one of two embedded eye images, fetched through the image cache so repaints and other
 * users reuse the decoded image.
 */
#include "mixer/ToggleEye.h"

#include <BinaryData.h>

ToggleEye::ToggleEye()
{
    // A click toggles the eye without taking focus from whatever holds it.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

juce::Image ToggleEye::getOpenEye()
{
    return juce::ImageCache::getFromMemory (BinaryData::eye_open_png, BinaryData::eye_open_pngSize);
}

juce::Image ToggleEye::getClosedEye()
{
    return juce::ImageCache::getFromMemory (BinaryData::eye_closed_png, BinaryData::eye_closed_pngSize);
}

void ToggleEye::paintButton (juce::Graphics& g, bool, bool)
{
    g.drawImage (getToggleState() ? getOpenEye() : getClosedEye(), getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}
