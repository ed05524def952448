#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include "base/ParameterCurve.h"
#include "base/PluginParamKey.h"

class AudioMediator;
class ProjectTracks;

// The document's parameter curves: one per parameter whose curve editing was
// ever switched on, or that a project brought. It owns them, hands each to the
// player while it lives, keeps the edited one, writes the curve flags and points
// into the parameter entries, and tells the document's listeners of curves
// coming, going, shown or hidden, and edited.
//
// Message thread only; the player walks the curves it was handed on the audio
// thread and lets go of one before it is deleted.
class ParameterCurves
{
public:
    ParameterCurves (AudioMediator& document, ProjectTracks& tracks);
    ~ParameterCurves();

    // Switches a parameter's curve editing and visibility; interpolation 0 (hold) or 1 (linear).
    // Switching editing on shows the curve (making it the first time), switching it
    // off hides it; the player follows a curve only while it is editable and shown.
    void setState (const PluginParamKey& key, float currentValue, bool editable, bool visible, int interpolation,
                   const juce::Array<double>& discreteValues);

    const juce::OwnedArray<ParameterCurve>& getCurves() const { return curves; }
    // The index of the curve of that parameter (by its three numbers), or -1.
    int find (const PluginParamKey& key) const;
    // A new flat curve at the current value, shown and edited.
    ParameterCurve* create (const PluginParamKey& key, float currentValue, int interpolation,
                            const juce::Array<double>& discreteValues);
    // A curve from its stored "PluginParamCurvePoints" entry; shown unless the entry says
    // "PluginParamCurveIsVisible" 1.
    ParameterCurve* createFromTree (const PluginParamKey& key, juce::ValueTree curvePoints);
    // Brings every stored curve of the project's parameter entries in.
    void createFromProject();
    void setEdited (ParameterCurve* curve);
    ParameterCurve* getEdited() const { return edited; }
    // Moves a curve's points entry under its parameter's entry.
    void addCurveTree (const juce::Identifier& name, juce::ValueTree curve, const PluginParamKey& key);
    void deleteAll();
    // Deletes the curves of a plug-in block (a node id), or of every block of the track when nodeId is -1.
    void deleteCurvesOf (int trackId, int nodeId);

private:
    void add (ParameterCurve* curve, bool visible);
    void deleteAt (int index);

    AudioMediator& document;
    ProjectTracks& tracks;
    juce::CriticalSection lock;
    juce::OwnedArray<ParameterCurve> curves;
    ParameterCurve* edited = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ParameterCurves)
};
