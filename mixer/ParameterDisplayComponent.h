#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// One row of the generic editor: the parameter's name, the control that fits
// its kind and its units. 500 x 40.
class ParameterDisplayComponent : public juce::Component
{
public:
    enum ControlKind { booleanControl = 0, switchControl = 1, choiceControl = 2, sliderControl = 3 };

    // In this order: a boolean parameter gets a toggle; one of exactly two steps a
    // switch; one of one step or fewer a continuous slider; one whose value texts
    // number its steps give or take one a choice; any other a slider.
    static ControlKind chooseControlKind (const juce::AudioProcessorParameter& parameter);
    // How a curve of the parameter moves: "discrete" for the toggle, switch and
    // choice kinds, "linear" for the slider.
    static juce::String interpolationFor (const juce::AudioProcessorParameter& parameter);
    // The values a discrete curve of the parameter holds to, from its own steps:
    // both ends for the toggle and the switch, the value of each text for a
    // choice; none for the slider, whose curve moves freely.
    static juce::Array<double> discreteValuesFor (const juce::AudioProcessorParameter& parameter);

    // entry: the parameter's "PluginParameter" entry (may be invalid).
    ParameterDisplayComponent (juce::AudioProcessorGraph::Node::Ptr node, juce::AudioProcessorParameter& parameter,
                               juce::ValueTree entry);
    ~ParameterDisplayComponent() override;

    ControlKind getKind() const { return kind; }
    juce::Component* getControl() const { return control.get(); }
    juce::AudioProcessorParameter& getParameter() const { return parameter; }
    void refreshCurveToggles();

    void resized() override;

private:
    juce::AudioProcessorParameter& parameter;
    ControlKind kind;
    std::unique_ptr<juce::Component> control;
    juce::Label nameLabel, unitsLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterDisplayComponent)
};
