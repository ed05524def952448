/*
 * Keeps the document's parameter curves in an OwnedArray and mirrors their state into the
 * parameter entries that ProjectTracks finds in the project tree. setState works out visibility
 * from the stored editable flag and creates a curve the first time editing is switched on. Each
 * added curve is handed to the player, announced to the listeners and made the edited one.
 * deleteAt undoes those steps before the array deletes the curve.
 */
#include "model/ParameterCurves.h"
#include "audio/SoundsPlayer.h"
#include "model/DocumentContext.h"
#include "base/Keys.h"
#include "model/AudioMediator.h"
#include "model/ProjectTracks.h"

using Listener = AudioMediator::Listener;

ParameterCurves::ParameterCurves (AudioMediator& documentToUse, ProjectTracks& tracksToUse)
    : document (documentToUse), tracks (tracksToUse)
{
}

// The document deletes its curves (telling its listeners) before it goes.
ParameterCurves::~ParameterCurves() = default;

void ParameterCurves::setState (const PluginParamKey& key, float currentValue, bool editable, bool visible,
                                int interpolation, const juce::Array<double>& discreteValues)
{
    const int index = find (key);
    auto entry = tracks.getParameterTree (key);

    auto isStoredTrue = [&entry] (const juce::Identifier& flag)
    {
        // Flags are stored as 2 for true and 1 for false; a missing entry or flag reads as not
        // editable.
        return entry.hasProperty (flag) && entry[flag].toString() == "2";
    };
    const bool wasEditable = isStoredTrue (Keys::PluginParamIsEditableByCurve);

    // Switching editing on shows the curve, switching it off hides it.
    const bool show = editable != wasEditable ? editable : visible;

    if (interpolation == Envelope<double, double>::hold && ! discreteValues.isEmpty() && entry.isValid())
    {
        // Only a hold curve with values and a stored entry gets a list; the old list is removed
        // first so the entry holds one.
        entry.removeChild (entry.getChildWithName (Keys::DiscretValues), nullptr);
        juce::ValueTree values (Keys::DiscretValues);
        for (auto v : discreteValues)
            values.appendChild (juce::ValueTree (Keys::DiscretValue, { { Keys::value, v } }), nullptr);
        entry.appendChild (values, nullptr);
    }

    // An OwnedArray gives null for index -1, so a parameter without a curve that stays uneditable
    // only gets its flags written.
    if (editable && index == -1)
    {
        create (key, currentValue, interpolation, discreteValues);
        document.sendChangeMessage();
    }
    else if (auto* curve = curves[index])
    {
        // Switching editing off never deletes a curve.
        curve->setActive (editable && show);
        document.listeners.call ([curve, show] (Listener& l) { l.parameterCurveShown (*curve, show); });
    }

    // Flags are written even when no curve exists, so the entry keeps the last state asked for.
    if (entry.isValid())
    {
        entry.setProperty (Keys::PluginParamIsEditableByCurve, editable ? 2 : 1, nullptr);
        entry.setProperty (Keys::PluginParamCurveIsVisible, show ? 2 : 1, nullptr);
    }
}

int ParameterCurves::find (const PluginParamKey& key) const
{
    for (int i = 0; i < curves.size(); ++i)
        if (curves.getUnchecked (i)->getKey().sameParameterAs (key))
            return i;
    return -1;
}

void ParameterCurves::add (ParameterCurve* curve, bool visible)
{
    // Each time the curve writes, its points tree is moved under its parameter's entry.
    curve->onWritten = [this] (ParameterCurve& written)
    {
        addCurveTree (Keys::PluginParamCurvePoints, written.getCurveTree(), written.getKey());
    };
    curves.add (curve);

    // The player reaches the curve from now on; it lets go before the curve is deleted.
    if (auto* player = DocumentContext::getSoundsPlayer())
        player->addParameterCurve (curve);

    document.listeners.call ([curve, visible] (Listener& l) { l.parameterCurveAdded (*curve, visible); });
    // Every added curve becomes the edited one, so after createFromProject the last curve loaded
    // is the edited one.
    setEdited (curve);
}

