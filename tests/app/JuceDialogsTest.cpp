/*
 * Builds alerts and file dialogs through JuceDialogs without ever showing them, and checks how
 * they are placed, styled and filled. The alert test sets the test context's main window to a
 * plain component and moves it through several bounds, since the alert is expected to centre on
 * whatever the context names as the main window. The file-dialog tests build one dialog per choice
 * from ProjectFileDialogs and search the browser's component tree with findChild. In those tests
 * the project and sounds folders must exist first, because the browsers are rooted in them.
 */
#include "common/TestContext.h"
#include "ReadableText.h"
#include "app/JuceDialogs.h"
#include "app/ProjectFileDialogs.h"
#include "base/Folders.h"

namespace
{
// Depth-first, pre-order search: each child is tested before its own subtree, and that subtree is
// searched before the next sibling, so the first match in that order wins. The parent itself is
// never tested, and nullptr comes back when no descendant matches.
template <typename ComponentType>
ComponentType* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<ComponentType*> (child))
            return found;
        if (auto* found = findChild<ComponentType> (*child))
            return found;
    }
    return nullptr;
}
} // namespace

// A message or question stands over the main window, above every other window
// (a question the user can't see would block the whole program), with its
// buttons in order; built here, never shown.
TEST (JuceDialogs, AlertsStandOverTheMainWindowAboveEveryWindow)
{
    TestContext ctx;
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    // The user area leaves out the parts of the display the system reserves, so "stays on screen"
    // means inside this rectangle.
    const auto area = display->userArea;

    juce::Component mainWindow;
    ctx.context.mainWindow = &mainWindow;

    struct Case
    {
        juce::Rectangle<int> window;
        juce::StringArray buttons;
    };
    const Case cases[] = {
        { { area.getX() + 40, area.getY() + 30, 700, 500 }, { "OK", "Cancel" } },
        { { area.getX() + 10, area.getY() + 10, 600, 400 }, { "Save", "Discard changes", "Cancel" } },
        // Partly off the screen: the alert stays whole on it.
        { { area.getRight() - 100, area.getBottom() - 80, 700, 500 }, { "OK" } },
    };
    // Each case sets the main window's bounds before the alert is built, so every alert is placed
    // against that case's window.
    for (auto& c : cases)
    {
        mainWindow.setBounds (c.window);
        auto alert = JuceDialogs::createAlert (juce::MessageBoxIconType::QuestionIcon, "Recording",
                                               "Do you want to record a sound?", c.buttons);
        const auto bounds = alert->getBounds();
        EXPECT_TRUE (alert->isAlwaysOnTop()) << c.window.toString();
        EXPECT_TRUE (area.contains (bounds)) << bounds.toString();
        // Centring is checked only when the window lies wholly in the user area. In the third case
        // the window starts 100 px from the right edge and is 700 px wide, so the alert is pushed
        // back inside and its centre no longer matches. The 1 px tolerance absorbs rounding when
        // an odd size difference is halved.
        if (area.contains (c.window))
            EXPECT_LE (bounds.getCentre().getDistanceFrom (c.window.getCentre()), 1) << bounds.toString();

        juce::StringArray shown;
        // Only direct children that are buttons are collected, in child order, so the comparison
        // also checks the order of the buttons.
        for (auto* child : alert->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                shown.add (button->getButtonText());
        EXPECT_EQ (shown, c.buttons);
    }
}

// The program's file dialogs are JUCE's file browser in its dialog box, built as
// the main content describes; built here, never shown.
TEST (JuceDialogs, FileDialogBoxesAreBuiltAsDescribed)
{
    TestContext ctx;
    getProjectFilesFolder().createDirectory();
    getUserSoundsFolder().createDirectory();
    JuceDialogs dialogs;
    EXPECT_EQ (dialogs.getFileBrowserLook().findColour (juce::Slider::thumbColourId), juce::Colour (0xffff0000));

    // saves is the expected save mode, treeView whether a tree view is expected inside the
    // browser, and readOnlyName whether the file-name box should refuse typing.
    struct Case { Dialogs::FileChoice choice; bool saves, treeView, readOnlyName; };
    const Case cases[] = {
        { ProjectFileDialogs::openProjectChoice(), false, true, true },
        { ProjectFileDialogs::saveProjectChoice(), true, false, false },
        { ProjectFileDialogs::exportAudioChoice(), true, false, false },
        { ProjectFileDialogs::openAutomataSettingsChoice(), false, false, true },
    };
    for (auto& c : cases)
    {
        auto dialog = dialogs.createFileDialog (c.choice);
        ASSERT_NE (dialog, nullptr);
        auto& box = *dialog->box;
        auto& browser = *dialog->browser;
        const auto& title = c.choice.title;

        EXPECT_EQ (box.getName(), title);
        EXPECT_EQ (box.getBackgroundColour(), juce::Colour (0xff696969)) << title;
        EXPECT_EQ (box.getWidth(), 600) << title;
        EXPECT_EQ (box.getHeight(), 500) << title;
        // createFileDialog only builds the box; nothing here makes it visible.
        EXPECT_FALSE (box.isVisible()) << title;
        EXPECT_TRUE (box.isParentOf (&browser)) << title;

        EXPECT_EQ (browser.isSaveMode(), c.saves) << title;
        EXPECT_EQ (browser.getRoot(), c.choice.folder) << title;
        EXPECT_EQ (&browser.getLookAndFeel(), &dialogs.getFileBrowserLook()) << title;
        EXPECT_EQ (findChild<juce::FileTreeComponent> (browser) != nullptr, c.treeView) << title;
        auto* nameBox = findChild<juce::TextEditor> (browser);
        ASSERT_NE (nameBox, nullptr) << title;
        EXPECT_EQ (nameBox->isReadOnly(), c.readOnlyName) << title;

        // Only the text before the first " (" is compared, so a pattern list appended after the
        // description does not affect the result.
        EXPECT_EQ (dialog->filter->getDescription().upToFirstOccurrenceOf (" (", false, false), c.choice.description) << title;
        // The first extension is taken from the pattern list: with "*.abc;*.def", cutting at ";"
        // gives "*.abc" and dropping the first character gives ".abc", so "piece.abc" must pass
        // the filter.
        const auto firstExtension = c.choice.patterns.upToFirstOccurrenceOf (";", false, false).substring (1);
        EXPECT_TRUE (dialog->filter->isFileSuitable (c.choice.folder.getChildFile ("piece" + firstExtension))) << title;
        EXPECT_FALSE (dialog->filter->isFileSuitable (c.choice.folder.getChildFile ("piece.txt"))) << title;
    }
    // Building a dialog does not make it the open one.
    EXPECT_EQ (dialogs.getOpenFileDialog(), nullptr);
}

// The file-name box's label ("file:") shows whole in every language: the box
// makes room for it and keeps its right end.
TEST (JuceDialogs, FileNameLabelReadsInEveryLanguage)
{
    TestContext ctx;
    getProjectFilesFolder().createDirectory();
    // A fresh JuceDialogs is built for each language while that translation is in effect, so the
    // browser lays out the translated label.
    for (auto& language : ReadableText::languages)
    {
        ReadableText::ScopedLanguage translation (language);
        JuceDialogs dialogs;
        auto dialog = dialogs.createFileDialog (ProjectFileDialogs::saveProjectChoice());
        auto& browser = *dialog->browser;
        auto* nameBox = findChild<juce::TextEditor> (browser);
        ASSERT_NE (nameBox, nullptr);
        juce::Label* label = nullptr;
        // The label is looked for among the browser's direct children only, as the one attached to
        // the name box.
        for (auto* child : browser.getChildren())
            if (auto* candidate = dynamic_cast<juce::Label*> (child); candidate != nullptr && candidate->getAttachedComponent() == nameBox)
                label = candidate;
        ASSERT_NE (label, nullptr) << language.name;

        EXPECT_EQ (label->getText(), TRANS ("file:")) << language.name;
        EXPECT_TRUE (ReadableText::labelReads (*label)) << language.name << ": " << label->getText() << " in " << label->getWidth();
        EXPECT_GE (label->getX(), 0) << language.name;
        // The name box keeps a fixed right end, 20 px short of the browser's edge, so any room a
        // longer label needs is taken from the box's left side.
        EXPECT_EQ (nameBox->getRight(), browser.getWidth() - 20) << language.name;
    }
}
