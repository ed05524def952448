/*
 * Turns an older gesture entry's drawn points into a pitch curve normalised to the box built from
 * those points, and writes the box's pitch bounds and time span as properties. readDrawnPoints
 * supplies the raw points, and convertGestureEntry drops the non-finite ones before building the
 * box. The old child and "Transposition" go in every case.
 */
#include "model/project/LegacyProjectConversion.h"
#include "model/DrawnBox.h"
#include "base/Envelope.h"
#include "base/Keys.h"

#include <cmath>

void LegacyProjectConversion::convertGestureEntry (juce::ValueTree entry, juce::UndoManager* undo)
{
    auto legacy = entry.getChildWithName (Keys::DrawnPitchValues);
    if (! legacy.isValid())
        return;

    auto pitchChild = entry.getChildWithName (Keys::Pitch);
    if (! pitchChild.isValid())
    {
        pitchChild = juce::ValueTree (Keys::Pitch);
        entry.appendChild (pitchChild, nullptr);
    }

    juce::Array<juce::Point<float>> points;
    // Points with a NaN or infinite coordinate are dropped here, so they never reach the box or
    // the curve.
    for (const auto& p : readDrawnPoints (legacy))
        if (std::isfinite (p.x) && std::isfinite (p.y))
            points.add (p);

    if (! points.isEmpty())
    {
        const DrawnBox box (points);
        double transposition = 0.0;
        if (entry.hasProperty (Keys::Transposition))
        {
            const auto value = (double) entry[Keys::Transposition];
            // A non-finite transposition counts as none, so the bounds below stay finite.
            transposition = std::isfinite (value) ? value : 0.0;
        }

        // A span of no time puts every point at the start.
        Envelope<double, double> pitch (1);
        // Each point is placed relative to the box. With x0 1, span 2, lo 60 and hi 64, the point
        // (2, 62) becomes (0.5, 0.5).
        for (const auto& p : points)
            pitch.addPoint (box.span > 0.0 ? ((double) p.x - box.x0) / box.span : 0.0,
                            ((double) p.y - box.lo) / (box.hi - box.lo));
        pitch.writeToTree (pitchChild, nullptr);

        // The stored bounds carry the transposition: with lo 60 and a transposition of 2,
        // MinMidics is 62.
        entry.setProperty (Keys::MinMidics, box.lo + transposition, undo);
        entry.setProperty (Keys::MaxMidics, box.hi + transposition, undo);
        entry.setProperty (Keys::CueLength, juce::jmax (0.0, box.span), undo);
        entry.removeProperty (Keys::TimeStretch, undo);
    }

    // This runs even when no finite point was left, so such an entry loses its drawn points and
    // keeps only its Pitch child.
    entry.removeChild (legacy, undo);
    entry.removeProperty (Keys::Transposition, undo);
}

// A child without "X" or "Y" reads that coordinate as 0.
juce::Array<juce::Point<float>> LegacyProjectConversion::readDrawnPoints (const juce::ValueTree& drawnPitchValues)
{
    juce::Array<juce::Point<float>> points;
    for (const auto& child : drawnPitchValues)
        points.add ({ (float) child.getProperty (Keys::X, 0.0), (float) child.getProperty (Keys::Y, 0.0) });
    return points;
}
