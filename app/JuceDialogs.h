#pragma once

#include "model/Dialogs.h"

// JUCE's alert windows and its own file browser in a dialog box.
class JuceDialogs : public Dialogs
{
public:
    void showMessage (Icon, const juce::String&, const juce::String&, std::function<void()>) override;
    void askOkCancel (const juce::String&, const juce::String&, const juce::String&, const juce::String&,
                      std::function<void (bool)>) override;
    void chooseFileToOpen (const juce::String&, const juce::File&, const juce::String&, std::function<void (juce::File)>) override;
    void chooseFileToSave (const juce::String&, const juce::File&, const juce::String&, std::function<void (juce::File)>) override;

private:
    void launch (int flags, const juce::String&, const juce::File&, const juce::String&, std::function<void (juce::File)>);

    std::unique_ptr<juce::FileChooser> chooser;
};
