#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The playhead start marker: a thin line with a handle at the bottom. Its left
// edge is the time from which playback starts. Held, it lets the mix sound at
// that time; released, it stops the player.
class PlayheadStartTimeDragger : public juce::Component
{
public:
    static constexpr int markerWidth = 30;
    static constexpr int handleHeight = 20;

    PlayheadStartTimeDragger();

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::ComponentBoundsConstrainer constrainer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayheadStartTimeDragger)
};
