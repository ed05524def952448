#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/EnvelopeEditor.h"
#include "base/ParameterCurve.h"

// Shows and edits one parameter curve on the parameter-curve strip: an
// envelope editor in its parameter form spread over the curve's whole extent
// (0 to 3600 s, values 0..1), 10 pixels inside it. The curve belongs to the
// document; the strip makes one of these for each curve it shows.
//
// The component takes no presses itself: they reach the curve editor where it
// accepts them, and only in the select tool; with the other tools they go to
// the strip below. Its tooltip names the parameter.
class ParamEnvelopeEditor : public juce::Component,
                            public juce::SettableTooltipClient,
                            public juce::DragAndDropTarget,
                            private juce::ChangeListener
{
public:
    // What the strip shows: its time and value ranges over its size.
    struct View
    {
        float start = 0, timeSpan = 0, valueStart = 0, valueSpan = 1;
        int width = 0, height = 0;
    };

    ParamEnvelopeEditor (ParameterCurve& curve, bool isNewCurve);
    ~ParamEnvelopeEditor() override;

    ParameterCurve& getParameterCurve() { return curve; }
    const PluginParamKey& getKey() const { return curve.getKey(); }
    EnvelopeEditor& getCurveEditor() { return curveEditor; }

    // Places the editor over the curve's extent in the strip's view.
    void updateBounds (const View& view);
    void lock();
    void unlock();

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override {}
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDragEnter (const SourceDetails&) override { repaint(); }
    void itemDragExit (const SourceDetails&) override { repaint(); }
    void itemDropped (const SourceDetails&) override { repaint(); }

    // Called after a change of the curve editor, so the strip places it again.
    std::function<void()> onCurveEdited;

    static constexpr int margin = 10;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    ParameterCurve& curve;
    EnvelopeEditor curveEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamEnvelopeEditor)
};
