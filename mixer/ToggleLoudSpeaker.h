#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The track editor's on/off toggle: a loudspeaker with sound waves while on,
// the same loudspeaker crossed out while off, stretched to the button. It takes
// no keyboard focus.
class ToggleLoudSpeaker : public juce::ToggleButton
{
public:
    ToggleLoudSpeaker();

    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleLoudSpeaker)
};
