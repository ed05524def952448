#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "audio/plugins/EffectProcessor.h"

#include "audio/plugins/ChannelClickListener.h"

#include <array>
#include <atomic>

class SurroundEditor;

// A channel checker: marks each channel of the main bus active for half a
// second after its smoothed level reaches 0.1, and plays one second of a
// 440 Hz test tone on a clicked channel. Its editor shows one button per
// channel of the main output bus.
//
// Buses (stereo, enabled): input "Input", output "Output"; a layout is
// accepted when both main sets are equal, enabled and not discrete.
//
// Threads: the channel count is fixed in prepare (up to maxChannels; a wider
// buffer has its extra channels passed through untouched). The countdowns,
// the clicked channel and the tone position are atomics, so the editor reads
// and the clicks write them from the message thread without a lock; the
// audio thread neither allocates nor locks. Prepare may run on any thread and
// reaches the editor only through an asynchronous update.
class SurroundProcessor : public EffectProcessor,
                          public ChannelClickListener,
                          private juce::AsyncUpdater
{
public:
    static constexpr int maxChannels = 64;

    SurroundProcessor();
    ~SurroundProcessor() override;

    const juce::String getName() const override { return "Surround PlugIn"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    void reset() override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // ChannelClickListener, message thread.
    void channelClicked (int channelIndex) override;
    bool channelIsActive (int channelIndex) override;

protected:
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

private:
    void handleAsyncUpdate() override;
    void clearCountdowns();

    std::array<std::atomic<int>, maxChannels> countdowns {};
    std::array<float, maxChannels> levels {};
    std::atomic<int> numChannels { 0 };
    std::atomic<int> clickedChannel { 0 };
    std::atomic<int> tonePosition { 0 };
    juce::Component::SafePointer<SurroundEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SurroundProcessor)
};
