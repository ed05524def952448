/*
 * Binds a horizontal slider and a text label to one parameter's normalised 0..1 value. Slider
 * moves go to the parameter, and parameter changes come back through refreshFromParameter. During
 * a drag, the drag's own begin and end calls bracket the updates. Any other change, such as a
 * click or a key, is wrapped in its own gesture by setParameterInGesture.
 */
#include "mixer/SliderParameterComponent.h"
#include "mixer/ChoiceParameterComponent.h"

double SliderParameterComponent::intervalFor (const juce::AudioProcessorParameter& parameter)
{
    // Example: 5 steps give an interval of 1/4, so the slider stops at 0, 0.25, 0.5, 0.75 and 1.
    const int steps = parameter.getNumSteps();
    // A step count of 1 would divide by zero and 0 or fewer would give a negative interval, so
    // these fall back to continuous.
    if (steps == juce::AudioProcessor::getDefaultNumParameterSteps() || steps <= 1)
        return 0.0;
    return 1.0 / (steps - 1);
}

SliderParameterComponent::SliderParameterComponent (juce::AudioProcessorGraph::Node::Ptr node,
                                                    juce::AudioProcessorParameter& param, juce::ValueTree entry)
    : MyParameterListener (*node->getProcessor(), param),
      curveToggles (node, param, std::move (entry), 1, ChoiceParameterComponent::valuesOfTexts (param))
{
    slider.setRange (0.0, 1.0, intervalFor (parameter));
    slider.setScrollWheelEnabled (false);
    addAndMakeVisible (slider);

    valueLabel.setColour (juce::Label::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    valueLabel.setBorderSize ({ 1, 1, 1, 1 });
    valueLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (valueLabel);

    // Takes the parameter's current value before the slider callbacks are attached.
    refreshFromParameter();

    slider.onValueChange = [this] { sliderValueChanged(); };
    slider.onDragStart = [this]
    {
        isDragging = true;
        parameter.beginChangeGesture();
    };
    slider.onDragEnd = [this]
    {
        isDragging = false;
        parameter.endChangeGesture();
    };
    addAndMakeVisible (curveToggles);
}

void SliderParameterComponent::refreshFromParameter()
{
    // While dragging, the slider leads; an echo from the parameter would move the thumb under the
    // mouse.
    if (isDragging)
        return;
    slider.setValue (parameter.getValue(), juce::dontSendNotification);
    valueLabel.setText (parameter.getCurrentValueAsText(), juce::dontSendNotification);
}

void SliderParameterComponent::sliderValueChanged()
{
    const auto newValue = (float) slider.getValue();
    // A value the parameter already holds sends nothing to the host.
    if (newValue == parameter.getValue())
        return;

    // During a drag, the gesture is already open from onDragStart.
    if (isDragging)
        parameter.setValueNotifyingHost (newValue);
    else
        setParameterInGesture (newValue);
    // Shows the parameter's own text for the value it took, not the slider's number.
    valueLabel.setText (parameter.getCurrentValueAsText(), juce::dontSendNotification);
}

void SliderParameterComponent::resized()
{
    auto area = getLocalBounds().withTrimmedTop (10).withTrimmedBottom (10);
    // Under 20 pixels high, the trims above would leave a negative height.
    if (area.getHeight() < 0)
        area.setHeight (0);

    // Laid out right to left: toggles up to 60 wide, the label up to 80, a 20-pixel gap at the
    // left, and the slider in the rest; each piece shrinks to what is left.
    curveToggles.setBounds (area.removeFromRight (juce::jmin (area.getWidth(), 60)));
    valueLabel.setBounds (area.removeFromRight (juce::jmin (area.getWidth(), 80)));
    area.removeFromLeft (juce::jmin (area.getWidth(), 20));
    slider.setBounds (area);
}
