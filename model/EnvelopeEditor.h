#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "base/Envelope.h"

#include <vector>

// Shows one Envelope<double,double> stretched over the component (x from 0 to
// the last point, values from minValue at the bottom to maxValue at the top)
// and, once unlocked, lets the user add, move and remove its points. The
// editor does not own the envelope. It sends a change message after each
// release and double-click, so that its owner writes the points back to the
// project tree.
//
// A locked editor draws the curve only and lets every press through. Presses
// reach an unlocked editor only within hitBand / 2 pixels of the curve.
//
// The screen position of a curve position x is timeToPixel (x) + xOffset;
// drawing, point search, hit test and editing all use that one mapping.
//
// An editor narrower or lower than its two margins has no drawing area: it
// then paints nothing, takes no presses and changes nothing.
class EnvelopeEditor : public juce::Component,
                       public juce::ChangeBroadcaster,
                       public juce::TooltipClient,
                       public juce::ChangeListener
{
public:
    using CurveType = Envelope<double, double>;

    // The gesture form: margin 10, no horizontal offset.
    explicit EnvelopeEditor (int pointColour);
    // With parameterForm true: margin 0 and xOffset -10 (the parameter curves).
    EnvelopeEditor (int pointColour, bool parameterForm);
    ~EnvelopeEditor() override;

    void setEnvelope (CurveType* newEnvelope);
    CurveType* getEnvelope() const { return envelope.get(); }

    void setRange (float min, float max);
    void setLocked (bool shouldBeLocked);
    bool isLocked() const { return locked; }
    void setCurveColour (int argb);
    juce::Colour getCurveColour() const { return curveColour; }

    // The centre line of the curve as paint strokes it, in the editor's
    // coordinates; empty while the editor draws no curve.
    const std::vector<juce::Point<float>>& getCurveLine();
    // That line as last brought up to date by getCurveLine or paint.
    const std::vector<juce::Point<float>>& getKeptCurveLine() const { return cachedLine; }

    int getMargin() const { return margin; }
    int getXOffset() const { return xOffset; }
    int getDraggedPoint() const { return draggedPoint; }

    // The mappings between curve and component coordinates (without xOffset).
    double timeToPixel (double x) const;
    double pixelToTime (double pixelX) const;
    double valueToPixel (double v) const;
    double pixelToValue (double pixelY) const;

    // The index of the first point within hitBand of the position, or -1.
    int findPointAt (juce::Point<float> position) const;

    // Whether the editor has a drawing area (see above).
    bool hasDrawingArea() const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

    // The parent's tooltip when the parent is a tooltip client (the parameter
    // curve's editor names its parameter), otherwise "null".
    juce::String getTooltip() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    bool canEdit() const;
    // The line through the points (at least one, the last beyond 0).
    std::vector<juce::Point<float>> buildCurveLine (const std::vector<CurveType::Point>& points) const;
    // Brings the kept curve up to date; false when there is no curve to draw.
    bool updateCurve();
    // Drops the kept curve; returns false.
    bool forgetCurve();
    double screenXOf (double x) const { return timeToPixel (x) + xOffset; }
    double timeAtScreenX (double screenX) const { return pixelToTime (screenX - xOffset); }

    juce::WeakReference<CurveType> envelope;
    bool locked = true;
    int draggedPoint = -1;
    double minValue = 0.0, maxValue = 1.0;
    int margin = 10;
    int hitBand = 16;
    juce::Colour curveColour { 0xffc0c0c0 };
    juce::Colour pointColour;
    int xOffset = 0;

    // What paint drew last: its points, their line and the line stroked
    // 1 pixel wide (made when first painted).
    std::vector<CurveType::Point> cachedPoints;
    juce::Rectangle<int> cachedArea;
    double cachedMin = 0.0, cachedMax = 0.0;
    int cachedInterpolation = -1;
    std::vector<juce::Point<float>> cachedLine;
    juce::Path cachedCurve;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeEditor)
};
