#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "audio/tracks/AudioTrackGraph.h"
#include "mixer/PluginBlockOrganiser.h"
#include "mixer/ToggleEye.h"
#include "mixer/ToggleLoudSpeaker.h"
#include "base/MouseOverWatch.h"

// One track's strip in the mixer window: the track's number (counted from 1),
// its chain as blocks, and at the right an eye that shows or hides the track's
// gestures on the canvas and a loudspeaker that switches the track's sound on
// and off (by bypassing the graph's input node). A bar along the bottom shows
// the tooltip under the mouse; a grey overlay covers every track but the
// selected one. A press on the block row or on the loudspeaker selects the track.
//
// The loudspeaker's state is written to the track's own "TrackOnOff" and applied
// again whenever the graph's input node changes (a loaded project or graph file),
// taking the entry's "TrackOnOff" when it has one. The editor follows the device
// manager's default MIDI output, known by its identifier only.
//
// Message thread only.
class TrackEditor : public juce::Component,
                    public juce::ChangeListener
{
public:
    TrackEditor (juce::AudioDeviceManager& deviceManager, AudioTrackGraph& graph, int trackNumber);
    ~TrackEditor() override;

    AudioTrackGraph& getGraph() const { return graph; }
    int getTrackNumber() const { return trackNumber; }
    PluginBlockOrganiser& getOrganiser() { return organiser; }
    ToggleEye& getEye() { return eye; }
    ToggleLoudSpeaker& getLoudSpeaker() { return loudSpeaker; }

    bool isTrackOn() const { return loudSpeaker.getToggleState(); }
    // The overlay is clear on the selected track, grey on the others.
    void setSelected (bool shouldBeSelected);
    bool isSelected() const { return overlay.selected; }
    juce::String getMidiOutputIdentifier() const { return midiOutputIdentifier; }

    // Presses on the block row and on the loudspeaker select the track.
    void mouseDown (const juce::MouseEvent& e) override;
    // The device manager (MIDI output) or the graph (its input node) changed.
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Shows the tooltip of whatever the mouse is over in its window, looking
    // every 100 ms from a mouse event over the window until the mouse and the tip
    // have kept still for half a second (a mouse left at rest wakes nothing);
    // empty once the mouse has left.
    class TooltipBar : public juce::Component,
                       private juce::Timer
    {
    public:
        juce::String getTip() const { return tip; }
        bool isLooking() const { return isTimerRunning(); }
        void paint (juce::Graphics& g) override;
        void parentHierarchyChanged() override;

    private:
        void timerCallback() override;
        void follow (bool mouseIsOver);
        void lookAgain();
        juce::String tip;
        juce::Point<float> lastMousePosition;
        int stillLooks = 0;
        std::unique_ptr<MouseOverWatch> watch;
    };

    // Covers the editor; translucent grey unless the track is selected. Takes no clicks.
    class OverlayComp : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override;
        bool selected = false;
    };

    TooltipBar& getTooltipBar() { return tooltipBar; }

private:
    void loudSpeakerClicked();
    // Bypasses the input node while the loudspeaker is off.
    void applyLoudSpeaker();
    void showGestures (bool shouldBeVisible);
    void followMidiOutput();

    AudioTrackGraph& graph;
    juce::AudioDeviceManager& deviceManager;
    const int trackNumber;
    PluginBlockOrganiser organiser;
    OverlayComp overlay;
    TooltipBar tooltipBar;
    ToggleEye eye;
    ToggleLoudSpeaker loudSpeaker;
    juce::String midiOutputIdentifier;
    AudioTrackGraph::Node* lastInputNode = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackEditor)
};
