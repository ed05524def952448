#pragma once

#include <juce_core/juce_core.h>
#include "base/Envelope.h"

#include <atomic>

// What a gesture publishes to the audio thread: its time span (seconds), its
// pitch box (fractional MIDI), its pitch and amplitude curves over the
// normalised time 0..1 and the index of the track it plays on.
//
// Shared by reference count between the gesture and its audio source, so the
// player reads it without ever reaching the gesture. The numbers are atomics;
// the curves are edited on the message thread and read on the audio thread
// without a lock (see Envelope).
struct GestureTiming : public juce::ReferenceCountedObject
{
    using Ptr = juce::ReferenceCountedObjectPtr<GestureTiming>;
    using Curve = Envelope<double, double>;

    std::atomic<double> cueTime { 0.0 };
    std::atomic<double> cueLength { 0.0 };
    std::atomic<double> minMidics { 0.0 };
    std::atomic<double> maxMidics { 0.0 };
    std::atomic<int> assignedTrack { 0 };
    Curve pitch { 1 };
    Curve amplitude { 1 };

    // The pitch (fractional MIDI) and gain at a normalised position.
    double getPitchAt (double p) const
    {
        const auto lo = minMidics.load();
        return lo + (maxMidics.load() - lo) * pitch.getValueAt (p);
    }

    double getAmplitudeAt (double p) const { return amplitude.getValueAt (p); }
};
