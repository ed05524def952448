/*
 * Copies the timing record that a gesture publishes into one the preview owns, then plays the
 * gesture's sound through a GestureAudioSource. Each block is given the pitch and amplitude that
 * the copied curves hold at the current read position.
 */
#include "app/GestureSourceWrapper.h"
#include "model/Gesture.h"

namespace
{
// A record of its own holding what the published one holds now.
GestureTiming::Ptr copyOf (const GestureTiming& published)
{
    // Atomic fields are read one at a time with load(), and the pitch and amplitude curves are
    // copied point by point, so the copy no longer depends on the published record.
    GestureTiming::Ptr copy = new GestureTiming();
    copy->cueTime = published.cueTime.load();
    copy->cueLength = published.cueLength.load();
    copy->minMidics = published.minMidics.load();
    copy->maxMidics = published.maxMidics.load();
    copy->assignedTrack = published.assignedTrack.load();
    copy->pitch.replacePointsWith (published.pitch);
    copy->amplitude.replacePointsWith (published.amplitude);
    return copy;
}
} // namespace

// The `timing` member is declared before `source`, so it is already built when `source` reads its
// cue length here.
GestureSourceWrapper::GestureSourceWrapper (Gesture& g)
    : gesture (&g),
      timing (copyOf (*g.getTiming())),
      source (g.getSynthMethod(), g.getOriginalFile(), timing->cueLength.load())
{
    source.setMosaic (g.getMosaic());
}

GestureSourceWrapper::~GestureSourceWrapper() = default;

void GestureSourceWrapper::prepareToPlay (int samplesPerBlockExpected, double rate)
{
    sampleRate = rate;
    source.prepareToPlay (samplesPerBlockExpected, rate);
}

void GestureSourceWrapper::releaseResources()
{
    source.releaseResources();
}

juce::int64 GestureSourceWrapper::getTotalLength() const
{
    // For example, a 1.5 s cue at 48000 Hz gives 72000 samples; the length stays 0 until
    // prepareToPlay sets the rate.
    const double length = timing->cueLength.load() * sampleRate.load();
    return length > 0.0 ? (juce::int64) length : 0;
}

void GestureSourceWrapper::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    const auto total = getTotalLength();
    // A gesture shorter than one block, or one not yet prepared, plays silence rather than a
    // partial block.
    if (total < info.numSamples || total <= 0)
    {
        info.clearActiveBufferRegion();
        return;
    }

    const auto position = readPosition.load();
    // The curves are read at the fraction of the gesture already played: position 36000 of 72000
    // gives p = 0.5.
    const double p = (double) position / (double) total;
    source.setParameters (timing->getPitchAt (p), timing->getAmplitudeAt (p), p);
    source.getNextAudioBlock (info);
    readPosition = position + info.numSamples;
}
