#include "common/TestContext.h"
#include "app/SondrelApp.h"
#include "base/Folders.h"

namespace
{
// A command target standing for the program's own, with commands from several menus.
struct Commands : juce::ApplicationCommandTarget
{
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override { ids.addArray ({ 100, 103, 105, 400, 402 }); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        info.setInfo ("Command " + juce::String (id), {}, "file", 0);
        if (id == 105)
            info.addDefaultKeypress ('q', juce::ModifierKeys::commandModifier);
    }
    bool perform (const InvocationInfo&) override { return true; }
};

juce::StringArray itemTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().isSeparator ? juce::String ("-") : juce::String (it.getItem().itemID));
    return texts;
}
} // namespace

TEST (MainMenu, EightMenusShowRegisteredCommandsInOrder)
{
    TestContext ctx;
    Commands commands;
    ctx.commandManager.registerAllCommandsForTarget (&commands);

    SondrelApp::MainMMenu menu;
    EXPECT_EQ (menu.getMenuBarNames(),
               juce::StringArray ({ "File", "Edit", "Play", "View", "Help", "Settings", "Plugins", "Automata" }));

    EXPECT_EQ (itemTexts (menu.getMenuForIndex (0, {})).joinIntoString (" "), "103 - 100 - 105");
    EXPECT_EQ (itemTexts (menu.getMenuForIndex (2, {})).joinIntoString (" "), "400"); // 402 has no item
    EXPECT_TRUE (itemTexts (menu.getMenuForIndex (8, {})).isEmpty());
    EXPECT_TRUE (itemTexts (menu.getMenuForIndex (-1, {})).isEmpty());

    // Default keys become key mappings.
    auto* mappings = ctx.commandManager.getKeyMappings();
    EXPECT_TRUE (mappings->containsMapping (105, juce::KeyPress ('q', juce::ModifierKeys::commandModifier, 0)));
}

TEST (SondrelApp, LanguageSwitchKeepsTranslationWhenFileIsMissing)
{
    TestContext ctx;
    juce::TemporaryFile appFolder;
    ctx.context.applicationFolder = appFolder.getFile();
    getLanguagesFolder().createDirectory();
    getLanguagesFolder().getChildFile ("gr.txt").replaceWithText (juce::CharPointer_UTF8 (
        "language: Greek\ncountries: gr\n\n\"File\" = \"\xce\x91\xcf\x81\xcf\x87\xce\xb5\xce\xaf\xce\xbf\"\n"));

    // JUCE expects an application object only in a program that creates one; it
    // is made to look so while this one is built, and no longer (a browser child
    // would otherwise be started from this test program).
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    SondrelApp app;
    juce::JUCEApplicationBase::createInstance = nullptr;

    app.setLanguage ("Greek");
    EXPECT_EQ (TRANS ("File"), juce::String (juce::CharPointer_UTF8 ("\xce\x91\xcf\x81\xcf\x87\xce\xb5\xce\xaf\xce\xbf")));
    EXPECT_EQ (TRANS ("file"), TRANS ("File")); // keys match without regard to case

    app.setLanguage ("French"); // no fr.txt: Greek stays
    EXPECT_EQ (app.getLanguage(), "French");
    EXPECT_NE (TRANS ("File"), "File");

    app.setLanguage ("Klingon");
    EXPECT_NE (TRANS ("File"), "File");

    app.setLanguage ("English");
    EXPECT_EQ (TRANS ("File"), "File");

    appFolder.getFile().deleteRecursively();
}

TEST (SondrelApp, AccessorsReadTheInstalledContext)
{
    TestContext ctx;
    EXPECT_EQ (SondrelApp::getAudioMediator(), nullptr);
    EXPECT_EQ (SondrelApp::getSoundsPlayer(), nullptr);
    EXPECT_EQ (SondrelApp::getDisplayArea(), nullptr); // no main window
    EXPECT_EQ (SondrelApp::getMixTableWindow(), nullptr);
    EXPECT_EQ (&SondrelApp::getCommandManager(), &ctx.commandManager);
    EXPECT_EQ (SondrelApp::getDisplaySettings(), &ctx.displaySettings);
    SondrelApp::setToolMode (2);
    EXPECT_EQ (SondrelApp::getToolMode(), 2);
}
