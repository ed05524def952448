#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "model/DisplaySettings.h"

class DisplayGestures;

// The "Settings" window's content: the project's display settings as a property
// panel ("Appearance", "Grid Settings", "Pitch Style") in the upper third, the
// audio device selector in the lower two thirds. An edit changes the drawing
// view's display settings through their setters (which store the value in the
// project's "DisplaySettings" entry) and repaints the view.
//
// The panel starts from the drawing view's settings. Loaded settings go through
// setFromDisplaySettings, which also gives them to the views itself: a value equal
// to the panel's own sends no change notification, yet the views may differ.
class SettingsGUI : public juce::Component,
                    public juce::Value::Listener
{
public:
    SettingsGUI (DisplayGestures* drawingView, juce::AudioDeviceManager& deviceManager);
    ~SettingsGUI() override;

    // Shows a record's values (grid densities truncated) and applies them to the
    // drawing view's settings and, through it, to the canvas's copy.
    void setFromDisplaySettings (const DisplaySettings& settings);

    void valueChanged (juce::Value& value) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::AudioDeviceSelectorComponent& getDeviceSelector() { return *deviceSelector; }
    juce::ConcertinaPanel& getConcertina() { return concertina; }
    juce::PropertyPanel& getPropertyPanel() { return *propertyPanel; }
    // The property component of that (translated) name; null when there is none.
    juce::PropertyComponent* findProperty (const juce::String& name) const;

    juce::Value& getHorizontalLines() { return horizontalLines; }
    juce::Value& getVerticalLines() { return verticalLines; }
    juce::Value& getPitchStyle() { return pitchStyle; }
    juce::Value& getOnlyPitchCurves() { return onlyPitchCurves; }
    juce::Value& getShowGrid() { return showGrid; }

private:
    DisplayGestures* drawingView;
    std::unique_ptr<juce::AudioDeviceSelectorComponent> deviceSelector;
    juce::Value horizontalLines, verticalLines, pitchStyle, onlyPitchCurves, showGrid;
    juce::ConcertinaPanel concertina;
    juce::Array<juce::PropertyComponent*> gridProperties, appearanceProperties;
    juce::ChoicePropertyComponent* pitchStyleChooser = nullptr; // owned by the property panel
    juce::PropertyPanel* propertyPanel = nullptr;               // owned by the concertina

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsGUI)
};
