/*
 * Base for the program's effect processors. It answers the tail, MIDI and program questions that
 * JUCE asks of every processor: selecting or renaming the single unnamed program does nothing.
 * Subclasses still supply buses, processing, editor and state.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// What the program's own effects share: no MIDI, no tail, one program.
class EffectProcessor : public juce::AudioProcessor
{
public:
    using juce::AudioProcessor::AudioProcessor;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
};
