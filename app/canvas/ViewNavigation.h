#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/canvas/TimePitchMapping.h"

#include <limits>
#include <optional>

class AudioMediator;

// The visible range of a canvas view and how the navigate tool and the wheel
// move it: time in seconds across, a value upwards within the axis's bounds (a
// pitch on the drawing view, a parameter value on the curve strip). A drag pans
// the range under the pointer, a drag with Ctrl held zooms it about the point
// pressed, the wheel zooms it about the pointer. The moves are worked out here
// and handed back as ranges for the view to apply, since the strip passes the
// time part on to the drawing view. The drawing view and the strip own one
// each; the canvas goes by the drawing view's. Message thread only.
class ViewNavigation
{
public:
    struct ValueAxis
    {
        float lowest = 0, highest = 1;
        // The narrowest value span a range may have.
        float minimumSpan = std::numeric_limits<float>::lowest();
        // Whether the Ctrl-drag and the wheel zoom the value too, not the time alone.
        bool zooms = true;
    };

    struct Range
    {
        float start = 0, lowest = 0, timeSpan = 0, valueSpan = 0;
    };

    ViewNavigation (const juce::Component& view, ValueAxis axis);

    // The range held (its size is 0) and the mapping at the view's present size.
    const TimePitchMapping& getRange() const { return range; }
    TimePitchMapping getMapping() const;

    // Start >= 0, lowest value >= 0, time span 3..3600 s, value span at least
    // the axis's minimum; a value that is not finite falls back to 0, the
    // axis's lowest, 25 s and the whole axis.
    void setRange (float start, float lowest, float timeSpan, float valueSpan);

    // The project's time span with a second before it (at least 25 s) over the whole axis.
    Range wholeProject (const AudioMediator* document) const;
    // The range moved so that the anchored (seconds, value) lies under the
    // position, within 0..3600 s and the axis; none while the view is empty or
    // when nothing would move.
    std::optional<Range> panned (juce::Point<float> anchorValue, juce::Point<int> position) const;
    // The range scaled by 1 - deltaY about the time (and value) under the position.
    Range wheelZoomed (juce::Point<int> position, float deltaY) const;

    // The navigate tool's drag: press anchors the point under the mouse, drag
    // gives the range it moves to (beyond 2 pixels from the press), release ends it.
    void press (juce::Point<int> position);
    std::optional<Range> drag (const juce::MouseEvent& e);
    void release();
    // Ctrl alone turns a drag into a zoom; no key at all ends it.
    void modifierKeysChanged (const juce::ModifierKeys& modifiers);
    bool isZooming() const { return zoomModifier; }

private:
    struct Anchor
    {
        juce::Point<float> pixel, value;
    };

    std::optional<Range> zoomStep (juce::Point<int> position, int dx, int dy);

    const juce::Component& view;
    const ValueAxis axis;
    TimePitchMapping range;
    juce::Array<Anchor> anchors;
    bool zoomModifier = false;
    int zoomDirectionX = 1, zoomDirectionY = 1;
    float spanAtPress = 25;
    int dragSignX = 1, dragSignY = 1;
};
