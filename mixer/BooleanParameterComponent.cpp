/*
 * Shows a boolean parameter as a toggle, writes clicks to the parameter as a gesture, and redraws
 * the toggle when the parameter changes.
 */
#include "mixer/BooleanParameterComponent.h"

BooleanParameterComponent::BooleanParameterComponent (juce::AudioProcessor& p, juce::AudioProcessorParameter& param)
    : MyParameterListener (p, param)
{
    button.setToggleState (isParameterOn(), juce::dontSendNotification);
    button.onClick = [this] { buttonClicked(); };
    addAndMakeVisible (button);
}

void BooleanParameterComponent::buttonClicked()
{
    const bool on = button.getToggleState();
    // Skips the write when the parameter already matches, so the toggle's echo of a parameter
    // change opens no second gesture.
    if (on != isParameterOn())
        setParameterInGesture (on ? 1.0f : 0.0f);
}

void BooleanParameterComponent::refreshFromParameter()
{
    button.setToggleState (isParameterOn(), juce::dontSendNotification);
}

void BooleanParameterComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // An 8-pixel left margin and 10 pixels above and below; a 100 by 40 component puts the toggle
    // at (8, 10, 92, 20).
    button.setBounds (juce::jmin (w, 8), 10, juce::jmax (0, w - 8), juce::jmax (0, h - 20));
}
