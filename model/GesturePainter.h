#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/CurveRaster.h"

class Gesture;

// How a gesture looks on the drawing view: its paint (the group colour while
// hovered, the selection mark, the name) and, for a canvas that draws the
// gestures at rest into its own pixels, the same at rest with the pitch
// curve, the name kept as a ready image between paints.
//
// Message thread only. Owned by its gesture.
class GesturePainter
{
public:
    explicit GesturePainter (Gesture& owner) : gesture (owner) {}

    // The colour of a group: its palette colour for groups 1 to 16, else orange.
    static juce::Colour colourForGroup (int group);

    void paint (juce::Graphics& g);
    // The gesture's cached image: it paints nothing while its canvas has drawn it at rest.
    juce::CachedComponentImage* createRestingImage();
    void prepareToPaintAtRest();
    void paintAtRest (juce::Image::BitmapData& canvasPixels, juce::Rectangle<int> clip);

private:
    class RestingPaint;

    // The name as painted: in the default font and the name colour, in an
    // image of its own, centred in the area inside the margin and cut at its edges.
    const juce::Image& getNameImage();
    juce::Rectangle<int> getNameArea() const;

    Gesture& gesture;
    juce::Image nameImage;
    CurveRaster::Sprite nameSprite;
    juce::String nameImageText;
    juce::Colour nameImageColour;

    JUCE_DECLARE_NON_COPYABLE (GesturePainter)
};
