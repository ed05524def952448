#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// A live log of a plug-in's parameter changes and gestures. Reports arrive on
// whatever thread makes them (the audio thread included): they are only queued,
// without allocating, under a short spin lock (reports beyond the queue's room are
// dropped); the lines are written and shown on the message thread. The log keeps
// between 300 and 400 lines.
class PluginDebugWindow : public juce::AudioProcessorEditor,
                          private juce::AudioProcessorParameter::Listener,
                          private juce::ListBoxModel,
                          private juce::AsyncUpdater
{
public:
    explicit PluginDebugWindow (juce::AudioProcessor& processor);
    ~PluginDebugWindow() override;

    const juce::StringArray& getLog() const { return log; }
    // Shows the queued reports now (as the asynchronous update does).
    void flush();

    // The log line of a value change or a gesture of the parameter.
    static juce::String valueLine (const juce::AudioProcessorParameter& parameter, float newValue);
    static juce::String gestureLine (const juce::AudioProcessorParameter& parameter, bool starting);

    void resized() override;

private:
    struct Report
    {
        int parameterIndex;
        float value;
        bool isGesture, starting;
    };
    static constexpr int reportCapacity = 1024;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void queue (const Report& report);
    void handleAsyncUpdate() override;

    int getNumRows() override { return log.size(); }
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;

    juce::ListBox list { "Log", this };
    juce::StringArray log;
    juce::SpinLock pendingLock;
    std::vector<Report> pending, taken;
    size_t numPending = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginDebugWindow)
};
