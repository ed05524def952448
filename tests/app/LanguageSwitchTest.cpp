/*
 * Checks that choosing a language in the language window retranslates the menu bar and its items,
 * the registered command names and descriptions, the side bar, the window titles, the settings
 * sections and the automaton settings, while the key mappings survive. The fixture builds the
 * application object, registers its commands and opens the settings window and the parameter
 * chooser, so that every text it reads already exists. A table of Shown entries pairs a getter
 * with its English source text. The main test compares each getter's result against the language
 * file's translation of that text, or against the English text when nothing is translated. Further
 * tests cover the language window's showing and hiding, and whether the interface font has the
 * letters these languages need.
 */
#include "MainWindowFixture.h"
#include "app/DraxelToolbar.h"
#include "app/SideBar.h"
#include "app/canvas/DisplayPluginParam.h"
#include "app/windows/LanguageSettingsWindow.h"
#include "app/windows/SettingsGUI.h"
#include "app/windows/SettingsGUIWindow.h"
#include "app/windows/SettingsWindow.h"
#include "mixer/curves/ParamPluginChooser.h"
#include "base/Folders.h"

#include <functional>

namespace
{
// The main content with the application object, its commands registered as at
// start-up; the language window's choice switches the language.
struct LanguageSwitch : MainWindowFixture
{
    std::unique_ptr<SondrelApp> app;
    SondrelApp::MainMMenu menu;

    LanguageSwitch()
    {
        // Made after the content, which would otherwise open the program's mixer window.
        juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
        app = std::make_unique<SondrelApp>();
        juce::JUCEApplicationBase::createInstance = nullptr;

        // Commands are registered and the content is made the first target, so that the command
        // manager can resolve names, descriptions and key presses for them.
        SondrelApp::registerCommands();
        ctx.commandManager.setFirstCommandTarget (content.get());
        // The settings window and the parameter chooser are opened here because several table
        // entries read their titles and sections.
        content->showSettingsWindow (true);
        canvas().getParameterStrip()->openChooser();
    }

    ~LanguageSwitch() override
    {
        // Clearing the mappings keeps a language chosen in one test from carrying into the next.
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        ctx.commandManager.setFirstCommandTarget (nullptr);
        app = nullptr;
    }

    void choose (int language)
    {
        // Listeners of a Value are notified asynchronously, so messages are pumped to let the
        // retranslation run before anything is read.
        content->getLanguageWindow()->getLanguageValue() = language;
        pumpMessages (100);
    }

