#include "app/JuceDialogs.h"

void JuceDialogs::showMessage (Icon icon, const juce::String& title, const juce::String& message,
                               std::function<void()> onClosed)
{
    auto type = icon == Icon::warning ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::InfoIcon;
    juce::AlertWindow::showMessageBoxAsync (type, title, message, {}, nullptr,
                                            juce::ModalCallbackFunction::create ([onClosed] (int)
                                            {
                                                if (onClosed)
                                                    onClosed();
                                            }));
}

void JuceDialogs::askOkCancel (const juce::String& title, const juce::String& message,
                               const juce::String& okText, const juce::String& cancelText,
                               std::function<void (bool)> onAnswer)
{
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message, okText, cancelText, nullptr,
                                        juce::ModalCallbackFunction::create ([onAnswer] (int result)
                                        {
                                            if (onAnswer)
                                                onAnswer (result != 0);
                                        }));
}

void JuceDialogs::chooseFileToOpen (const juce::String& title, const juce::File& initial,
                                    const juce::String& patterns, std::function<void (juce::File)> onChosen)
{
    launch (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
            title, initial, patterns, std::move (onChosen));
}

void JuceDialogs::chooseFileToSave (const juce::String& title, const juce::File& initial,
                                    const juce::String& patterns, std::function<void (juce::File)> onChosen)
{
    launch (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                | juce::FileBrowserComponent::warnAboutOverwriting,
            title, initial, patterns, std::move (onChosen));
}

void JuceDialogs::launch (int flags, const juce::String& title, const juce::File& initial,
                          const juce::String& patterns, std::function<void (juce::File)> onChosen)
{
    chooser = std::make_unique<juce::FileChooser> (title, initial, patterns, false);
    chooser->launchAsync (flags, [onChosen] (const juce::FileChooser& fc)
    {
        if (onChosen)
            onChosen (fc.getResult());
    });
}
