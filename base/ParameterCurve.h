#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "base/Envelope.h"
#include "base/PluginParamKey.h"

#include <atomic>
#include <functional>

// The automation curve of one plug-in parameter: over the canvas's time in
// seconds, a normalised value 0..1, stored as the parameter entry's
// "PluginParamCurvePoints" ("Pitch" holding the points).
//
// The document owns the curves; the player reads getValueAt and isActive on
// the audio thread (the points without waiting, see Envelope; the rest
// atomic), under the player's callback lock; the strip
// shows each through a ParamEnvelopeEditor. The points are in the curve's tree
// from the start (written without undo); each edit is written into it through
// the undo manager, and a change of the tree that the curve did not write (an
// undo or redo) is read back, so what is shown, played and saved stay one.
class ParameterCurve : private juce::ValueTree::Listener
{
public:
    using Curve = Envelope<double, double>;
    static constexpr double extentSeconds = 3600.0;

    // A stored curve: the interpolation from the parameter entry (the tree's
    // parent), its discrete values from the entry's "DiscretValues".
    ParameterCurve (const PluginParamKey& key, juce::ValueTree curvePoints, juce::UndoManager* undoManager);
    // A new flat curve at the current value, not yet in the project.
    ParameterCurve (const PluginParamKey& key, float currentValue, int interpolation,
                    const juce::Array<double>& discreteValues, juce::UndoManager* undoManager);
    ~ParameterCurve() override;

    const PluginParamKey& getKey() const { return key; }
    Curve& getCurve() { return curve; }
    juce::ValueTree getCurveTree() const { return curveTree; }

    // valueMin + curve (seconds) * (valueMax - valueMin). Any thread.
    double getValueAt (double seconds) const;

    // Whether the player follows the curve: its parameter's curve is editable and visible.
    bool isActive() const { return active.load(); }
    void setActive (bool shouldBeActive) { active = shouldBeActive; }

    // Writes the points into the tree, one undoable step with whatever else the
    // edit does; the curve's editor calls it when a point edit ends.
    void pointsEdited();

    // Called after each write of the points into the tree (the document files
    // the tree under the parameter's entry).
    std::function<void (ParameterCurve&)> onWritten;

    // The interpolation named by an entry's "Interpolation": "discrete" hold, "smooth" cubic, else linear.
    static int interpolationFromText (const juce::String& text);
    // The "value" of each child of an entry's "DiscretValues", in order.
    static juce::Array<double> readDiscreteValues (const juce::ValueTree& parameterEntry);

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override;
    void rereadUnlessWriting (const juce::ValueTree& changed);
    juce::ValueTree getOrCreatePoints (juce::UndoManager* undo);

    const PluginParamKey key;
    juce::UndoManager* undoManager;
    Curve curve;
    juce::ValueTree curveTree;
    std::atomic<double> valueMin { 0.0 }, valueMax { 1.0 };
    std::atomic<bool> active { true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterCurve)
};
