#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "app/windows/FittingTextLookAndFeel.h"
#include "model/DisplaySettings.h"

class DisplayGestures;

// The "Settings" window's content: the project's display settings as a property
// panel ("Appearance", "Grid Settings", "Pitch Style") in the upper third, the
// audio device selector in the lower two thirds. An edit changes the drawing
// view's display settings through their setters (which store the value in the
// project's "DisplaySettings" entry) and repaints the view.
//
// Every text reads whole at the window's smallest size, in every language: the
// texts wrap or take a smaller font (FittingTextLookAndFeel), a property row is
// as high as its name and its choices need, the device selector's rows are as
// high as its longest label needs, and the selector, taller than its area, scrolls.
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

    // Section titles, labels and the device selector again in the current language; the values stay.
    void retranslate();

    void valueChanged (juce::Value& value) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::AudioDeviceSelectorComponent& getDeviceSelector() { return *deviceSelector; }
    // The lower area, in which the device selector scrolls.
    juce::Viewport& getDeviceView() { return deviceView; }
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
    void fillPropertyPanel();
    void makeDeviceSelector (juce::AudioDeviceManager& deviceManager);
    // Each property row as high as its texts need at the row's present width.
    void fitRowHeights();
    // The device selector's rows as high as its labels need at its present width.
    void fitDeviceRows();
    int rowHeightFor (juce::PropertyComponent& property);

    DisplayGestures* drawingView;
    FittingTextLookAndFeel look;
    juce::Viewport deviceView;
    std::unique_ptr<juce::AudioDeviceSelectorComponent> deviceSelector;
    juce::Value horizontalLines, verticalLines, pitchStyle, onlyPitchCurves, showGrid;
    juce::ConcertinaPanel concertina;
    juce::Array<juce::PropertyComponent*> gridProperties, appearanceProperties;
    juce::ChoicePropertyComponent* pitchStyleChooser = nullptr; // owned by the property panel
    juce::PropertyPanel* propertyPanel = nullptr;               // owned by the concertina

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsGUI)
};
