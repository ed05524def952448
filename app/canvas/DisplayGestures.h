#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "app/canvas/DrawnStroke.h"
#include "app/canvas/DropHighlight.h"
#include "app/canvas/GridPainter.h"
#include "app/canvas/ParallelBands.h"
#include "app/canvas/TimePitchMapping.h"
#include "app/canvas/ViewNavigation.h"
#include "model/AudioMediator.h"
#include "model/DisplaySettings.h"
#include "model/GestureCanvas.h"


class Gesture;

// The drawing view: time in seconds across, pitch (fractional MIDI) upwards.
// The pen draws gestures here, the lasso selects them, the navigate tool pans
// and (with Ctrl) zooms. It holds the canvas's one view range; every change of
// it goes through setViewRange, which tells the canvas. The gestures lie on it
// as child components; it hears of gestures coming and going as a listener of
// the document, which the main content installs.
class DisplayGestures : public juce::Component,
                        public GestureCanvas,
                        public AudioMediator::Listener,
                        public DropHighlight,
                        public juce::ChangeListener,
                        public juce::LassoSource<Gesture*>
{
public:
    DisplayGestures();
    ~DisplayGestures() override;

    // Mappings between pixels of this view and (seconds, pitch).
    float xToTime (int x) const override;
    float yToPitch (int y) const override;
    int timeToX (float seconds) const override;
    int pitchToY (float pitch) const override;
    TimePitchMapping getMapping() const;

    // Start >= 0, lowest pitch >= 0, time span 3..3600 s, pitch span >= 5 semitones.
    void setViewRange (float start, float lowestPitch, float timeSpan, float pitchSpan);
    void setTimeRange (float start, float timeSpan);
    float getViewStart() const { return navigation.getRange().start; }
    float getViewLowestPitch() const { return navigation.getRange().lowest; }
    float getViewTimeSpan() const { return navigation.getRange().timeSpan; }
    float getViewPitchSpan() const { return navigation.getRange().valueSpan; }

    // Moves the range so that the anchored (seconds, pitch) lies under the position.
    void panView (juce::Point<float> anchorValue, juce::Point<int> position);
    void showWholeProject();
    void showGesture (Gesture* gesture);

    void setPlayheadTime (float seconds) { playheadTime = seconds; }
    float getPlayheadTime() const { return playheadTime; }
    DisplaySettings& getDisplaySettings() { return displaySettings; }
    const DisplaySettings& getDisplaySettings() const override { return displaySettings; }
    void setDisplaySettings (const DisplaySettings& settings)
    {
        displaySettings = settings;
        setOpaque (displaySettings.colour (2).isOpaque());
        repaint();
    }

    // Places every gesture of the document.
    void refreshGestureBounds();
    // Shows a gesture as a child of this view.
    void showNewGesture (Gesture* gesture);
    // Takes a gesture that is about to be deleted out of the selection.
    void forgetGesture (Gesture* gesture);

    // AudioMediator::Listener
    void gestureAdded (Gesture& gesture) override;
    void gestureRemoved (Gesture& gesture) override;
    // A gesture's place on this view: its time span and pitch box plus a 10-pixel margin.
    juce::Rectangle<int> getGestureArea (const Gesture& gesture) const;

    const DrawnStroke& getStroke() const { return stroke; }
    bool isZooming() const { return navigation.isZooming(); }

    // The pitch labels of this view as painted: from the top down, a label that
    // would overlap the one above it, or the time labels at the bottom, is left out.
    juce::Array<GridPainter::Label> getPaintedPitchLabels() const;

    // juce::Component
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;
    void resized() override;

    // DropHighlight
    void itemDropped (const SourceDetails& details) override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }

    // juce::LassoSource
    void findLassoItemsInArea (juce::Array<Gesture*>& results, const juce::Rectangle<int>& area) override;
    juce::SelectedItemSet<Gesture*>& getLassoSelection() override { return selection; }
    // Makes these gestures the selection, as a lasso around them would, with no gesture edited.
    void selectOnly (const juce::Array<Gesture*>& gestures);

    // GestureCanvas
    bool drawsGesturesAtRest() const override { return drawingGesturesAtRest; }

    // Drops of "%gesture:<uuid>" and "%group:<number>" at a point of this view.
    void dropDescription (const juce::String& description, juce::Point<int> position);

private:
    class LassoLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        void drawLasso (juce::Graphics& g, juce::Component& lassoComp) override;
    };

    void navigateTo (const ViewNavigation::Range& target);
    // The background, the grids, the playhead and the gestures at rest drawn
    // into the layer, then copied; or all but the gestures drawn through Graphics.
    void paintIntoLayer (juce::Graphics& g);
    void paintThroughGraphics (juce::Graphics& g);
    juce::Colour pitchLabelColour() const;
    void postBoundsRefresh();

    ViewNavigation navigation; // its size is the view's, taken when mapping
    // Set while a paint draws the gestures at rest into the layer.
    bool drawingGesturesAtRest = false;
    juce::Image layer;
    juce::Array<Gesture*> restingGestures; // kept to spare an allocation per paint
    ParallelBands bands { juce::jlimit (0, 3, juce::SystemStats::getNumCpus() - 1) };
    DisplaySettings displaySettings;
    GridPainter::LabelCache gridLabels;
    juce::SelectedItemSet<Gesture*> selection;
    LassoLookAndFeel lookAndFeel;
    juce::LassoComponent<Gesture*> lasso;
    DrawnStroke stroke;
    float playheadTime = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayGestures)
};
