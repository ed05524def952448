/*
 * Drives the automata settings panel as a user and the file menu would. Text typed into its line
 * editors is committed with Return or focus loss, choice boxes are picked, runs are launched, and
 * settings files are saved and reopened. After each step the panel's values, its own settings tree
 * and the document's automata settings tree are compared, and they must move together. Every
 * refused input must leave all three and the shown text unchanged, and explain itself through the
 * host's messages or the error string. This covers bad field text, out-of-range numbers, and
 * malformed, oversized or out-of-memory settings files.
 */
#include "AutomataFixture.h"
#include "common/LoadLimits.h"

namespace
{
using Data = AutomataSettingsData;

// Return is the commit path the field offers besides focus loss; setText alone stores nothing.
void pressReturn (LineEditor& editor)
{
    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
}

// Types a text into a field and commits it with Return.
void commit (AutomataSettingsView& panel, Data::Setting setting, const juce::String& text)
{
    auto* editor = panel.getEditor (setting);
    editor->setText (text);
    pressReturn (*editor);
    // Lets the committed value reach the settings trees before the caller checks them.
    pumpMessages (20);
}

juce::StringArray fieldTexts (AutomataSettingsView& panel)
{
    juce::StringArray texts;
    // Settings without an editor are skipped, so only typed fields are listed.
    for (int i = 0; i < Data::numSettings; ++i)
        if (auto* editor = panel.getEditor ((Data::Setting) i))
            texts.add (editor->getText());
    return texts;
}

juce::StringArray boxTexts (AutomataSettingsView& panel)
{
    return { panel.getChoiceBox (Data::operationTypeSetting)->getText(), panel.getChoiceBox (Data::suiteTypeSetting)->getText(),
             panel.getChoiceBox (Data::timeDistributionTypeSetting)->getText() };
}

juce::StringArray valueTexts (AutomataSettingsView& panel)
{
    // Reads every setting as text, including those behind choice boxes, for before-and-after
    // snapshots.
    juce::StringArray texts;
    for (int i = 0; i < Data::numSettings; ++i)
        texts.add (panel.getValue ((Data::Setting) i).toString());
    return texts;
}
} // namespace

using AutomataPanel = AutomataFixture;

TEST_F (AutomataPanel, StartsWithTheDefaultsShownAndStored)
{
    EXPECT_EQ (fieldTexts (*panel), juce::StringArray ({ "1 3 8 2 5", "2", "0", "60", "0.25", "1", "20", "0", "0 1", "0", "31", "95" }));
    EXPECT_EQ (boxTexts (*panel), juce::StringArray ({ "additive", "finite", "constant" }));

    const Data defaults;
    // Both the panel's tree and the document's must hold exactly one property per setting, each
    // equal to its default.
    for (auto tree : { panel->getSettingsTree(), document.getAutomataSettingsTree() })
    {
        EXPECT_EQ (tree.getNumProperties(), (int) Data::numSettings);
        for (int i = 0; i < Data::numSettings; ++i)
        {
            const auto setting = (Data::Setting) i;
            EXPECT_EQ (tree[Data::keyOf (setting)], defaults.get (setting)) << Data::keyOf (setting).toString();
        }
    }
    EXPECT_EQ ((double) document.getAutomataSettingsTree()["LowestPitchOutput"], (double) minimumPitchMidics);
}

