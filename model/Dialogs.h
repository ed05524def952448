#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// Every question, message and file dialog of the program, asynchronous with
// continuations, reached through the application context (AppContext::getDialogs).
// The program shows JUCE's own windows (JuceDialogs); tests install one that answers.
class Dialogs
{
public:
    enum class Icon { info, warning };

    virtual ~Dialogs() = default;

    virtual void showMessage (Icon icon, const juce::String& title, const juce::String& message,
                              std::function<void()> onClosed = {}) = 0;

    // Answers true for OK / Yes.
    virtual void askOkCancel (const juce::String& title, const juce::String& message,
                              const juce::String& okText, const juce::String& cancelText,
                              std::function<void (bool)> onAnswer) = 0;

    // The continuation receives the chosen file, or juce::File() when cancelled.
    virtual void chooseFileToOpen (const juce::String& title, const juce::File& initial,
                                   const juce::String& patterns, std::function<void (juce::File)> onChosen) = 0;
    virtual void chooseFileToSave (const juce::String& title, const juce::File& initial,
                                   const juce::String& patterns, std::function<void (juce::File)> onChosen) = 0;
};
