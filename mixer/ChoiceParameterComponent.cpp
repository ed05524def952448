/*
 * Shows a parameter's value texts in a combo box beside its curve toggles. A change from the
 * parameter selects the matching text, and a choice in the box sets the parameter to that text's
 * value as a gesture.
 */
#include "mixer/ChoiceParameterComponent.h"
#include "mixer/ParameterDisplayComponent.h"

juce::Array<double> ChoiceParameterComponent::valuesOfTexts (const juce::AudioProcessorParameter& parameter)
{
    juce::Array<double> values;
    for (auto& text : parameter.getAllValueStrings())
        values.add ((double) parameter.getValueForText (text));
    return values;
}

ChoiceParameterComponent::ChoiceParameterComponent (juce::AudioProcessorGraph::Node::Ptr node,
                                                    juce::AudioProcessorParameter& param, juce::ValueTree entry)
    : MyParameterListener (*node->getProcessor(), param),
      texts (param.getAllValueStrings()),
      curveToggles (node, param, std::move (entry), 0, ParameterDisplayComponent::discreteValuesFor (param))
{
    box.addItemList (texts, 1);
    refreshFromParameter();
    box.onChange = [this] { boxChanged(); };
    addAndMakeVisible (box);
    addAndMakeVisible (curveToggles);
}

void ChoiceParameterComponent::refreshFromParameter()
{
    // When the current text is not in the list, the normalised value is spread over the indices:
    // with 3 texts, 0.5 rounds to index 1.
    int index = texts.indexOf (parameter.getCurrentValueAsText());
    if (index < 0)
        index = juce::roundToInt (parameter.getValue() * (float) (texts.size() - 1));
    // The clamp keeps an empty list at index 0. The asynchronous notification later runs
    // boxChanged, which then finds the text equal to the parameter's and writes nothing.
    box.setSelectedItemIndex (juce::jlimit (0, juce::jmax (0, texts.size() - 1), index), juce::sendNotificationAsync);
}

void ChoiceParameterComponent::boxChanged()
{
    const auto text = box.getText();
    // Without this check, a selection made by refreshFromParameter would be written back to the
    // parameter as a new gesture.
    if (text == parameter.getCurrentValueAsText())
        return;
    setParameterInGesture (parameter.getValueForText (text));
}

void ChoiceParameterComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    const int margin = juce::jmin (w, 8);
    // The toggles take up to 60 pixels at the right; at width 200 the margin is 8, the toggles
    // start at 140 and the box is 132 wide.
    const int togglesWidth = juce::jmin (w - margin, 60);
    curveToggles.setBounds (w - togglesWidth, 0, togglesWidth, h);
    box.setBounds (margin, 10, juce::jmax (0, w - margin - togglesWidth), juce::jmax (0, h - 20));
}
