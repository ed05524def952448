/*
 * Names, as juce::Identifier constants, every element type and property key of the project tree,
 * grouped by what they describe: the project, its display and automaton settings, tracks, plug-in
 * blocks and their parameters, gestures and their points, keys of old projects and reserved texts.
 * Each is an inline variable, so every file that includes the header shares one object per key.
 * What a stored tree holds is a key's text, not its C++ name, so changing a text leaves whatever
 * was stored under the old one unmatched.
 */
#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The key vocabulary of the project tree. Identifiers with the same text are
// equal, so a key made from its literal where it is used matches these.
namespace Keys
{
// The project
inline const juce::Identifier Sondrel { "Sondrel" };
// Two keys with one text would be a single key, so a new key needs a text not used in any group
// here, the reserved ones included.
inline const juce::Identifier ProjectSettings { "ProjectSettings" };
inline const juce::Identifier Gestures { "Gestures" };
inline const juce::Identifier Version { "Version" };

// Display settings
inline const juce::Identifier DisplaySettings { "DisplaySettings" };
// These property keys begin in lower case where most keys begin in upper case; identifiers compare
// their text exactly, case included, so each must be written as it stands.
inline const juce::Identifier vertLinesPerSec { "vertLinesPerSec" };
inline const juce::Identifier horizLinesPerOct { "horizLinesPerOct" };
inline const juce::Identifier pitchStyle { "pitchStyle" };
inline const juce::Identifier onlyPitchCurvesAreDisplayed { "onlyPitchCurvesAreDisplayed" };
inline const juce::Identifier shouldShowGrid { "shouldShowGrid" };

// Automaton settings
inline const juce::Identifier AutomataSettings { "AutomataSettings" };

// Tracks
inline const juce::Identifier Tracks { "Tracks" };
inline const juce::Identifier SelectedTrack { "SelectedTrack" };
inline const juce::Identifier Track { "Track" };
inline const juce::Identifier TrackNumber { "TrackNumber" };
inline const juce::Identifier TrackOnOff { "TrackOnOff" };

// Plug-in blocks
inline const juce::Identifier PluginBlock { "PluginBlock" };
inline const juce::Identifier PluginType { "PluginType" };
inline const juce::Identifier NodeUniqueID { "NodeUniqueID" };
inline const juce::Identifier NodeItemID { "NodeItemID" };
inline const juce::Identifier PluginBypass { "PluginBypass" };

// Plug-in parameters
inline const juce::Identifier PluginParameter { "PluginParameter" };
inline const juce::Identifier parameterID { "parameterID" };
inline const juce::Identifier PluginParamName { "PluginParamName" };
inline const juce::Identifier PluginParamValue { "PluginParamValue" };
inline const juce::Identifier Interpolation { "Interpolation" };
inline const juce::Identifier DiscretValues { "DiscretValues" };
inline const juce::Identifier DiscretValue { "DiscretValue" };
// One key serves both discrete values and points, so its text cannot change for one of them
// without changing it for the other.
inline const juce::Identifier value { "value" };
inline const juce::Identifier PluginParamIsEditableByCurve { "PluginParamIsEditableByCurve" };
inline const juce::Identifier PluginParamCurveIsVisible { "PluginParamCurveIsVisible" };
inline const juce::Identifier PluginParamCurvePoints { "PluginParamCurvePoints" };

// Gestures
inline const juce::Identifier Gesture { "Gesture" };
inline const juce::Identifier UUID { "UUID" };
inline const juce::Identifier DisplayName { "DisplayName" };
inline const juce::Identifier Group { "Group" };
inline const juce::Identifier GestureSynthMethod { "GestureSynthMethod" };
inline const juce::Identifier OriginalLocation { "OriginalLocation" };
inline const juce::Identifier Factory { "Factory" };
inline const juce::Identifier Recorded { "Recorded" };
inline const juce::Identifier User { "User" };
inline const juce::Identifier Synth { "Synth" };
inline const juce::Identifier OriginalFile { "OriginalFile" };
inline const juce::Identifier CueTime { "CueTime" };
inline const juce::Identifier CueLength { "CueLength" };
inline const juce::Identifier MinMidics { "MinMidics" };
inline const juce::Identifier MaxMidics { "MaxMidics" };
inline const juce::Identifier AssignedTrack { "AssignedTrack" };
inline const juce::Identifier Amplitude { "Amplitude" };
inline const juce::Identifier Pitch { "Pitch" };

// Points
inline const juce::Identifier Point { "Point" };
// Like value, this point key begins in lower case and must keep that case to match.
inline const juce::Identifier time { "time" };
// "value" is shared with the discrete values above.

// Keys of old projects
inline const juce::Identifier DrawnPitchValues { "DrawnPitchValues" };
inline const juce::Identifier X { "X" };
inline const juce::Identifier Y { "Y" };
inline const juce::Identifier Transposition { "Transposition" };
inline const juce::Identifier TimeStretch { "TimeStretch" };
inline const juce::Identifier DisplayedMidics { "DisplayedMidics" };
inline const juce::Identifier Start { "Start" };
inline const juce::Identifier End { "End" };

// Reserved: nothing reads or writes these, and no new key may take their texts.
inline const juce::Identifier PluginBlocks { "PluginBlocks" };
inline const juce::Identifier PluginParameters { "PluginParameters" };
inline const juce::Identifier AudioDocs { "AudioDocs" };
inline const juce::Identifier Absolute { "Absolute" };
inline const juce::Identifier OriginalDuration { "OriginalDuration" };
inline const juce::Identifier OriginalPitchMidics { "OriginalPitchMidics" };
inline const juce::Identifier point { "point" };
} // namespace Keys
