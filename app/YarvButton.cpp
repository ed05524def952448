/*
 * Hands the name to ImageButton and passes double clicks on to an optional callback.
 */
#include "app/YarvButton.h"

YarvButton::YarvButton (const juce::String& name)
    : juce::ImageButton (name)
{
}

void YarvButton::mouseDoubleClick (const juce::MouseEvent&)
{
    if (doubleClickCallback)
        doubleClickCallback();
}
