#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The framework's reverb with its default settings: one channel in mono,
// otherwise the first two in stereo; channels from the third on are silenced.
// No parameters, no editor, no state; every layout is accepted.
class ReverbPlugin : public juce::AudioProcessor
{
public:
    ReverbPlugin();
    ~ReverbPlugin() override;

    const juce::String getName() const override { return "Reverb"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    void reset() override;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

protected:
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }

private:
    juce::Reverb reverb;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbPlugin)
};
