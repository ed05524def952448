#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Gesture;
struct DisplaySettings;

// What a gesture needs of the view it lies on: the mappings between its pixels
// and (seconds, pitch), the display options and the selection. The drawing
// view implements it; a gesture finds it as its parent component.
class GestureCanvas
{
public:
    // The canvas tools; the application context's tool mode holds one.
    enum Tool { selectTool = 0, navigateTool = 1, drawTool = 2 };

    virtual ~GestureCanvas() = default;

    virtual float xToTime (int x) const = 0;
    virtual float yToPitch (int y) const = 0;
    virtual int timeToX (float seconds) const = 0;
    virtual int pitchToY (float pitch) const = 0;

    virtual const DisplaySettings& getDisplaySettings() const = 0;
    virtual juce::SelectedItemSet<Gesture*>& getLassoSelection() = 0;

    // True while the canvas paints and has drawn the gestures at rest itself
    // (Gesture::paintAtRest).
    virtual bool drawsGesturesAtRest() const { return false; }
};