    juce::String menuItem (int menuIndex, int commandID)
    {
        // The menu is rebuilt on each call so it reflects the current language. A missing ID
        // returns a text naming that ID, which makes a failing comparison show which item was
        // absent.
        const auto items = menu.getMenuForIndex (menuIndex, {});
        for (juce::PopupMenu::MenuItemIterator it (items); it.next();)
            if (it.getItem().itemID == commandID)
                return it.getItem().text;
        return "(no item " + juce::String (commandID) + ")";
    }
};

// translated is false for texts that must stay as in English whatever the language; english
// doubles as the key looked up in each language file.
struct Shown
{
    const char* what;
    std::function<juce::String (LanguageSwitch&)> text;
    const char* english;
    bool translated;
};

juce::String settingsSection (LanguageSwitch& f, int index)
{
    return f.content->getSettingsGUI()->getPropertyPanel().getSectionNames()[index];
}

// The texts of every label inside a component.
juce::StringArray labelTexts (juce::Component& c)
{
    // The component itself is included, then every descendant, recursively.
    juce::StringArray texts;
    if (auto* label = dynamic_cast<juce::Label*> (&c))
        texts.add (label->getText());
    for (auto* child : c.getChildren())
        texts.addArray (labelTexts (*child));
    return texts;
}

AutomataSettingsView& automaton (LanguageSwitch& f)
{
    return *f.content->getAutomataSettingsView();
}

// Entries marked false ("X", "Pitch Style") are expected to read the same in every language.
const Shown shown[] = {
    { "menu bar", [] (LanguageSwitch& f) { return f.menu.getMenuBarNames()[0]; }, "File", true },
    { "menu bar", [] (LanguageSwitch& f) { return f.menu.getMenuBarNames()[7]; }, "Automata", true },
    { "menu item", [] (LanguageSwitch& f) { return f.menuItem (0, 103); }, "New Project...", true },
    { "menu item", [] (LanguageSwitch& f) { return f.menuItem (2, 400); }, "Play", true },
    { "registered name", [] (LanguageSwitch& f) { return f.ctx.commandManager.getNameOfCommand (102); },
      "Save Project As...", true },
    { "registered description", [] (LanguageSwitch& f) { return f.ctx.commandManager.getDescriptionOfCommand (104); },
      "Export the piece into an audio file", true },
    { "registered name", [] (LanguageSwitch& f) { return f.ctx.commandManager.getNameOfCommand (403); }, "Record", true },
    { "side bar tab", [] (LanguageSwitch& f) { return f.content->getSideBar()->getTabs().getTabNames()[1]; },
      "Synthesis", true },
    { "side bar tab", [] (LanguageSwitch& f) { return f.content->getSideBar()->getTabs().getTabNames()[3]; },
      "Gestures", true },
    { "side bar tab", [] (LanguageSwitch& f) { return f.content->getSideBar()->getTabs().getTabNames()[4]; }, "X", false },
    { "side bar button", [] (LanguageSwitch& f) { return f.content->getSideBar()->getPlayButton().getButtonText(); },
      "Play", true },
    { "window title", [] (LanguageSwitch& f) { return f.content->getSettingsWindow()->getName(); }, "Settings", true },
    { "window title", [] (LanguageSwitch& f) { return f.content->getAutomataSettingsWindow()->getName(); },
      "Automaton Settings", true },
    { "window title", [] (LanguageSwitch& f) { return f.content->getLanguageWindow()->getName(); },
      "Language Settings", true },
    { "window title", [] (LanguageSwitch& f) { return f.canvas().getParameterStrip()->getChooser()->getName(); },
      "Select plugin parameter", true },
    { "settings section", [] (LanguageSwitch& f) { return settingsSection (f, 0); }, "Appearance", true },
    { "settings section", [] (LanguageSwitch& f) { return settingsSection (f, 1); }, "Grid Settings", true },
    { "settings section", [] (LanguageSwitch& f) { return settingsSection (f, 2); }, "Pitch Style", false },
    { "language section", [] (LanguageSwitch& f) { return f.content->getLanguageWindow()->getPanel().getSectionNames()[0]; },
      "Language", true },
    { "automaton label", [] (LanguageSwitch& f) { return automaton (f).getLabel (AutomataSettingsData::operationTypeSetting)->getText(); },
      "operation type", true },
    { "automaton choice", [] (LanguageSwitch& f) { return automaton (f).getChoiceBox (AutomataSettingsData::operationTypeSetting)->getItemText (1); },
      "substractive", true },
    { "automaton button", [] (LanguageSwitch& f) { return automaton (f).getLaunchButton().getButtonText(); },
      "launch automata", true },
};
} // namespace

