/*
 * Picks one of four controls for a parameter from its type, its step count and its value texts,
 * and builds a labelled row around that control. The same choice decides how the parameter's curve
 * interpolates and which values a discrete curve holds to, so the row and the curve agree. The row
 * passes curve-toggle refreshes on to the control kinds that carry toggles.
 */
#include "mixer/ParameterDisplayComponent.h"
#include "mixer/BooleanParameterComponent.h"
#include "mixer/ChoiceParameterComponent.h"
#include "mixer/SliderParameterComponent.h"
#include "mixer/SwitchParameterComponent.h"

ParameterDisplayComponent::ControlKind ParameterDisplayComponent::chooseControlKind (const juce::AudioProcessorParameter& parameter)
{
    if (parameter.isBoolean())
        return booleanControl;

    // Two steps go to the switch before the choice test, even when the parameter has value texts.
    const int steps = parameter.getNumSteps();
    if (steps == 2)
        return switchControl;
    // A step of 1 / (steps - 1) needs two steps at least.
    if (steps <= 1)
        return sliderControl;

    const auto texts = parameter.getAllValueStrings();
    // Texts and steps may differ by one. For example, 5 steps with 4, 5 or 6 texts gives a choice,
    // while 5 steps with 3 texts, or with none, gives a slider.
    if (! texts.isEmpty() && std::abs (steps - texts.size()) <= 1)
        return choiceControl;
    return sliderControl;
}

juce::String ParameterDisplayComponent::interpolationFor (const juce::AudioProcessorParameter& parameter)
{
    // Derived from the control kind, so a curve interpolates linearly exactly when its row is a
    // slider.
    return chooseControlKind (parameter) == sliderControl ? "linear" : "discrete";
}

juce::Array<double> ParameterDisplayComponent::discreteValuesFor (const juce::AudioProcessorParameter& parameter)
{
    switch (chooseControlKind (parameter))
    {
        case booleanControl:
        case switchControl: return { 0.0, 1.0 };
        // A choice's values come from ChoiceParameterComponent::valuesOfTexts, computed from the
        // parameter's texts.
        case choiceControl: return ChoiceParameterComponent::valuesOfTexts (parameter);
        case sliderControl: break;
    }
    // Reached for the slider: an empty list leaves the curve free of any fixed values.
    return {};
}

ParameterDisplayComponent::ParameterDisplayComponent (juce::AudioProcessorGraph::Node::Ptr node,
                                                      juce::AudioProcessorParameter& param, juce::ValueTree entry)
    : parameter (param), kind (chooseControlKind (param))
{
    nameLabel.setText (parameter.getName (128), juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (nameLabel);

    unitsLabel.setText (parameter.getLabel(), juce::dontSendNotification);
    addAndMakeVisible (unitsLabel);

    switch (kind)
    {
        // The boolean control gets neither the node nor the entry, and refreshCurveToggles passes
        // it by.
        case booleanControl: control = std::make_unique<BooleanParameterComponent> (*node->getProcessor(), parameter); break;
        case switchControl: control = std::make_unique<SwitchParameterComponent> (node, parameter, entry); break;
        case choiceControl: control = std::make_unique<ChoiceParameterComponent> (node, parameter, entry); break;
        case sliderControl: control = std::make_unique<SliderParameterComponent> (node, parameter, entry); break;
    }
    addAndMakeVisible (*control);

    setSize (500, 40);
}

ParameterDisplayComponent::~ParameterDisplayComponent() = default;

void ParameterDisplayComponent::refreshCurveToggles()
{
    // Only these three control types are asked to refresh. A boolean control matches none of the
    // casts, and nothing happens.
    if (auto* c = dynamic_cast<SwitchParameterComponent*> (control.get()))
        c->refreshCurveToggles();
    else if (auto* s = dynamic_cast<SliderParameterComponent*> (control.get()))
        s->refreshCurveToggles();
    else if (auto* ch = dynamic_cast<ChoiceParameterComponent*> (control.get()))
        ch->refreshCurveToggles();
}

void ParameterDisplayComponent::resized()
{
    auto area = getLocalBounds();
    // The name takes up to 100 on the left and the units up to 50 on the right; the control gets
    // the rest. At the default 500 wide, the control is 350 wide.
    nameLabel.setBounds (area.removeFromLeft (juce::jmin (area.getWidth(), 100)));
    unitsLabel.setBounds (area.removeFromRight (juce::jmin (area.getWidth(), 50)));
    control->setBounds (area);
}