TEST_F (AutomataPanel, FieldsCommitOnReturnOrFocusLoss)
{
    auto* line = panel->getEditor (Data::choosenLineSetting);
    line->setText ("7");
    pumpMessages (20);
    // Text set without a commit leaves the stored line at its default of 1.
    EXPECT_EQ ((int) panel->getValue (Data::choosenLineSetting).getValue(), 1);

    pressReturn (*line);
    pumpMessages (20);
    EXPECT_EQ (line->getLastCommittedText(), "7");
    EXPECT_EQ ((int) panel->getValue (Data::choosenLineSetting).getValue(), 7);
    EXPECT_EQ ((int) panel->getSettingsTree()["ChoosenLine"], 7);
    EXPECT_EQ ((int) document.getAutomataSettingsTree()["ChoosenLine"], 7);

    line->setText ("12abc");
    // Focus loss commits too; the leading number of 12abc is kept and the trailing letters are
    // dropped.
    line->onFocusLost();
    pumpMessages (20);
    EXPECT_EQ ((int) document.getAutomataSettingsTree()["ChoosenLine"], 12);

    struct Case { Data::Setting setting; const char* text; juce::var stored; };
    // Accepted edges: a leading space is allowed, −1000 and 10000 pass while one step beyond each
    // is refused in a later test, 2.9 is truncated to 2, text after a pitch number is dropped, and
    // suite texts are stored verbatim.
    const Case accepted[] = {
        { Data::choosenLineSetting, " -1000", -1000 },
        { Data::howManyElementsSetting, "10000", 10000 },
        { Data::valueConstraintSetting, "2.9", 2 },
        { Data::columnConstraintSetting, "-3", -3 },
        { Data::startingNoteMidicsSetting, "61.5xyz", 61.5 },
        { Data::lowestPitchOutputSetting, "10", 10.0 },
        { Data::suiteSetting, "4 4 x", "4 4 x" },
        { Data::firstFiboSeedSetting, "1 0", "1 0" },
    };
    for (auto& c : accepted)
    {
        commit (*panel, c.setting, c.text);
        EXPECT_EQ (panel->getValue (c.setting).getValue(), c.stored) << c.text;
        EXPECT_EQ (document.getAutomataSettingsTree()[Data::keyOf (c.setting)], c.stored) << c.text;
    }
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");

    // A synchronous selection of the second item stores SUB and STURMIAN in the document tree.
    panel->getChoiceBox (Data::operationTypeSetting)->setSelectedId (2, juce::sendNotificationSync);
    panel->getChoiceBox (Data::timeDistributionTypeSetting)->setSelectedId (2, juce::sendNotificationSync);
    pumpMessages (20);
    EXPECT_EQ (document.getAutomataSettingsTree()["OperationType"].toString(), "SUB");
    EXPECT_EQ (document.getAutomataSettingsTree()["TimeDistributionType"].toString(), "STURMIAN");
}

TEST_F (AutomataPanel, TheValueConstraintStaysAnExactInteger)
{
    // On line -1 the first value is the constraint itself, modulo 12.
    commit (*panel, Data::choosenLineSetting, "-1");
    struct Case { const char* text; int stored; int firstValue; };
    // Each first value is the constraint modulo 12, taken non-negative: 2147483647 gives 7, and
    // −2147483648 gives 4 rather than −8.
    const Case cases[] = {
        { "16777217", 16777217, 5 },       // 2^24 + 1, which a float makes 2^24 (4 modulo 12)
        { "2147483647", 2147483647, 7 },   // the largest that is accepted is launched too
        { "-2147483648", -2147483647 - 1, 4 },
    };
    for (auto& c : cases)
    {
        messages.clear();
        commit (*panel, Data::valueConstraintSetting, c.text);
        // The value keeps the exact integer, and both the field and the document tree show the
        // digits as typed.
        EXPECT_EQ (panel->getValue (Data::valueConstraintSetting).getValue(), juce::var (c.stored)) << c.text;
        EXPECT_EQ (panel->getEditor (Data::valueConstraintSetting)->getText(), c.text);
        EXPECT_EQ (document.getAutomataSettingsTree()["ValueConstraint"].toString(), c.text);

        // Launched through the button; a run with any of these constraints must raise no message.
        panel->getLaunchButton().triggerClick();
        pumpMessages (20);
        EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
        ASSERT_FALSE (panel->getResults().empty()) << c.text;
        EXPECT_EQ (panel->getResults()[0], c.firstValue) << c.text;
    }

    // Beyond 32 bits it is refused as it is typed, and the last value stays.
    commit (*panel, Data::valueConstraintSetting, "2147483648");
    ASSERT_EQ (messages.size(), 1);
    // The refused text is replaced by the last committed one.
    EXPECT_EQ (panel->getEditor (Data::valueConstraintSetting)->getText(), "-2147483648");

    // A file keeps it exact both ways.
    const auto file = ctx.documents.getFile().getChildFile ("exact.ayarvxml");
    commit (*panel, Data::valueConstraintSetting, "16777217");
    juce::String error;
    ASSERT_TRUE (panel->saveSettingsFile (file, error)) << error;
    // Resetting to defaults before reopening makes the reload a real check.
    panel->setSettings (Data());
    ASSERT_TRUE (panel->openSettingsFile (file, error)) << error;
    EXPECT_EQ ((int) panel->getValue (Data::valueConstraintSetting).getValue(), 16777217);
}

