/*
 * Builds the window's single property row, a choice bound to the language value, and rebuilds it
 * whenever the language changes so its title, section and label are translated again. A choice
 * reaches valueChanged, which turns its number into a language name and hands that name to the
 * application's setLanguage. The window listens to its own value from construction until
 * destruction.
 */
#include "app/windows/LanguageSettingsWindow.h"
#include "app/SondrelApp.h"

LanguageSettingsWindow::LanguageSettingsWindow (const juce::String& titleToUse, juce::Colour background, int buttons)
    : juce::DocumentWindow (TRANS (titleToUse), background, buttons, true), untranslatedTitle (titleToUse)
{
    // The panel is created raw and handed to setContentOwned below, which makes the window delete
    // it.
    panel = new juce::PropertyPanel ("Project Settings");
    panel->setSize (300, 200);
    fillPanel();
    setContentOwned (panel, true);
    // The destructor removes this listener again, so the value never calls back into a destroyed
    // window.
    language.addListener (this);
}

LanguageSettingsWindow::~LanguageSettingsWindow()
{
    language.removeListener (this);
}

void LanguageSettingsWindow::fillPanel()
{
    // The names of the languages stay in their own language, whatever the current one.
    properties.clear();
    const juce::StringArray names { juce::String ("English"),
                                    juce::String (juce::CharPointer_UTF8 ("Fran\xc3\xa7" "ais")),
                                    juce::String (juce::CharPointer_UTF8 ("\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xae")) };
    properties.add (new juce::ChoicePropertyComponent (language, TRANS ("Language:"), names, { 0, 1, 2 }));
    // clear deletes the rows of the previous fill. The new section then takes the fresh rows that
    // properties now points at.
    panel->clear();
    panel->addSection (TRANS ("Language"), properties);
}

void LanguageSettingsWindow::retranslate()
{
    setName (TRANS (untranslatedTitle));
    fillPanel();
}

juce::ChoicePropertyComponent* LanguageSettingsWindow::getChoice() const
{
    return properties.isEmpty() ? nullptr : dynamic_cast<juce::ChoicePropertyComponent*> (properties.getFirst());
}

juce::String LanguageSettingsWindow::languageNameFor (int choice)
{
    switch (choice)
    {
        case 0: return "English";
        case 1: return "French";
        case 2: return "Greek";
        default: return {};
    }
}

void LanguageSettingsWindow::valueChanged (juce::Value& value)
{
    // A void value means no choice has been made yet. Cast to int it would read as 0 and select
    // English.
    if (! value.refersToSameSourceAs (language) || language.getValue().isVoid())
        return;

    const auto name = languageNameFor ((int) language.getValue());
    // A number outside 0 to 2 gives an empty name and is ignored.
    if (name.isNotEmpty())
        if (auto* app = SondrelApp::getApp())
            app->setLanguage (name);
}
