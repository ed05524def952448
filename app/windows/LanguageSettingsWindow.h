#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The "Language Settings" window: one choice of the interface language
// ("English", "Français", "Ελληνική", each in its own language). A choice is
// handed to the application's setLanguage. The window lives as long as the main
// content and only hides when closed.
class LanguageSettingsWindow : public juce::DocumentWindow,
                               public juce::Value::Listener
{
public:
    // The title is given untranslated; the window shows it translated.
    LanguageSettingsWindow (const juce::String& title, juce::Colour background, int buttons);
    ~LanguageSettingsWindow() override;

    void closeButtonPressed() override { setVisible (false); }
    void valueChanged (juce::Value& value) override;

    // Title, section and label again in the current language; the choice stays.
    void retranslate();

    // The choice: 0 English, 1 French, 2 Greek; void until one is made.
    juce::Value& getLanguageValue() { return language; }
    juce::PropertyPanel& getPanel() const { return *panel; }
    juce::ChoicePropertyComponent* getChoice() const;

    // The language name setLanguage takes for a choice; empty for any other number.
    static juce::String languageNameFor (int choice);

private:
    void fillPanel();

    juce::Array<juce::PropertyComponent*> properties; // owned by the panel
    juce::Value language;
    juce::String untranslatedTitle;
    juce::PropertyPanel* panel = nullptr;              // owned by the window

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LanguageSettingsWindow)
};