// Every refused text leaves the value, the trees and the shown text as they were, and says why.
TEST_F (AutomataPanel, RefusedFieldTextsChangeNothing)
{
    struct Case { Data::Setting setting; const char* text; };
    // Limits one step beyond those accepted earlier, overflow past 32 bits in either direction,
    // empty or blank text, and non-finite or unparsable numbers.
    const Case cases[] = {
        { Data::choosenLineSetting, "abc" },
        { Data::choosenLineSetting, "1001" },
        { Data::choosenLineSetting, "-1001" },
        { Data::choosenLineSetting, "-2147483648" },
        { Data::choosenLineSetting, "99999999999999999999999" },
        { Data::howManyElementsSetting, "-1" },
        { Data::howManyElementsSetting, "10001" },
        { Data::howManyElementsSetting, "" },
        { Data::columnConstraintSetting, "10001" },
        { Data::valueConstraintSetting, "x" },
        { Data::valueConstraintSetting, "3000000000" },
        { Data::startingNoteMidicsSetting, "nan" },
        { Data::startingNoteMidicsSetting, "inf" },
        { Data::startingNoteMidicsSetting, "1e39" },
        { Data::eventDurationSetting, "-infinity" },
        { Data::eventDurationSetting, "." },
        { Data::startTimeSetting, "  " },
        { Data::lowestPitchOutputSetting, "NaN" },
        { Data::highestPitchOutputSetting, "high" },
    };
    const auto values = valueTexts (*panel);
    const auto fields = fieldTexts (*panel);
    // A deep copy, since the live tree would follow any change.
    const auto project = document.getAutomataSettingsTree().createCopy();

    for (auto& c : cases)
    {
        messages.clear();
        commit (*panel, c.setting, c.text);
        EXPECT_EQ (valueTexts (*panel), values) << c.text;
        EXPECT_EQ (fieldTexts (*panel), fields) << c.text;
        EXPECT_TRUE (document.getAutomataSettingsTree().isEquivalentTo (project)) << c.text;
        // Exactly one message per refused commit, with the invalid-setting title first.
        ASSERT_EQ (messages.size(), 1) << c.text;
        EXPECT_TRUE (messages[0].startsWith ("Invalid automaton setting: ")) << messages[0];
    }
}

TEST_F (AutomataPanel, SettingsFileRoundTrip)
{
    commit (*panel, Data::suiteSetting, "2 7 1");
    commit (*panel, Data::choosenLineSetting, "-1");
    commit (*panel, Data::eventDurationSetting, "0.5");
    set (Data::suiteTypeSetting, "PERIODIC");
    pumpMessages (20);

    const auto folder = ctx.documents.getFile();
    const auto first = folder.getChildFile ("first");
    juce::String error;
    ASSERT_TRUE (panel->saveSettingsFile (first, error)) << error;
    // Given a name without an extension, saving adds .ayarvxml.
    const auto firstFile = first.withFileExtension ("ayarvxml");
    ASSERT_TRUE (firstFile.existsAsFile());
    EXPECT_TRUE (firstFile.loadFileAsString().startsWith ("<?xml"));
    // The file starts with an XML declaration and uses CRLF line endings.
    EXPECT_TRUE (firstFile.loadFileAsString().contains ("\r\n"));
    const auto saved = valueTexts (*panel);

    panel->setSettings (Data());
    pumpMessages (20);
    ASSERT_NE (valueTexts (*panel), saved);

    ASSERT_TRUE (panel->openSettingsFile (firstFile, error)) << error;
    pumpMessages (20);
    EXPECT_EQ (valueTexts (*panel), saved);
    EXPECT_EQ (fieldTexts (*panel)[0], "2 7 1");
    // The stored PERIODIC shows in the box as lower-case periodic.
    EXPECT_EQ (boxTexts (*panel)[1], "periodic");
    // Opening a file leaves one child in the panel's tree. The second save writes it out, so only
    // that file has an empty AutomataSettings child, while the first has none.
    EXPECT_EQ (panel->getSettingsTree().getNumChildren(), 1);

    const auto second = folder.getChildFile ("second.ayarvxml");
    ASSERT_TRUE (panel->saveSettingsFile (second, error)) << error;
    auto a = juce::parseXML (firstFile), b = juce::parseXML (second);
    ASSERT_TRUE (a != nullptr && b != nullptr);
    EXPECT_EQ (a->getNumAttributes(), (int) Data::numSettings);
    EXPECT_EQ (b->getNumAttributes(), a->getNumAttributes());
    // Every attribute of the first file must match the second by name, whatever their order.
    for (int i = 0; i < a->getNumAttributes(); ++i)
        EXPECT_EQ (b->getStringAttribute (a->getAttributeName (i)), a->getAttributeValue (i)) << a->getAttributeName (i);
    EXPECT_EQ (a->getNumChildElements(), 0);
    ASSERT_EQ (b->getNumChildElements(), 1);
    EXPECT_TRUE (b->getChildElement (0)->hasTagName ("AutomataSettings"));
    EXPECT_EQ (b->getChildElement (0)->getNumAttributes() + b->getChildElement (0)->getNumChildElements(), 0);
}