TEST_F (LanguageSwitch, ChoosingALanguageRetranslatesMenusCommandsPanelsAndWindowTitles)
{
    // The second argument makes key lookups ignore case.
    const juce::LocalisedStrings french (getLanguagesFolder().getChildFile ("fr.txt"), true);
    const juce::LocalisedStrings greek (getLanguagesFolder().getChildFile ("gr.txt"), true);

    struct Language { int choice; const char* name; const juce::LocalisedStrings* strings; };
    // English, choice 0, comes last, so each test ends back in English. A null strings pointer
    // makes the expected text the English one.
    const Language languages[] = { { 1, "French", &french }, { 2, "Greek", &greek }, { 0, "English", nullptr } };

    // The files are the ones beside the program, and they do translate.
    EXPECT_EQ (french.translate ("File"), "Fichier");
    EXPECT_EQ (greek.translate ("File"), juce::String (juce::CharPointer_UTF8 ("\xce\x91\xcf\x81\xcf\x87\xce\xb5\xce\xaf\xce\xbf")));

    for (auto& language : languages)
    {
        choose (language.choice);
        EXPECT_EQ (app->getLanguage(), language.name);

        for (auto& s : shown)
        {
            juce::String expected (s.english);
            if (s.translated && language.strings != nullptr)
            {
                // An empty fallback turns a missing line into an empty result, which the assertion
                // then reports, instead of quietly passing with the English text.
                expected = language.strings->translate (s.english, {});
                ASSERT_TRUE (expected.isNotEmpty()) << language.name << " has no line for \"" << s.english << "\"";
            }
            EXPECT_EQ (s.text (*this), expected) << language.name << ", " << s.what << " \"" << s.english << "\"";
        }

        // The framework's device selector is made again in the new language.
        const juce::String midiOutput ("MIDI Output:");
        // In English the untranslated key itself is what the device selector should show.
        const auto shownMidiOutput = language.strings != nullptr ? language.strings->translate (midiOutput) : midiOutput;
        EXPECT_TRUE (labelTexts (content->getSettingsGUI()->getDeviceSelector()).contains (shownMidiOutput))
            << language.name << ": " << labelTexts (content->getSettingsGUI()->getDeviceSelector()).joinIntoString ("|");

        // The choice shows the language chosen, named in its own language.
        auto* choice = content->getLanguageWindow()->getChoice();
        ASSERT_NE (choice, nullptr);
        // The combo box is expected as the choice component's first child.
        auto* box = dynamic_cast<juce::ComboBox*> (choice->getChildComponent (0));
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getText(), choice->getChoices()[language.choice]);
        EXPECT_EQ (choice->getName(), TRANS ("Language:"));

        // Registered again, the commands keep their keys.
        const auto saveAs = juce::KeyPress ('s', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
        // 102 is the command the table names "Save Project As...", and 400 is the one whose menu
        // item reads "Play"; both keys must survive every re-registration.
        EXPECT_EQ (ctx.commandManager.getKeyMappings()->findCommandForKeyPress (saveAs), 102) << language.name;
        EXPECT_EQ (ctx.commandManager.getKeyMappings()->findCommandForKeyPress (juce::KeyPress (juce::KeyPress::spaceKey)), 400);
    }
}

TEST_F (LanguageSwitch, LanguageWindowOpensFromTheToolbarAndHidesOnClose)
{
    auto* window = content->getLanguageWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_FALSE (window->isVisible());
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_EQ (window->getPanel().getName(), "Project Settings");
    EXPECT_TRUE (window->getLanguageValue().getValue().isVoid()); // nothing chosen yet

    content->getToolbar()->getButton (DraxelToolbar::languageButton).triggerClick();
    pumpMessages();
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getContentComponent(), &window->getPanel());

    // Closing only hides the window, so the same object is returned afterwards.
    window->closeButtonPressed();
    EXPECT_FALSE (window->isVisible());
    EXPECT_EQ (content->getLanguageWindow(), window); // hidden, not deleted

    // A number that names no language changes nothing.
    choose (1);
    // 7 names no language, so the application keeps the French chosen just before.
    choose (7);
    EXPECT_EQ (app->getLanguage(), "French");
    EXPECT_EQ (LanguageSettingsWindow::languageNameFor (7), juce::String());
}

TEST (InterfaceFont, DefaultFontHasGreekAndFrenchLetters)
{
    // The font is set up before the Font is made, so the default typeface built for it is the one
    // with all scripts.
    SondrelApp::useFontWithAllScripts();
    const juce::Font font (15.0f);
    auto typeface = font.getTypefacePtr();
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "DejaVu Sans");

    // A letter the font lacks is drawn as its default glyph instead of its own.
    const juce::String text (juce::CharPointer_UTF8 ("\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xae \xc3\x89\xc3\xa9\xc3\xa7\xc2\xab\xc2\xbb"));
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface->getGlyphPositions (text, glyphs, offsets);
    // One glyph per character keeps the indices of glyphs and characters paired in the loop below.
    ASSERT_EQ (glyphs.size(), text.length());
    for (int i = 0; i < text.length(); ++i)
        EXPECT_EQ (glyphs[i], (int) text[i]) << "no glyph for U+" << juce::String::toHexString ((int) text[i]);
}
