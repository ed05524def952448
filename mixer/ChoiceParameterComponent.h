#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "mixer/MyParameterListener.h"
#include "mixer/ParameterCurveToggles.h"

// The control of a parameter with a list of value texts: a combo box of the
// texts, and the curve toggles (the curve holds each of the texts' values).
class ChoiceParameterComponent : public juce::Component,
                                 public MyParameterListener
{
public:
    ChoiceParameterComponent (juce::AudioProcessorGraph::Node::Ptr node, juce::AudioProcessorParameter& parameter,
                              juce::ValueTree entry);

    juce::ComboBox& getBox() { return box; }
    ParameterCurveToggles& getCurveToggles() { return curveToggles; }
    void refreshCurveToggles() { curveToggles.refresh(); }

    void resized() override;

    // The parameter's value for each of its value texts.
    static juce::Array<double> valuesOfTexts (const juce::AudioProcessorParameter& parameter);

private:
    void refreshFromParameter() override;
    void boxChanged();

    juce::StringArray texts;
    juce::ComboBox box;
    ParameterCurveToggles curveToggles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceParameterComponent)
};
