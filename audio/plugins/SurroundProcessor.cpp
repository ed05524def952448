/*
 * Meters each main-bus channel and plays a test tone for the editor. prepareToPlay fixes the
 * channel count, disarms the tone and asks the editor, through the asynchronous update, to rebuild
 * its buttons. processBlock updates each channel's smoothed level and activity countdown, then
 * mixes in whatever remains of the tone. The message thread starts the tone by resetting its
 * position and reads the countdowns through channelIsActive.
 */
#include "audio/plugins/SurroundProcessor.h"

#include "audio/plugins/SurroundEditor.h"

#include <cmath>

SurroundProcessor::SurroundProcessor()
    : EffectProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

SurroundProcessor::~SurroundProcessor() = default;

void SurroundProcessor::prepareToPlay (double sampleRate, int)
{
    clickedChannel = 0;
    // A position of one second equals the tone length, so no tone plays until a click sets it to
    // 0.
    tonePosition = (int) std::ceil (sampleRate);
    numChannels = juce::jlimit (0, maxChannels, getMainBusNumInputChannels());
    levels.fill (0.0f);
    clearCountdowns();
    triggerAsyncUpdate();
}

void SurroundProcessor::releaseResources()
{
    clearCountdowns();
}

void SurroundProcessor::reset()
{
    clearCountdowns();
}

void SurroundProcessor::clearCountdowns()
{
    for (auto& countdown : countdowns)
        countdown.store (0, std::memory_order_relaxed);
}

void SurroundProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    const int bufferChannels = buffer.getNumChannels();
    const double rate = getSampleRate();
    const int hold = (int) (0.5 * rate);

    const int checked = juce::jmin (numChannels.load (std::memory_order_relaxed), bufferChannels);
    for (int i = 0; i < checked; ++i)
    {
        const float* samples = buffer.getReadPointer (i);
        float level = levels[(size_t) i];
        int countdown = countdowns[(size_t) i].load (std::memory_order_relaxed);

        for (int j = 0; j < numSamples; ++j)
        {
            // The absolute value is taken of the smoothed level, so a sustained negative signal
            // also counts. With a steady sample of 1, the level is 0.2 after the first sample and
            // passes 0.1 at once.
            level = 0.2f * samples[j] + 0.8f * level;
            if (std::abs (level) >= 0.1f)
                countdown = hold;
        }

        levels[(size_t) i] = level;
        // The countdown is re-armed to a full hold wherever in the block the level crossed, then
        // the whole block is subtracted. At 48 kHz hold is 24000; a loud 512-sample block leaves
        // 23488, and the channel reads inactive after 46 silent blocks.
        countdowns[(size_t) i].store (juce::jmax (0, countdown - numSamples), std::memory_order_relaxed);
    }

    // The test tone: one second from the click, on the clicked channel.
    const int toneLength = (int) std::ceil (rate);
    int position = tonePosition.load();
    if (position >= toneLength)
        return;

    const int count = juce::jmin (numSamples, toneLength - position);
    const int channel = clickedChannel.load();
    // For a channel outside the buffer nothing is added, but the position below still advances.
    if (channel >= 0 && channel < bufferChannels)
    {
        // At 48 kHz this is about 0.0576 radians per sample. The phase comes from the tone
        // position, so consecutive blocks join without a jump.
        const auto omega = (float) (juce::MathConstants<double>::twoPi * 440.0 / rate);
        auto* out = buffer.getWritePointer (channel);
        for (int j = 0; j < count; ++j)
            out[j] += std::sin ((float) (position + j) * omega);
    }

    // A click in the meantime restarted the tone: keep its position.
    tonePosition.compare_exchange_strong (position, position + count);
}

juce::AudioProcessorEditor* SurroundProcessor::createEditor()
{
    auto* newEditor = new SurroundEditor (*this);
    // Kept as a SafePointer so that handleAsyncUpdate reaches the editor only while it still
    // exists.
    editor = newEditor;
    return newEditor;
}

void SurroundProcessor::handleAsyncUpdate()
{
    if (auto* shown = editor.getComponent())
        shown->refreshChannels();
}

void SurroundProcessor::channelClicked (int channelIndex)
{
    clickedChannel = channelIndex;
    // Restarts a full second from phase 0, even while a tone is already playing.
    tonePosition = 0;
}

bool SurroundProcessor::channelIsActive (int channelIndex)
{
    // Indices at or above the prepared channel count always read as inactive.
    return channelIndex >= 0 && channelIndex < numChannels.load()
        && countdowns[(size_t) channelIndex].load (std::memory_order_relaxed) > 0;
}

bool SurroundProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();
    // The main input and output sets must match exactly, and discrete sets are refused.
    return input == output && ! input.isDisabled()
        && ! input.isDiscreteLayout() && ! output.isDiscreteLayout();
}
