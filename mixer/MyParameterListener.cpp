/*
 * Gives each parameter control a flag the parameter raises on any thread and a timer that checks
 * it on the message thread, where the subclass reads the parameter again.
 */
#include "mixer/MyParameterListener.h"

MyParameterListener::MyParameterListener (juce::AudioProcessor& p, juce::AudioProcessorParameter& param)
    : processor (p), parameter (param)
{
    parameter.addListener (this);
    startTimer (100);
}

MyParameterListener::~MyParameterListener()
{
    parameter.removeListener (this);
    stopTimer();
}

void MyParameterListener::setParameterInGesture (float newValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (newValue);
    parameter.endChangeGesture();
}

void MyParameterListener::parameterValueChanged (int, float)
{
    // Only sets the flag, because this may run on the audio thread, where nothing else may be
    // done.
    changed.exchange (1);
}

void MyParameterListener::timerCallback()
{
    int expected = 1;
    // Reading and clearing happen in one step, so a change that arrives during the refresh raises
    // the flag again for the next tick. Example from 100 ms: a quiet tick gives 110, a change
    // gives 20 and the next quiet tick 30.
    if (changed.compare_exchange_strong (expected, 0))
    {
        refreshFromParameter();
        startTimer (20);
    }
    else
    {
        startTimer (juce::jmin (getTimerInterval() + 10, 250));
    }
}
