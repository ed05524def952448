#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The base of the parameter controls: it hears the parameter's changes on
// whatever thread makes them (the audio thread included), where it only raises
// a flag, and polls that flag on the message thread, where the control reads the
// parameter again. The polling interval starts at 100 ms, drops to 20 ms while
// the parameter keeps changing and grows by 10 ms per quiet tick up to 250 ms.
class MyParameterListener : private juce::AudioProcessorParameter::Listener,
                            private juce::Timer
{
public:
    MyParameterListener (juce::AudioProcessor& processor, juce::AudioProcessorParameter& parameter);
    ~MyParameterListener() override;

    int getPollingInterval() const { return getTimerInterval(); }
    // One tick of the polling timer.
    void poll() { timerCallback(); }

    juce::AudioProcessorParameter& getParameter() const { return parameter; }

protected:
    // Message thread: show the parameter's current value.
    virtual void refreshFromParameter() = 0;

    // Sets the parameter inside a change gesture, notifying the host.
    void setParameterInGesture (float newValue);

    juce::AudioProcessor& processor;
    juce::AudioProcessorParameter& parameter;

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    void timerCallback() override;

    std::atomic<int> changed { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyParameterListener)
};
