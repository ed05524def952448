/*
 * Draws one of two embedded loudspeaker images, fetched through the image cache so repaints don't
 * decode them again.
 */
#include "mixer/ToggleLoudSpeaker.h"

#include <BinaryData.h>

ToggleLoudSpeaker::ToggleLoudSpeaker()
{
    // A click toggles the loudspeaker without taking focus from whatever holds it.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void ToggleLoudSpeaker::paintButton (juce::Graphics& g, bool, bool)
{
    const auto image = getToggleState()
                           ? juce::ImageCache::getFromMemory (BinaryData::speaker_on_png, BinaryData::speaker_on_pngSize)
                           : juce::ImageCache::getFromMemory (BinaryData::speaker_off_png, BinaryData::speaker_off_pngSize);
    g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}
