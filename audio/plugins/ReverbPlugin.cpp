/*
 * Reproduces the framework reverb with fixed settings: eight damped feedback combs in parallel,
 * followed by four all-passes in series, with one bank per side. Each right-bank line is 23
 * samples (at 44.1 kHz) longer than its left partner. setSampleRate sizes every line from the 44.1
 * kHz tunings, processBlock chooses the mono or stereo path by channel count, and reset only
 * empties the lines without resizing them.
 */
#include "audio/plugins/ReverbPlugin.h"

namespace
{
// The framework reverb's default settings, worked out as it works them out.
constexpr juce::Reverb::Parameters defaults {};
constexpr float inputGain = 0.015f;
// With the framework's defaults (room size 0.5, damping 0.5, wet 0.33, dry 0.4, width 1), these
// come to damping 0.2, feedback 0.84, dry gain 0.8, same-side wet gain 0.99 and cross gain 0. So
// neither side's wet signal reaches the other channel.
constexpr float damping = defaults.damping * 0.4f;
constexpr float feedback = defaults.roomSize * 0.28f + 0.7f;
constexpr float dryGain = defaults.dryLevel * 2.0f;
constexpr float wetLevel = defaults.wetLevel * 3.0f;
constexpr float wetGain1 = 0.5f * wetLevel * (1.0f + defaults.width);
constexpr float wetGain2 = 0.5f * wetLevel * (1.0f - defaults.width);
} // namespace

//==============================================================================
void ReverbPlugin::DelayLine::setSize (int size)
{
    // Reallocates only when the length changes, and a requested size below 1 becomes 1 so index
    // wrapping stays valid. The contents are cleared in either case.
    if (juce::jmax (1, size) != length)
    {
        length = juce::jmax (1, size);
        buffer.assign ((size_t) length, 0.0f);
        index = 0;
    }
    clear();
}

void ReverbPlugin::DelayLine::clear()
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    last = 0.0f;
}

//==============================================================================
ReverbPlugin::ReverbPlugin()
    : EffectProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // Gives every line its tuned size at construction, so processing works even before
    // prepareToPlay.
    setSampleRate (44100.0);
}

ReverbPlugin::~ReverbPlugin() = default;

void ReverbPlugin::setSampleRate (double sampleRate)
{
    static const short combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 }; // at 44100 Hz
    static const short allPassTunings[] = { 556, 441, 341, 225 };
    const int stereoSpread = 23;
    const int rate = (int) sampleRate;

    for (int i = 0; i < numCombs; ++i)
    {
        // The integer scaling rounds down. At 48 kHz the first left comb is 48000 × 1116 / 44100 =
        // 1214 samples and the right one is 48000 × 1139 / 44100 = 1239.
        combs[0][i].setSize ((rate * combTunings[i]) / 44100);
        combs[1][i].setSize ((rate * (combTunings[i] + stereoSpread)) / 44100);
    }

    for (int i = 0; i < numAllPasses; ++i)
    {
        allPasses[0][i].setSize ((rate * allPassTunings[i]) / 44100);
        allPasses[1][i].setSize ((rate * (allPassTunings[i] + stereoSpread)) / 44100);
    }
}

void ReverbPlugin::prepareToPlay (double sampleRate, int)
{
    setSampleRate (sampleRate);
}

void ReverbPlugin::reset()
{
    for (auto& side : combs)
        for (auto& line : side)
            line.clear();
    for (auto& side : allPasses)
        for (auto& line : side)
            line.clear();
}

void ReverbPlugin::processStereo (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        // Both banks receive the same scaled sum of the two channels; the stereo spread comes only
        // from the differing line lengths.
        const float input = (left[i] + right[i]) * inputGain;
        float outL = 0, outR = 0;

        for (int j = 0; j < numCombs; ++j)
        {
            outL += combs[0][j].processComb (input, damping, feedback);
            outR += combs[1][j].processComb (input, damping, feedback);
        }

        for (int j = 0; j < numAllPasses; ++j)
        {
            outL = allPasses[0][j].processAllPass (outL);
            outR = allPasses[1][j].processAllPass (outR);
        }

        // right[i] is still the dry input on the next line, because only left[i] has been
        // overwritten so far.
        left[i] = outL * wetGain1 + outR * wetGain2 + left[i] * dryGain;
        right[i] = outR * wetGain1 + outL * wetGain2 + right[i] * dryGain;
    }
}

void ReverbPlugin::processMono (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float input = samples[i] * inputGain;
        float output = 0;

        for (int j = 0; j < numCombs; ++j)
            output += combs[0][j].processComb (input, damping, feedback);

        for (int j = 0; j < numAllPasses; ++j)
            output = allPasses[0][j].processAllPass (output);

        // The mono path uses only the left bank and the same-side wet gain.
        samples[i] = output * wetGain1 + samples[i] * dryGain;
    }
}

void ReverbPlugin::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    const int channels = buffer.getNumChannels();
    const int samples = buffer.getNumSamples();

    // An empty buffer is left untouched. Channels beyond the second get no reverb and are cleared
    // below.
    if (channels == 1)
        processMono (buffer.getWritePointer (0), samples);
    else if (channels >= 2)
        processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), samples);

    for (int c = 2; c < channels; ++c)
        buffer.clear (c, 0, samples);
}
