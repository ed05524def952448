#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "mixer/MyParameterListener.h"
#include "mixer/ParameterCurveToggles.h"

// The control of a two-step parameter: two connected buttons showing its texts
// for 0 and 1, one of them lit, and the curve toggles.
class SwitchParameterComponent : public juce::Component,
                                 public MyParameterListener
{
public:
    SwitchParameterComponent (juce::AudioProcessorGraph::Node::Ptr node, juce::AudioProcessorParameter& parameter,
                              juce::ValueTree entry);

    juce::TextButton& getOffButton() { return buttons[0]; }
    juce::TextButton& getOnButton() { return buttons[1]; }
    ParameterCurveToggles& getCurveToggles() { return curveToggles; }
    void refreshCurveToggles() { curveToggles.refresh(); }

    void resized() override;

private:
    // Whether the parameter stands on its second text (or above 0.5 without texts).
    bool getSwitchState() const;
    void applySwitchState();
    void rightButtonChanged();
    void refreshFromParameter() override { applySwitchState(); }

    juce::TextButton buttons[2];
    ParameterCurveToggles curveToggles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchParameterComponent)
};