ParameterCurve* ParameterCurves::create (const PluginParamKey& key, float currentValue, int interpolation,
                                         const juce::Array<double>& discreteValues)
{
    const juce::ScopedLock sl (lock);
    auto* curve = new ParameterCurve (key, currentValue, interpolation, discreteValues, &document.getUndoManager());
    curve->setActive (true);
    add (curve, true);
    return curve;
}

ParameterCurve* ParameterCurves::createFromTree (const PluginParamKey& key, juce::ValueTree curvePoints)
{
    const juce::ScopedLock sl (lock);
    const auto entry = curvePoints.getParent();
    // Only a stored 1 turns a flag off. The curve is active only while both flags are on, but the
    // listeners are told only whether it is visible.
    const bool visible = entry[Keys::PluginParamCurveIsVisible].toString() != "1";
    const bool editable = entry[Keys::PluginParamIsEditableByCurve].toString() != "1";

    auto* curve = new ParameterCurve (key, curvePoints, &document.getUndoManager());
    curve->setActive (visible && editable);
    add (curve, visible);
    return curve;
}

void ParameterCurves::createFromProject()
{
    for (auto track : tracks.getTracksTree())
    {
        for (auto block : track)
        {
            for (auto parameter : block)
            {
                auto points = parameter.getChildWithName (Keys::PluginParamCurvePoints);
                // A parameter without a points list, or with an empty one, has no curve to bring
                // in.
                if (! points.isValid() || points.getNumChildren() == 0)
                    continue;

                PluginParamKey key;
                key.trackId = track[Keys::TrackNumber].toString().getIntValue();
                key.nodeId = block[Keys::NodeUniqueID].toString().getIntValue();
                key.paramIndex = parameter[Keys::parameterID].toString().getIntValue();
                // For track 1, plug-in name "Eq" and parameter 3, the name is
                // "Track1_PluginEq_Param3".
                key.name = "Track" + juce::String (key.trackId) + "_Plugin" + parameter[Keys::PluginParamName].toString()
                           + "_Param" + juce::String (key.paramIndex);
                // Skips a parameter that already has a curve, so loading twice adds no duplicates.
                if (find (key) < 0)
                    createFromTree (key, points);
            }
        }
    }
}

void ParameterCurves::setEdited (ParameterCurve* curve)
{
    // Setting the same curve again sends no message.
    if (curve == edited)
        return;
    edited = curve;
    document.listeners.call ([curve] (Listener& l) { l.editedParameterCurveChanged (curve); });
}

void ParameterCurves::addCurveTree (const juce::Identifier& name, juce::ValueTree curve, const PluginParamKey& key)
{
    if (name != Keys::PluginParamCurvePoints || ! curve.isValid())
        return;

    auto entry = tracks.getParameterTree (key);
    // With no entry to move to, or with the tree already in place, nothing changes.
    if (! entry.isValid() || curve.getParent() == entry)
        return;

    auto previousParent = curve.getParent();
    // A ValueTree has one parent, so the tree leaves its old one before it joins the entry at
    // index 0.
    if (previousParent.isValid())
        previousParent.removeChild (curve, nullptr);
    entry.addChild (curve, 0, nullptr);
}

void ParameterCurves::deleteAt (int index)
{
    auto* curve = curves[index];
    // An index out of range gives null, and nothing is deleted.
    if (curve == nullptr)
        return;

    // Out of the player's reach and the views first, then deleted.
    if (auto* player = DocumentContext::getSoundsPlayer())
        player->removeParameterCurve (curve);
    document.listeners.call ([curve] (Listener& l) { l.parameterCurveRemoved (*curve); });
    if (edited == curve)
        setEdited (nullptr);
    // OwnedArray::remove deletes the curve here, as the last step.
    curves.remove (index);
}

void ParameterCurves::deleteAll()
{
    // Taking the last curve each time keeps the remaining indices unchanged.
    while (! curves.isEmpty())
        deleteAt (curves.size() - 1);
}

void ParameterCurves::deleteCurvesOf (int trackId, int nodeId)
{
    // Walking downwards lets deleteAt shift the later curves without skipping any; with nodeId -1,
    // every block of the track matches.
    for (int i = curves.size(); --i >= 0;)
    {
        const auto& key = curves.getUnchecked (i)->getKey();
        if (key.trackId == trackId && (nodeId == -1 || key.nodeId == nodeId))
            deleteAt (i);
    }
}
