/*
 * Keeps one parameter's automation curve and its ValueTree in step. The constructors build the
 * Envelope from the parent entry's stored points, or from a flat value that is written into the
 * tree without undo. pointsEdited writes the Envelope into the tree, then calls onWritten. Each
 * tree-listener callback goes through rereadUnlessWriting, so changes the curve did not write
 * itself, such as undo or redo, are read back.
 */
#include "base/ParameterCurve.h"
#include "base/Keys.h"

int ParameterCurve::interpolationFromText (const juce::String& text)
{
    // Any other text, the empty string included, falls through to linear.
    if (text == "discrete")
        return Curve::hold;
    if (text == "smooth")
        return Curve::cubic;
    return Curve::linear;
}

juce::Array<double> ParameterCurve::readDiscreteValues (const juce::ValueTree& parameterEntry)
{
    juce::Array<double> values;
    // An entry without "DiscretValues" gives an empty list. Non-finite values are dropped, so the
    // list can be shorter than the children.
    for (auto child : parameterEntry.getChildWithName (Keys::DiscretValues))
    {
        const auto value = (double) child[Keys::value];
        if (std::isfinite (value))
            values.add (value);
    }
    return values;
}

ParameterCurve::ParameterCurve (const PluginParamKey& keyToUse, juce::ValueTree curvePoints, juce::UndoManager* undo)
    : key (keyToUse),
      undoManager (undo),
      curve (interpolationFromText (curvePoints.getParent()[Keys::Interpolation].toString()),
             readDiscreteValues (curvePoints.getParent())),
      curveTree (curvePoints)
{
    // Without a "Pitch" child, the Envelope stays as constructed, with no points.
    if (auto points = curveTree.getChildWithName (Keys::Pitch); points.isValid())
        curve.readFromTree (points);
    curveTree.addListener (this);
}

ParameterCurve::ParameterCurve (const PluginParamKey& keyToUse, float currentValue, int interpolation,
                                const juce::Array<double>& discreteValues, juce::UndoManager* undo)
    : key (keyToUse),
      undoManager (undo),
      curve (interpolation, discreteValues),
      curveTree (Keys::PluginParamCurvePoints)
{
    // NaN or infinity becomes 0.0; anything else is clamped, so 1.7 gives 1.0.
    const auto value = std::isfinite (currentValue) ? (double) juce::jlimit (0.0f, 1.0f, currentValue) : 0.0;
    curve.addPoint (0.0, value);
    // Two equal points, at 0 and at extentSeconds, keep the curve flat over the whole hour.
    curve.addPoint (extentSeconds, value);
    // In the tree from the start, so undoing the first edit finds the flat curve again.
    auto points = getOrCreatePoints (nullptr);
    curve.writeToTree (points, nullptr);
    curveTree.addListener (this);
}

ParameterCurve::~ParameterCurve()
{
    curveTree.removeListener (this);
}

double ParameterCurve::getValueAt (double seconds) const
{
    const auto lo = valueMin.load();
    // For example, with valueMin 0.2, valueMax 0.6 and a curve value of 0.5, this gives 0.2 + 0.5
    // * 0.4 = 0.4.
    return lo + curve.getValueAt (seconds) * (valueMax.load() - lo);
}

juce::ValueTree ParameterCurve::getOrCreatePoints (juce::UndoManager* undo)
{
    auto points = curveTree.getChildWithName (Keys::Pitch);
    if (! points.isValid())
    {
        points = juce::ValueTree (Keys::Pitch);
        curveTree.appendChild (points, undo);
    }
    return points;
}

void ParameterCurve::pointsEdited()
{
    // While an undo or redo runs, the write goes without the manager, so no new undo step is
    // recorded.
    auto* undo = undoManager != nullptr && ! undoManager->isPerformingUndoRedo() ? undoManager : nullptr;
    auto points = getOrCreatePoints (undo);
    curve.writeToTree (points, undo);

    if (onWritten)
        onWritten (*this);
}

void ParameterCurve::rereadUnlessWriting (const juce::ValueTree& changed)
{
    // The curve's own writes fire these callbacks too; reading them back is skipped.
    if (curve.isWritingToTree)
        return;

    auto points = curveTree.getChildWithName (Keys::Pitch);
    if (! points.isValid() || ! (changed == points || changed.isAChildOf (points)))
        return;

    curve.readFromTree (points);
}

void ParameterCurve::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&) { rereadUnlessWriting (tree); }
void ParameterCurve::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)         { rereadUnlessWriting (parent); }
void ParameterCurve::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int)  { rereadUnlessWriting (parent); }
void ParameterCurve::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)          { rereadUnlessWriting (parent); }
