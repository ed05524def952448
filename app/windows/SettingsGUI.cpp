#include "app/windows/SettingsGUI.h"
#include "app/canvas/DisplayArea.h"
#include "app/canvas/DisplayGestures.h"

SettingsGUI::SettingsGUI (DisplayGestures* view, juce::AudioDeviceManager& deviceManager)
    : drawingView (view)
{
    deviceSelector = std::make_unique<juce::AudioDeviceSelectorComponent> (deviceManager, 0, 256, 0, 256, true, true, true, false);
    addAndMakeVisible (*deviceSelector);

    // The values shown at first are the drawing view's, set before anyone listens.
    const DisplaySettings initial = drawingView != nullptr ? drawingView->getDisplaySettings() : DisplaySettings();
    onlyPitchCurves = initial.onlyPitchCurvesAreDisplayed;
    showGrid = initial.showGrid;
    horizontalLines = initial.pitchLinesPerOctave();
    verticalLines = initial.timeLinesPerSecond();
    pitchStyle = initial.pitchStyle;

    addAndMakeVisible (concertina);
    propertyPanel = new juce::PropertyPanel ("Project Settings");

    appearanceProperties.add (new juce::ChoicePropertyComponent (onlyPitchCurves, TRANS ("Display on page: "),
                                                                 { TRANS ("All the graphics"),
                                                                   TRANS ("Only the pitch curves (and no rectangles)") },
                                                                 { false, true }));
    auto* gridSwitch = new juce::BooleanPropertyComponent (showGrid, TRANS ("Show grid"), TRANS ("Y / N"));
    gridSwitch->setPreferredHeight (25);
    appearanceProperties.add (gridSwitch);
    onlyPitchCurves.addListener (this);
    showGrid.addListener (this);
    propertyPanel->addSection (TRANS ("Appearance"), appearanceProperties);

    gridProperties.add (new juce::SliderPropertyComponent (horizontalLines, TRANS ("Horiz. lines per octave (default 12)"),
                                                           1.0, 72.0, 1.0, 1.0, false));
    gridProperties.add (new juce::SliderPropertyComponent (verticalLines, TRANS ("Vertical lines per second (default 1)"),
                                                           1.0, 25.0, 1.0, 1.0, false));
    horizontalLines.addListener (this);
    verticalLines.addListener (this);
    propertyPanel->addSection (TRANS ("Grid Settings"), gridProperties);

    pitchStyleChooser = new juce::ChoicePropertyComponent (pitchStyle, "Midics / Notes / Freq ",
                                                           { "Midics", "Note Names", "Frequency" },
                                                           { "PitchMidics", "PitchNames", "PitchFrequency" });
    pitchStyle.addListener (this);
    propertyPanel->addSection ("Pitch Style", { pitchStyleChooser });

    concertina.addPanel (-1, propertyPanel, true);
    concertina.setMaximumPanelSize (propertyPanel, propertyPanel->getTotalContentHeight());
}

SettingsGUI::~SettingsGUI()
{
    for (auto* value : { &horizontalLines, &verticalLines, &pitchStyle, &onlyPitchCurves, &showGrid })
        value->removeListener (this);
}

juce::PropertyComponent* SettingsGUI::findProperty (const juce::String& name) const
{
    for (auto* property : appearanceProperties)
        if (property->getName() == name)
            return property;
    for (auto* property : gridProperties)
        if (property->getName() == name)
            return property;
    if (pitchStyleChooser != nullptr && pitchStyleChooser->getName() == name)
        return pitchStyleChooser;
    return nullptr;
}

void SettingsGUI::setFromDisplaySettings (const DisplaySettings& loaded)
{
    onlyPitchCurves = loaded.onlyPitchCurvesAreDisplayed;
    showGrid = loaded.showGrid;
    horizontalLines = loaded.pitchLinesPerOctave();
    verticalLines = loaded.timeLinesPerSecond();
    pitchStyle = loaded.pitchStyle;
    if (pitchStyleChooser != nullptr)
        pitchStyleChooser->refresh();

    // The values notify only when they change (and later): the views get the record now.
    if (drawingView != nullptr)
    {
        auto& settings = drawingView->getDisplaySettings();
        settings.setOnlyPitchCurvesDisplayed (loaded.onlyPitchCurvesAreDisplayed);
        settings.setGridVisible (loaded.showGrid);
        settings.setHorizLinesPerOct (loaded.pitchLinesPerOctave());
        settings.setVertLinesPerSec (loaded.timeLinesPerSecond());
        settings.setPitchStyle (loaded.pitchStyle);
        drawingView->repaint();

        if (auto* canvas = dynamic_cast<DisplayArea*> (drawingView->getParentComponent()))
            canvas->setDisplaySettings (settings);
    }
    repaint();
}

void SettingsGUI::valueChanged (juce::Value& value)
{
    if (drawingView == nullptr)
        return;

    auto& settings = drawingView->getDisplaySettings();
    if (value.refersToSameSourceAs (horizontalLines))
        settings.setHorizLinesPerOct ((int) value.getValue());
    else if (value.refersToSameSourceAs (verticalLines))
        settings.setVertLinesPerSec ((int) value.getValue());
    else if (value.refersToSameSourceAs (showGrid))
        settings.setGridVisible ((bool) value.getValue());
    else if (value.refersToSameSourceAs (onlyPitchCurves))
        settings.setOnlyPitchCurvesDisplayed ((bool) value.getValue());
    else if (value.refersToSameSourceAs (pitchStyle) && value.toString().isNotEmpty())
        settings.setPitchStyle (value.toString());

    drawingView->repaint();
}

void SettingsGUI::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x4c));
}

void SettingsGUI::resized()
{
    const int w = getWidth(), h = getHeight();
    const int c = juce::jmin (h, (int) (h / 1.5));
    deviceSelector->setBounds (0, h - c, w, c);
    concertina.setBounds (0, 0, w, h - c);
}