TEST_F (AutomataPanel, RefusedSettingsFilesChangeNothing)
{
    // A wrong root, an entity declaration, plain text, and well-formed files whose line, count,
    // column or number settings are out of range, unparsable or non-finite.
    const char* const texts[] = {
        "<?xml version=\"1.0\"?><Sondrel><ProjectSettings Version=\"3.0.1\"/></Sondrel>",
        "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x \"y\">]><AutomataSettings Suite=\"&x;\"/>",
        "not xml at all",
        "<AutomataSettings ChoosenLine=\"5000\"/>",
        "<AutomataSettings ChoosenLine=\"1e30\"/>",
        "<AutomataSettings HowManyElements=\"-3\"/>",
        "<AutomataSettings HowManyElements=\"20000\"/>",
        "<AutomataSettings ColumnConstraint=\"abc\"/>",
        "<AutomataSettings EventDuration=\"nan\"/>",
        "<AutomataSettings StartingNoteMidics=\"inf\"/>",
        "<AutomataSettings ValueConstraint=\"1e20\"/>",
    };
    const auto values = valueTexts (*panel);
    // Checked for identity, so the panel keeps the same tree object, and against a copy, so its
    // contents stay untouched.
    const auto tree = panel->getSettingsTree();
    const auto copy = tree.createCopy();
    const auto file = ctx.documents.getFile().getChildFile ("bad.ayarvxml");

    for (auto* text : texts)
    {
        file.replaceWithText (text);
        juce::String error;
        EXPECT_FALSE (panel->openSettingsFile (file, error)) << text;
        EXPECT_TRUE (error.isNotEmpty()) << text;
        pumpMessages (10);
        EXPECT_EQ (valueTexts (*panel), values) << text;
        EXPECT_EQ (panel->getSettingsTree(), tree) << text;
        EXPECT_TRUE (tree.isEquivalentTo (copy)) << text;
    }
}

// A settings file larger than the program writes is refused unread, naming its
// size and the bound; one that runs out of memory while it loads is refused
// too; one at the bound is read.
TEST_F (AutomataPanel, SettingsFilesTooLargeOrRunningOutOfMemoryChangeNothing)
{
    const auto values = valueTexts (*panel);
    const auto tree = panel->getSettingsTree();
    const auto copy = tree.createCopy();
    const auto file = ctx.documents.getFile().getChildFile ("large.ayarvxml");
    const juce::String text ("<?xml version=\"1.0\"?>\r\n<AutomataSettings ChoosenLine=\"7\" Suite=\"1 2 3\">"
                            "<AutomataSettings/></AutomataSettings>");
    const auto bound = AudioMediator::maximumAutomataSettingsFileSize;

    const auto expectUnchanged = [&]
    {
        pumpMessages (10);
        EXPECT_EQ (valueTexts (*panel), values);
        EXPECT_EQ (panel->getSettingsTree(), tree);
        EXPECT_TRUE (tree.isEquivalentTo (copy));
    };

    // Just over the bound, and 3 GiB (3221225472 bytes); both must be refused without being read.
    for (auto size : { bound + 1, (juce::int64) 3 << 30 })
    {
        SCOPED_TRACE (size);
        ASSERT_TRUE (file.replaceWithText (text));
        ASSERT_TRUE (loadlimits::resize (file, size));
        const auto peak = loadlimits::peakResidentBytes();
        juce::String error;
        EXPECT_FALSE (panel->openSettingsFile (file, error));
        // The error names the file's size and the bound; the message gives the bound as 4194304
        // bytes.
        EXPECT_TRUE (error.contains ("(" + juce::String (size) + " bytes)")) << error;
        EXPECT_TRUE (error.contains ("at most 4.0 MB (4194304 bytes)")) << error;
        // Peak resident memory may grow by less than 64 MiB even for the 3 GiB file, so its
        // contents are not loaded.
        EXPECT_LT (loadlimits::peakResidentBytes() - peak, 64 << 20);
        expectUnchanged();
    }

    ASSERT_TRUE (file.replaceWithText (text));
    for (int built : { 0, 1 })
    {
        SCOPED_TRACE (built);
        // For both arguments the load must fail with exactly the out-of-memory message for this
        // file.
        const loadlimits::ScopedOutOfMemory outOfMemory (built);
        juce::String error;
        EXPECT_FALSE (panel->openSettingsFile (file, error));
        EXPECT_EQ (error, SafeXml::outOfMemoryMessage (file));
        expectUnchanged();
    }

    // A file padded to exactly the bound is still read, and its attributes reach the panel.
    ASSERT_TRUE (loadlimits::resize (file, bound));
    juce::String error;
    ASSERT_TRUE (panel->openSettingsFile (file, error)) << error;
    pumpMessages (10);
    EXPECT_EQ ((int) panel->getValue (Data::choosenLineSetting).getValue(), 7);
    EXPECT_EQ (panel->getValue (Data::suiteSetting).toString(), "1 2 3");
}

