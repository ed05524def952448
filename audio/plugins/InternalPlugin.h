#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Lets one of the program's own processors stand as a plug-in instance: every
// call is passed on to the wrapped processor, which the wrapper owns.
//
// The wrapper shows the inner processor's parameters as its own (each of its
// parameters reads and writes the inner one, and passes on the changes the
// inner one reports), so hosts, generic editors and automation reach them.
// Its buses mirror the inner processor's: a layout is accepted when the inner
// processor accepts it and is then applied to both; buses are added or removed
// only when the inner processor adds or removes them too. A generic editor of
// the inner processor is replaced by one of the wrapper, whose parameters the
// host moves.
class InternalPlugin : public juce::AudioPluginInstance
{
public:
    explicit InternalPlugin (std::unique_ptr<juce::AudioProcessor> processorToWrap);
    ~InternalPlugin() override;

    juce::AudioProcessor& getInnerProcessor() const noexcept { return *inner; }

    // name, descriptive name and identifier: the processor's name; format
    // "Internal"; category "Effect" with inputs, else "Synth" with MIDI input,
    // else "Generator"; manufacturer "JUCE"; version "3.0.1"; the uid is the
    // name's string hash.
    void fillInPluginDescription (juce::PluginDescription& description) const override;

    const juce::String getName() const override;
    juce::StringArray getAlternateDisplayNames() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void memoryWarningReceived() override;
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    bool supportsDoublePrecisionProcessing() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool supportsMPE() const override;
    bool isMidiEffect() const override;
    void reset() override;
    void setNonRealtime (bool isNonRealtime) noexcept override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    void refreshParameterList() override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    void updateTrackProperties (const TrackProperties& properties) override;

protected:
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    bool canAddBus (bool) const override { return true; }
    bool canRemoveBus (bool) const override { return true; }
    bool applyBusLayouts (const BusesLayout& layouts) override;
    // Adds or removes the inner processor's bus first, and copies a new one's properties.
    bool canApplyBusCountChange (bool isInput, bool isAddingBuses, BusProperties& outNewBusProperties) override;

private:
    class ForwardingParameter;

    // The inner processor's buses with their names, default sets and enabled flags.
    static BusesProperties busesLike (const juce::AudioProcessor& processor);

    std::unique_ptr<juce::AudioProcessor> inner;
    juce::Array<ForwardingParameter*> forwarders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InternalPlugin)
};
