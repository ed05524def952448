#include "app/GestureSourceWrapper.h"
#include "model/Gesture.h"

GestureSourceWrapper::GestureSourceWrapper (Gesture& g)
    : gesture (&g),
      pitchCurve (g.getPitchEnvelope().getInterpolation()),
      amplitudeCurve (g.getAmplitudeEnvelope().getInterpolation()),
      minMidics (g.getMinMidics()),
      maxMidics (g.getMaxMidics()),
      lengthSeconds (g.getCueLength()),
      source (g.getSynthMethod(), g.getOriginalFile(), g.getCueLength())
{
    pitchCurve.replacePointsWith (g.getPitchEnvelope());
    amplitudeCurve.replacePointsWith (g.getAmplitudeEnvelope());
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
    const double length = lengthSeconds * sampleRate.load();
    return length > 0.0 ? (juce::int64) length : 0;
}

void GestureSourceWrapper::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    const auto total = getTotalLength();
    if (total < info.numSamples || total <= 0)
    {
        info.clearActiveBufferRegion();
        return;
    }

    const auto position = readPosition.load();
    const double p = (double) position / (double) total;
    source.setParameters (minMidics + (maxMidics - minMidics) * pitchCurve.getValueAt (p),
                          amplitudeCurve.getValueAt (p), p);
    source.getNextAudioBlock (info);
    readPosition = position + info.numSamples;
}