TEST_F (AutomataPanel, SettingsFilesAreReadAsThePanelShowsThem)
{
    const auto file = ctx.documents.getFile().getChildFile ("odd.ayarvxml");
    // MUL is not an operation the box offers, several settings are missing, and the pitch bounds
    // 10 and 99.6 differ from what the fields will show.
    file.replaceWithText ("<?xml version=\"1.0\"?>\r\n<AutomataSettings OperationType=\"MUL\" SuiteType=\"FINITE\" "
                          "Suite=\"1 3 8 2 5\" ValueConstraint=\"2.0\" ColumnConstraint=\"0\" ChoosenLine=\"1\" "
                          "EventDuration=\"0.25\" LowestPitchOutput=\"10\" HighestPitchOutput=\"99.6\"/>");
    juce::String error;
    ASSERT_TRUE (panel->openSettingsFile (file, error)) << error;
    pumpMessages (20);

    // An unknown operation is kept, the box stays, and the run adds.
    EXPECT_EQ (panel->getValue (Data::operationTypeSetting).toString(), "MUL");
    EXPECT_EQ (boxTexts (*panel)[0], "additive");
    panel->runAutomaton();
    EXPECT_EQ (panel->getResults(), (std::vector<int> { 4, 11, 10, 7 }));

    // Missing numbers read as 0; the bounds show whole numbers in the drawable range.
    EXPECT_EQ ((int) panel->getValue (Data::howManyElementsSetting).getValue(), 0);
    EXPECT_EQ ((double) panel->getValue (Data::startingNoteMidicsSetting).getValue(), 0.0);
    // The fields show 31 and 95, while the stored lowest bound stays 10 until the field is
    // committed.
    EXPECT_EQ (panel->getEditor (Data::lowestPitchOutputSetting)->getText(), "31");
    EXPECT_EQ (panel->getEditor (Data::highestPitchOutputSetting)->getText(), "95");
    EXPECT_EQ ((double) panel->getValue (Data::lowestPitchOutputSetting).getValue(), 10.0);

    // Committing the shown text replaces the stored 10 with 31 in both the value and the tree.
    pressReturn (*panel->getEditor (Data::lowestPitchOutputSetting));
    pumpMessages (20);
    EXPECT_EQ ((double) panel->getValue (Data::lowestPitchOutputSetting).getValue(), 31.0);
    EXPECT_EQ ((double) panel->getSettingsTree()["LowestPitchOutput"], 31.0);
}

TEST_F (AutomataPanel, LaysOutSeventeenLines)
{
    // At 340 px tall, each of 17 lines is 20 px. The suite takes the fourth line at y = 60, line
    // and count share the tenth at y = 180, and the launch button fills the last at y = 320.
    panel->setSize (400, 340);
    const auto& line = *panel->getEditor (Data::choosenLineSetting);
    const auto& count = *panel->getEditor (Data::howManyElementsSetting);
    EXPECT_EQ (line.getBounds(), juce::Rectangle<int> (0, 180, 200, 20));
    EXPECT_EQ (count.getBounds(), juce::Rectangle<int> (200, 180, 200, 20));
    EXPECT_EQ (panel->getLaunchButton().getBounds(), juce::Rectangle<int> (0, 320, 400, 20));
    EXPECT_EQ (panel->getEditor (Data::suiteSetting)->getBounds(), juce::Rectangle<int> (0, 60, 400, 20));
}
