/*
 * Ties two radio buttons to a two-state parameter. Only the right button's callback writes to the
 * parameter; the left one just follows through the radio group. The state is read from the
 * parameter's value texts when it has them, so a parameter whose second state is not exactly 1.0
 * still lights the right button. Refreshes set both buttons without notification.
 */
#include "mixer/SwitchParameterComponent.h"
#include "mixer/ParameterDisplayComponent.h"

SwitchParameterComponent::SwitchParameterComponent (juce::AudioProcessorGraph::Node::Ptr node,
                                                    juce::AudioProcessorParameter& param, juce::ValueTree entry)
    : MyParameterListener (*node->getProcessor(), param),
      curveToggles (node, param, std::move (entry), 0, ParameterDisplayComponent::discreteValuesFor (param))
{
    for (int i = 0; i < 2; ++i)
    {
        auto& button = buttons[i];
        // The shared id makes the pair a radio group, so lighting one button unlights the other.
        button.setRadioGroupId (293847);
        button.setClickingTogglesState (true);
        // The parameter's texts for normalised 0 and 1, at most 16 characters.
        button.setButtonText (parameter.getText ((float) i, 16));
        button.setConnectedEdges (i == 0 ? juce::Button::ConnectedOnRight : juce::Button::ConnectedOnLeft);
        addAndMakeVisible (button);
    }

    // Starts on the left so the group has one lit button before applySwitchState puts in the real
    // state.
    buttons[0].setToggleState (true, juce::dontSendNotification);
    applySwitchState();
    // Attached last, so the setup above never writes to the parameter.
    buttons[1].onStateChange = [this] { rightButtonChanged(); };
    addAndMakeVisible (curveToggles);
}

bool SwitchParameterComponent::getSwitchState() const
{
    const auto texts = parameter.getAllValueStrings();
    if (texts.isEmpty())
        return parameter.getValue() > 0.5f;

    // Matching the current text against the list handles texts not spread evenly over 0..1; index
    // 1 is the second text.
    const int index = texts.indexOf (parameter.getCurrentValueAsText());
    if (index >= 0)
        return index == 1;
    // For a text that is not in the list, the value is rounded: 0.6 counts as on and 0.4 as off.
    return juce::roundToInt (parameter.getValue()) == 1;
}

void SwitchParameterComponent::applySwitchState()
{
    const bool state = getSwitchState();
    // Both buttons are set without notification, so a refresh does not run rightButtonChanged.
    if (state != buttons[1].getToggleState())
    {
        buttons[1].setToggleState (state, juce::dontSendNotification);
        buttons[0].setToggleState (! state, juce::dontSendNotification);
    }
}

void SwitchParameterComponent::rightButtonChanged()
{
    const bool state = buttons[1].getToggleState();
    // The state callback can fire without a toggle change (hover, press), so it acts only when the
    // toggle differs from the parameter.
    if (state == getSwitchState())
        return;

    // Without texts, the ends of the range are used. With texts, the value is looked up from the
    // text for 0 or 1, so it lands on the value the parameter itself gives that text.
    if (parameter.getAllValueStrings().isEmpty())
        setParameterInGesture (state ? 1.0f : 0.0f);
    else
        setParameterInGesture (parameter.getValueForText (parameter.getText (state ? 1.0f : 0.0f, 1024)));
}

void SwitchParameterComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // Example: width 300 gives an 8-pixel left inset, toggles at 240..300 and buttons at 8..88 and
    // 88..168, each inset 8 pixels top and bottom.
    int x = juce::jmin (w, 8);
    const int y = 8, height = juce::jmax (0, h - 16);

    const int togglesWidth = juce::jmin (w - x, 60);
    curveToggles.setBounds (w - togglesWidth, y, togglesWidth, height);
    int remaining = w - x - togglesWidth;

    for (auto& button : buttons)
    {
        const int width = juce::jmin (remaining, 80);
        button.setBounds (x, y, width, height);
        x += width;
        remaining -= width;
    }
}
