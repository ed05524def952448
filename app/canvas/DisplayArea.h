#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/canvas/DropHighlight.h"
#include "app/canvas/GridPainter.h"
#include "app/canvas/DisplayGestures.h"
#include "app/canvas/DisplayPluginParam.h"
#include "model/DisplaySettings.h"
#include "app/canvas/PlayheadStartTimeDragger.h"

class SoundsPlayer;

// The canvas: the drawing view above the parameter-curve strip, and the
// playhead start marker over both. The time range is the drawing view's; the
// canvas and the strip follow it, and the strip's navigation moves it. While the
// player plays (and only then), a 33 ms timer moves the playhead, pages the view
// and stops the player at 3600 s.
class DisplayArea : public juce::Component,
                    public DropHighlight,
                    public juce::ChangeListener,
                    public juce::Timer
{
public:
    static constexpr float endOfProject = 3600.0f;

    DisplayArea();
    ~DisplayArea() override;

    // The one view range, held by the drawing view.
    void setViewRange (float start, float lowestPitch, float timeSpan, float pitchSpan);
    float getViewStart() const { return drawingView->getViewStart(); }
    float getViewLowestPitch() const { return drawingView->getViewLowestPitch(); }
    float getViewTimeSpan() const { return drawingView->getViewTimeSpan(); }
    float getViewPitchSpan() const { return drawingView->getViewPitchSpan(); }
    // Called by the drawing view after every change of the range.
    void viewRangeChanged();

    void updatePlayheadDragger();
    void setPlayheadStartTime (float seconds);
    float getPlayheadStartTime() const { return playheadStartTime; }
    float getPlayheadTime() const { return playheadTime; }
    // Takes the start time from where the marker now stands and moves the player's playhead there.
    void startMarkerMoved();
    PlayheadStartTimeDragger& getStartMarker() { return startMarker; }

    void scrollToStart();
    void showWholeProject();
    void setDisplaySettings (const DisplaySettings& settings);
    const DisplaySettings& getDisplaySettings() const { return displaySettings; }

    DisplayGestures* getDrawingView() const { return drawingView.get(); }
    DisplayPluginParam* getParameterStrip() const { return parameterStrip.get(); }

    // The drawing view's area and the strip's below it, for a canvas of that size.
    struct Layout
    {
        juce::Rectangle<int> drawingView, parameterStrip;
    };
    static Layout layoutFor (int width, int height);

    // What the timer does for the playhead at t seconds with the view at (start, span).
    struct Paging
    {
        bool moveView = false;
        float start = 0, span = 0;
        bool stopPlayer = false;
    };
    static Paging pageFor (float t, float viewStart, float viewTimeSpan);

    // juce::Component
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // DropHighlight
    void itemDropped (const SourceDetails& details) override;

    // The document changed (repaints), or the player's transport (the timer follows it).
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override;

private:
    float timeAtX (int x) const;
    // Runs the timer while the player plays.
    void followTransport();

    PlayheadStartTimeDragger startMarker;
    SoundsPlayer* player = nullptr;
    std::unique_ptr<DisplayGestures> drawingView;
    std::unique_ptr<DisplayPluginParam> parameterStrip;
    DisplaySettings displaySettings;
    GridPainter::LabelCache gridLabels;
    float playheadStartTime = 0;
    float playheadTime = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayArea)
};
