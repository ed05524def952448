#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/canvas/DropHighlight.h"
#include "app/canvas/GridPainter.h"

#include "app/canvas/DrawnStroke.h"
#include "app/canvas/TimePitchMapping.h"
#include "app/canvas/ViewNavigation.h"
#include "base/MouseOverWatch.h"
#include "mixer/curves/ParamEnvelopeEditor.h"
#include "mixer/curves/ParamPluginChooser.h"
#include "model/AudioMediator.h"
#include "model/DisplaySettings.h"

// The parameter-curve strip: the band under the drawing view where the
// automation curves of plug-in parameters are shown and edited, over the
// normalised value 0..1. Its time axis is the drawing view's: the canvas keeps
// the two in step, and the strip's own panning, zooming and wheel move the
// drawing view's time range through onTimeRangeRequested.
//
// It shows one ParamEnvelopeEditor per curve of the document, following the
// document's listener, and opens the parameter chooser from its right-click menu.
class DisplayPluginParam : public juce::Component,
                           public DropHighlight,
                           public juce::ChangeListener,
                           private AudioMediator::Listener
{
public:
    explicit DisplayPluginParam (AudioMediator* document);
    ~DisplayPluginParam() override;

    float xToTime (int x) const { return getMapping().xToTime (x); }
    float yToValue (int y) const { return getMapping().yToValue (y); }
    int timeToX (float seconds) const { return getMapping().timeToX (seconds); }
    int valueToY (float value) const { return getMapping().valueToY (value); }
    TimePitchMapping getMapping() const;

    // Start >= 0, value start >= 0, time span 3..3600 s.
    void setViewRange (float start, float valueStart, float timeSpan, float valueSpan);
    // The time range alone (the drawing view's, as the canvas hands it on).
    void setTimeRange (float start, float timeSpan);
    float getViewStart() const { return navigation.getRange().start; }
    float getViewValueStart() const { return navigation.getRange().lowest; }
    float getViewTimeSpan() const { return navigation.getRange().timeSpan; }
    float getViewValueSpan() const { return navigation.getRange().valueSpan; }
    void panView (juce::Point<float> anchorValue, juce::Point<int> position);
    void showWholeProject();

    // The strip asks for a new time range here; without a handler it takes it itself.
    std::function<void (float start, float timeSpan)> onTimeRangeRequested;

    void setPlayheadTime (float seconds);
    // The pixels across (the playhead start marker's handle) under which no time label is drawn.
    void setLabelsKeptClearOf (juce::Range<int> xs);
    const DisplaySettings& getDisplaySettings() const { return displaySettings; }
    void setDisplaySettings (const DisplaySettings& settings)
    {
        displaySettings = settings;
        // It fills its whole area: the canvas need not paint beneath it.
        setOpaque (displaySettings.colour (2).isOpaque());
        repaint();
    }

    ParamPluginChooser* getChooser() const { return chooser.get(); }
    void openChooser();
    // The editor showing a curve, or null.
    ParamEnvelopeEditor* findEditorFor (const ParameterCurve& curve) const;
    int getNumEditors() const { return editors.size(); }
    void refreshEditorBounds();

    static constexpr int listParametersItem = 1;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;
    void resized() override;

    // DropHighlight
    void itemDropped (const SourceDetails& details) override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }

private:
    void parameterCurveAdded (ParameterCurve& curve, bool visible) override;
    void parameterCurveRemoved (ParameterCurve& curve) override;
    void parameterCurveShown (ParameterCurve& curve, bool visible) override;
    void editedParameterCurveChanged (ParameterCurve* curve) override;
    void requestTimeRange (float start, float timeSpan);
    // Takes the value part of a range and asks for its time part.
    void navigateTo (const ViewNavigation::Range& target);
    ParamEnvelopeEditor::View getView() const;

    AudioMediator* document;
    // Over the value 0..1; its wheel and Ctrl-drag zoom the time alone. Its size is the strip's.
    ViewNavigation navigation { *this, { 0.0f, 1.0f, std::numeric_limits<float>::lowest(), false } };
    DisplaySettings displaySettings;
    GridPainter::LabelCache gridLabels;
    // Made while the mouse is over the strip: its timer would wake an idle program.
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    MouseOverWatch tooltipWatch { *this, [this] (bool over)
    {
        tooltipWindow = over ? std::make_unique<juce::TooltipWindow> (this, 100) : nullptr;
    } };
    DrawnStroke stroke;
    juce::OwnedArray<ParamEnvelopeEditor> editors;
    std::unique_ptr<ParamPluginChooser> chooser;
    float playheadTime = 0;
    juce::Range<int> labelsKeptClearOf;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayPluginParam)
};
