#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "model/DisplaySettings.h"
#include "app/canvas/DrawnStroke.h"

class Gesture;

// The drawing view: time in seconds across, pitch (fractional MIDI) upwards.
// The pen draws gestures here, the lasso selects them, the navigate tool pans
// and (with Ctrl) zooms. It holds the canvas's one view range; every change of
// it goes through setViewRange, which tells the canvas.
class DisplayGestures : public juce::Component,
                        public juce::DragAndDropTarget,
                        public juce::FileDragAndDropTarget,
                        public juce::ChangeListener,
                        public juce::LassoSource<Gesture*>
{
public:
    enum Tool { selectTool = 0, navigateTool = 1, drawTool = 2 };

    DisplayGestures();
    ~DisplayGestures() override;

    // Mappings between pixels of this view and (seconds, pitch).
    float xToTime (int x) const;
    float yToPitch (int y) const;
    int timeToX (float seconds) const;
    int pitchToY (float pitch) const;

    // Start >= 0, lowest pitch >= 0, time span 3..3600 s, pitch span >= 5 semitones.
    void setViewRange (float start, float lowestPitch, float timeSpan, float pitchSpan);
    void setTimeRange (float start, float timeSpan);
    float getViewStart() const { return viewStart; }
    float getViewLowestPitch() const { return viewLowestPitch; }
    float getViewTimeSpan() const { return viewTimeSpan; }
    float getViewPitchSpan() const { return viewPitchSpan; }

    // Moves the range so that the anchored (seconds, pitch) lies under the position.
    void panView (juce::Point<float> anchorValue, juce::Point<int> position);
    void showWholeProject();
    void showGesture (Gesture* gesture);

    void setPlayheadTime (float seconds) { playheadTime = seconds; }
    float getPlayheadTime() const { return playheadTime; }
    DisplaySettings& getDisplaySettings() { return displaySettings; }
    void setDisplaySettings (const DisplaySettings& settings) { displaySettings = settings; repaint(); }

    // Places every gesture of the document.
    void refreshGestureBounds();
    // Shows a gesture as a child of this view.
    void showNewGesture (Gesture* gesture);
    // Takes a gesture that is about to be deleted out of the selection.
    void forgetGesture (Gesture* gesture);
    // A gesture's place on this view: its time span and pitch box plus a 10-pixel margin.
    juce::Rectangle<int> getGestureArea (const Gesture& gesture) const;

    const DrawnStroke& getStroke() const { return stroke; }
    bool isZooming() const { return zoomModifier; }

    // Grid and labels for a range, as painted.
    struct Label
    {
        float value;
        juce::String text;
    };
    static juce::Array<float> timeGridLines (const DisplaySettings& settings, float start, float span, int width);
    static juce::Array<float> pitchGridLines (const DisplaySettings& settings, float lowest, float span);
    static juce::Array<Label> pitchLabels (const DisplaySettings& settings, float lowest, float span);
    static juce::String timeLabel (float seconds);
    // The pitch labels of this view as painted: from the top down, a label that
    // would overlap the one above it, or the time labels at the bottom, is left out.
    juce::Array<Label> getPaintedPitchLabels() const;
    // The labels' font: Seravek where it exists, DejaVu Sans on Linux.
    static juce::Font labelFont();
    static void paintTimeGrid (juce::Graphics& g, const juce::Array<float>& lines, std::function<int (float)> toX,
                               int height, juce::Colour lineColour, juce::Colour labelColour);

    // juce::Component
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;
    void resized() override;

    // juce::DragAndDropTarget
    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails& details) override;

    // juce::FileDragAndDropTarget
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void fileDragEnter (const juce::StringArray&, int, int) override;
    void fileDragExit (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray&, int, int) override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }

    // juce::LassoSource
    void findLassoItemsInArea (juce::Array<Gesture*>& results, const juce::Rectangle<int>& area) override;
    juce::SelectedItemSet<Gesture*>& getLassoSelection() override { return selection; }

    // Drops of "%gesture:<uuid>" and "%group:<number>" at a point of this view.
    void dropDescription (const juce::String& description, juce::Point<int> position);

private:
    struct NavigationAnchor
    {
        juce::Point<float> pixel, value;
    };

    class LassoLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        void drawLasso (juce::Graphics& g, juce::Component& lassoComp) override;
    };

    void zoomStep (juce::Point<int> position, int dx, int dy);
    void postBoundsRefresh();

    float viewStart = 0, viewLowestPitch = 0, viewTimeSpan = 0, viewPitchSpan = 0;
    DisplaySettings displaySettings;
    juce::SelectedItemSet<Gesture*> selection;
    LassoLookAndFeel lookAndFeel;
    juce::LassoComponent<Gesture*> lasso;
    DrawnStroke stroke;
    bool dragOver = false;
    bool zoomModifier = false;
    float playheadTime = 0;
    juce::Array<NavigationAnchor> anchors;
    int zoomDirectionX = 1, zoomDirectionY = 1;
    float spanAtPress = 25;
    int dragSignX = 1, dragSignY = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayGestures)
};
