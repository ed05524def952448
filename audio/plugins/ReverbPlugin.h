#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "audio/plugins/EffectProcessor.h"

#include <vector>

// The framework's reverb (juce::Reverb) with its default settings: one channel
// in mono, otherwise the first two in stereo; channels from the third on are
// silenced. No parameters, no editor, no state; every layout is accepted.
//
// The reverb is computed here, sample for sample as the framework's with its
// default settings, because the framework's filters wrap their positions with
// a division per sample, which costs nearly half of a block's time.
class ReverbPlugin : public EffectProcessor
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

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

protected:
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }

private:
    // A delay line of the framework's reverb: a damped feedback comb or an
    // all-pass. Defined here so that the per-sample calls are inlined.
    class DelayLine
    {
    public:
        void setSize (int size);
        void clear();

        float processComb (float input, float damp, float feedback) noexcept
        {
            const float output = buffer[(size_t) index];
            last = (output * (1.0f - damp)) + (last * damp);
            undenormalise (last);

            float temp = input + (last * feedback);
            undenormalise (temp);
            buffer[(size_t) index] = temp;
            advance();
            return output;
        }

        float processAllPass (float input) noexcept
        {
            const float buffered = buffer[(size_t) index];
            float temp = input + (buffered * 0.5f);
            undenormalise (temp);
            buffer[(size_t) index] = temp;
            advance();
            return buffered - input;
        }

    private:
        // The framework's guard against denormals, kept so the sums match its own.
        static void undenormalise (float& x) noexcept
        {
            x += 0.1f;
            x -= 0.1f;
        }

        void advance() noexcept
        {
            if (++index == length)
                index = 0;
        }

        std::vector<float> buffer = std::vector<float> (1, 0.0f);
        int length = 1, index = 0;
        float last = 0.0f;
    };

    void setSampleRate (double sampleRate);
    void processStereo (float* left, float* right, int numSamples) noexcept;
    void processMono (float* samples, int numSamples) noexcept;

    static constexpr int numCombs = 8, numAllPasses = 4;
    DelayLine combs[2][numCombs];
    DelayLine allPasses[2][numAllPasses];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbPlugin)
};
