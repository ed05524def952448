#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "mixer/MyParameterListener.h"
#include "mixer/ParameterCurveToggles.h"

// The control of any other parameter: a horizontal slider over 0..1 (in
// 1 / (steps - 1) steps, continuous for a parameter of the framework's default
// step count or of one step or fewer), the value's text and the curve toggles.
// A drag is one change gesture.
class SliderParameterComponent : public juce::Component,
                                 public MyParameterListener
{
public:
    SliderParameterComponent (juce::AudioProcessorGraph::Node::Ptr node, juce::AudioProcessorParameter& parameter,
                              juce::ValueTree entry);

    juce::Slider& getSlider() { return slider; }
    juce::Label& getValueLabel() { return valueLabel; }
    ParameterCurveToggles& getCurveToggles() { return curveToggles; }
    void refreshCurveToggles() { curveToggles.refresh(); }

    // The slider's step for the parameter: 0 for a continuous slider.
    static double intervalFor (const juce::AudioProcessorParameter& parameter);

    void resized() override;

private:
    void refreshFromParameter() override;
    void sliderValueChanged();

    juce::Slider slider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    juce::Label valueLabel;
    bool isDragging = false;
    ParameterCurveToggles curveToggles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderParameterComponent)
};
