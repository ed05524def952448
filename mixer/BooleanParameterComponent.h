#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "mixer/MyParameterListener.h"

// The control of a boolean parameter: one toggle, on while the value is at least 0.5.
class BooleanParameterComponent : public juce::Component,
                                  public MyParameterListener
{
public:
    BooleanParameterComponent (juce::AudioProcessor& processor, juce::AudioProcessorParameter& parameter);

    juce::ToggleButton& getToggle() { return button; }

    void resized() override;

private:
    void refreshFromParameter() override;
    void buttonClicked();
    bool isParameterOn() const { return parameter.getValue() >= 0.5f; }

    juce::ToggleButton button;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BooleanParameterComponent)
};
