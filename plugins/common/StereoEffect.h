#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <utility>
#include <vector>

// What the program's compiled effects share: one stereo input bus, one stereo
// output bus, no MIDI, no editor, one program, and a state that is the float
// parameters as XML, an element named after the plug-in with one attribute per
// parameter id (<GainPlugin gain="0.5"/>), read back without the framework's
// XML parser.
class StereoEffect : public juce::AudioProcessor
{
public:
    explicit StereoEffect (const juce::String& pluginName);
    ~StereoEffect() override;

    const juce::String getName() const override { return name; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void releaseResources() override {}

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    // A state of another element, or an attribute that is missing, holds no
    // number or is not finite, leaves that parameter as it was; values outside
    // the range are clamped.
    void setStateInformation (const void* data, int sizeInBytes) override;

    // The root element of a state as getStateInformation frames it: its name and
    // attributes, read by expat within the given bytes; false when the bytes hold
    // no such frame or no well-formed document.
    static bool readStateElement (const void* data, int sizeInBytes, std::string& root,
                                  std::vector<std::pair<std::string, std::string>>& attributes);

protected:
    // Adds a float parameter whose id is also its name, shown with two decimals.
    juce::AudioParameterFloat* addFloatParameter (const juce::String& id, float minimum, float maximum, float defaultValue);

private:
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoEffect)
};
