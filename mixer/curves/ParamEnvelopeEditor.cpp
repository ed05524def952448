/*
 * Wraps an envelope editor around one parameter curve and places it by mapping the curve's extent
 * through the strip's view into pixel bounds. A finished edit arrives as the curve editor's change
 * broadcast: it is first committed to the curve, then onCurveEdited runs.
 */
#include "mixer/curves/ParamEnvelopeEditor.h"
#include "base/AppContext.h"
#include "model/GestureCanvas.h"

namespace
{
// Each channel is drawn from lowest to 255, so a new curve, with lowest 60, gets no very dark
// channel.
int randomColour (int lowest)
{
    auto& random = juce::Random::getSystemRandom();
    auto channel = [&] { return (juce::uint8) (lowest + random.nextInt (256 - lowest)); };
    return (int) juce::Colour (channel(), channel(), channel()).getARGB();
}

int truncated (double value)
{
    // Clamping to plus or minus 2^24 keeps the int cast defined at extreme zoom; NaN and infinity
    // become 0.
    constexpr double limit = (double) (1 << 24);
    return std::isfinite (value) ? (int) juce::jlimit (-limit, limit, value) : 0;
}
} // namespace

ParamEnvelopeEditor::ParamEnvelopeEditor (ParameterCurve& curveToShow, bool isNewCurve)
    : curve (curveToShow),
      curveEditor ((int) 0xffffffff, true)
{
    setTooltip (curve.getKey().name);
    // The component itself takes no clicks, but its child can.
    setInterceptsMouseClicks (false, true);

    curveEditor.setEnvelope (&curve.getCurve());
    curveEditor.setCurveColour (randomColour (isNewCurve ? 60 : 0));
    curveEditor.setLocked (false);
    addAndMakeVisible (curveEditor);
    curveEditor.addChangeListener (this);
}

ParamEnvelopeEditor::~ParamEnvelopeEditor()
{
    curveEditor.removeChangeListener (this);
}

void ParamEnvelopeEditor::updateBounds (const View& view)
{
    const double extentStart = 0.0, extentEnd = ParameterCurve::extentSeconds;
    int x0 = 0, x1 = 0, top = 0, bottom = 0;
    // A span of zero or less leaves both edges at 0 instead of dividing by it.
    if (view.timeSpan > 0.0f)
    {
        // Example: width 1000, start 0 and a 7200 s span give x0 0 and x1 500.
        x0 = truncated (view.width * (extentStart - view.start) / view.timeSpan);
        x1 = truncated (view.width * (extentEnd - view.start) / view.timeSpan);
    }
    if (view.valueSpan > 0.0f)
    {
        const double topValue = view.valueStart + view.valueSpan;
        // Values map top-down. With valueStart 0, valueSpan 1 and height 200, the bottom is 200
        // and the top is 0.
        bottom = truncated (view.height * (0.0 - topValue) / (view.valueStart - topValue));
        top = truncated (view.height * (1.0 - topValue) / (view.valueStart - topValue));
    }

    // The margin insets each side; the size stops at 0 when the extent is narrower than two
    // margins.
    const juce::Rectangle<int> bounds (x0 + margin, top + margin, juce::jmax (x1 - x0 - 2 * margin, 0),
                                       juce::jmax (bottom - top - 2 * margin, 0));
    // Bounds are set only on change, to avoid a resize round; a repaint happens every time.
    if (bounds != getBounds())
        setBounds (bounds);
    repaint();
}

void ParamEnvelopeEditor::lock()
{
    curveEditor.setLocked (true);
}

void ParamEnvelopeEditor::unlock()
{
    curveEditor.setLocked (false);
}

bool ParamEnvelopeEditor::hitTest (int x, int y)
{
    // Outside the select tool the component is invisible to the mouse, so presses fall through to
    // the strip.
    return AppContext::getToolMode() == GestureCanvas::selectTool && juce::Component::hitTest (x, y);
}

void ParamEnvelopeEditor::resized()
{
    curveEditor.setBounds (getLocalBounds());
}

void ParamEnvelopeEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A point edit has ended: into the project, one undo step.
    curve.pointsEdited();
    // The callback may be unset.
    if (onCurveEdited)
        onCurveEdited();
}
