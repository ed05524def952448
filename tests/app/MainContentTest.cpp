/*
 * Exercises the main window's content component end to end through a shared fixture that supplies
 * the content, the document, the player, the canvas views and a scripted dialog recorder. Most
 * tests queue answers and file choices in ctx.dialogs before calling perform with a command id.
 * They then check what was shown, what was written to disk and how the document, the player and
 * the quit action changed. Static helpers for layout, export names and help pages are checked
 * directly without the fixture. Several tests pump the message loop until the document stops
 * settling, because plug-ins and undo timers finish asynchronously.
 */
#include "MainWindowFixture.h"
#include "app/MainCommands.h"
#include "common/DeviceThread.h"
#include "common/LoadLimits.h"
#include "base/Folders.h"
#include "base/Keys.h"
#include "model/project/ProjectFile.h"

namespace
{
using MainContent = MainWindowFixture;

// Every drawn gesture in these tests uses this one synthesis-library sound, so differences between
// cases come only from the drawn points.
const SoundLocation sine { "Basic\\Sine.txt", SoundLocation::synthesisLibrary };

// Builds a three-point stroke spanning start to start + 2 on the x axis; later tests read that
// span as seconds, e.g. points (40.0f) cues a gesture at 40 s that ends at 42 s, and points (3.0f)
// gives cue time 3.0.
juce::Array<juce::Point<float>> points (float start)
{
    juce::Array<juce::Point<float>> stroke;
    stroke.add (juce::Point<float> (start, 60.0f), juce::Point<float> (start + 1.0f, 64.0f), juce::Point<float> (start + 2.0f, 62.0f));
    return stroke;
}
} // namespace

TEST (MainContentLayout, ToolbarSideBarAndCanvas)
{
    // Each case gives the window size, whether the sidebar is shown, and the exact rectangles
    // expected for the three areas.
    struct Case { int w, h; bool side; juce::Rectangle<int> toolbar, sideBar, canvas; };
    // The expected toolbar is 100 of 1100 and 50 of 550 pixels tall, and a 10-pixel-high window
    // gets a zero-height toolbar with the canvas taking every row. At 300 pixels wide the
    // 300-pixel sidebar leaves the canvas at x 300 with zero width rather than a negative one, and
    // a hidden sidebar is an empty rectangle.
    const Case cases[] = {
        { 1600, 1100, true, { 0, 0, 1600, 100 }, { 0, 100, 320, 1000 }, { 320, 100, 1280, 1000 } },
        { 1600, 1100, false, { 0, 0, 1600, 100 }, {}, { 0, 100, 1600, 1000 } },
        { 300, 550, true, { 0, 0, 300, 50 }, { 0, 50, 300, 500 }, { 300, 50, 0, 500 } },
        { 800, 10, false, { 0, 0, 800, 0 }, {}, { 0, 0, 800, 10 } },
    };
    for (auto& c : cases)
    {
        // layoutFor is static, so layout is checked without building any component.
        const auto layout = MainContentComponent::layoutFor (c.w, c.h, c.side);
        EXPECT_EQ (layout.toolbar, c.toolbar) << c.w << "x" << c.h;
        EXPECT_EQ (layout.sideBar, c.sideBar) << c.w << "x" << c.h;
        EXPECT_EQ (layout.canvas, c.canvas) << c.w << "x" << c.h;
    }
}

TEST (MainContentExport, RenderedFileNames)
{
    struct Case { const char* chosen; const char* rendered; };
    // Only the wav, aif and ogg extensions are kept, in any letter case; anything else gets ".wav"
    // appended rather than replaced. The cases check that "mp3" and "wave" become "piece.mp3.wav"
    // and "mix.wave.wav", and that a dot in a folder name ("a.b") is not read as an extension.
    const Case cases[] = {
        { "/music/mix.WAV", "/music/mix.WAV" },
        { "/music/mix.aif", "/music/mix.aif" },
        { "/music/mix.Ogg", "/music/mix.Ogg" },
        { "/music/mix", "/music/mix.wav" },
        { "/music/piece.mp3", "/music/piece.mp3.wav" },
        { "/music/a.b/mix", "/music/a.b/mix.wav" },
        { "/music/mix.wave", "/music/mix.wave.wav" },
    };
    for (auto& c : cases)
        EXPECT_EQ (MainContentComponent::exportFileFor (juce::File (c.chosen)).getFullPathName(), juce::String (c.rendered));
}

TEST_F (MainContent, CommandTable)
{
    juce::Array<juce::CommandID> ids;
    // getAllCommands must list the file, edit, view, help, settings, plugin and automata commands
    // in this exact order, with New first. It ends with the player's play and stop ids, 400 and
    // 401, so menus and key mappings built from this list include transport control.
    content->getAllCommands (ids);
    // Last the player's play and stop, which pass through the content (and end a recording).
    const juce::Array<juce::CommandID> expected { 103, 100, 101, 102, 104, 105, 200, 201, 202, 203, 204, 500, 501,
                                                  502, 503, 504, 600, 601, 700, 800, 803, 900, 901, 902, 400, 401 };
    EXPECT_EQ (ids, expected);
    // Commands the content does not handle are passed on to the player through this next-target
    // link.
    EXPECT_EQ (content->getNextCommandTarget(), &player);

    // commandModifier is JUCE's platform command key, so these expectations hold on every desktop
    // platform.
    const int ctrl = juce::ModifierKeys::commandModifier;
    const int shift = juce::ModifierKeys::shiftModifier;
    struct Case { int id; const char* name; const char* description; const char* category; juce::KeyPress key; };
    // The table also describes 801, 802 and 1000, which are absent from the command list above, so
    // getCommandInfo must still fill in a name, description and category for them. An invalid
    // (default) KeyPress in a case means the command must have no default key at all.
    const Case cases[] = {
        { 100, "Open Project...", "Select a project to open", "file", { 'o', ctrl, 0 } },
        { 101, "Save", "Save the current project", "file", { 's', ctrl, 0 } },
        { 102, "Save Project As...", "Save the current project", "file", { 's', ctrl | shift, 0 } },
        { 103, "New Project...", "Clear all and start fresh", "file", { 'n', ctrl, 0 } },
        { 104, "Render Project...", "Export the piece into an audio file", "file", { 'r', ctrl, 0 } },
        { 105, "Quit...", "Quit Application", "file", { 'q', ctrl, 0 } },
        { 200, "Undo", "Undo the last step", "edit", { 'z', ctrl, 0 } },
        { 201, "Redo", "Redo the last undo step", "edit", { 'z', ctrl | shift, 0 } },
        { 202, "Delete", "Delete the selected gesture", "edit", { juce::KeyPress::backspaceKey, 0, 0 } },
        { 203, "Copy", "Copy the selected gesture", "edit", { 'c', ctrl, 0 } },
        { 204, "Paste", "Paste the gesture in the clipboard", "edit", { 'v', ctrl, 0 } },
        { 500, "Sounds Library", "Open Sounds Library", "view", { '1', ctrl, 0 } },
        { 501, "Synthesis Library", "Open Synthesis Library", "view", { '2', ctrl, 0 } },
        { 502, "Recordings", "Show the list of recordings", "view", { '3', ctrl, 0 } },
        { 503, "Gestures List", "Shows a list of gestures", "view", { '4', ctrl, 0 } },
        { 504, "Close Sidebar", "Closes the sidebar", "view", { 'w', ctrl, 0 } },
        { 600, "About", "Show information about the program", "help", {} },
        { 601, "Help", "Show help how to use the program", "help", {} },
        { 700, "Settings", "Show program settings", "Settings", {} },
        { 800, "Show Plugin Tracks", "Show Plugin Tracks", "Plugins", {} },
        { 801, "Add Plugin", "Add plugin to the audio chain", "Plugins", {} },
        { 802, "Delete Plugin", "Delete all plugins", "Plugins", {} },
        { 803, "Show Plugin List", "Show plugin list", "Plugins", {} },
        { 900, "Automata Settings", "Show automata settings for event generation", "automata", {} },
        { 901, "Open Automata Settings", "choose a settings file to open", "automata", {} },
        { 902, "Save Automata Settings", "Saves the settings of the automata window", "automata", {} },
        { 1000, "Language Options", "Open language options", "language", {} },
    };
    for (auto& c : cases)
    {
        juce::ApplicationCommandInfo info (c.id);
        content->getCommandInfo (c.id, info);
        EXPECT_EQ (info.shortName, c.name) << c.id;
        EXPECT_EQ (info.description, c.description) << c.id;
        EXPECT_EQ (info.categoryName, c.category) << c.id;
        // A command with a key must have exactly one default keypress; ASSERT stops the case
        // before indexing an empty array.
        if (c.key.isValid())
        {
            ASSERT_EQ (info.defaultKeypresses.size(), 1) << c.id;
            EXPECT_EQ (info.defaultKeypresses[0], c.key) << c.id;
        }
        else
        {
            EXPECT_TRUE (info.defaultKeypresses.isEmpty()) << c.id;
        }
    }

    // Registered, the keys reach the commands.
    ctx.commandManager.registerAllCommandsForTarget (content.get());
    // After registration the key mappings resolve Ctrl+Shift+S to Save As, Backspace to Delete and
    // Space to the player's play command 400. The manager also knows 401 by the name "Stop".
    auto* mappings = ctx.commandManager.getKeyMappings();
    EXPECT_EQ (mappings->findCommandForKeyPress (juce::KeyPress ('s', ctrl | shift, 0)), 102);
    EXPECT_EQ (mappings->findCommandForKeyPress (juce::KeyPress (juce::KeyPress::backspaceKey)), 202);
    EXPECT_EQ (mappings->findCommandForKeyPress (juce::KeyPress (juce::KeyPress::spaceKey)), 400);
    EXPECT_EQ (ctx.commandManager.getNameOfCommand (401), "Stop");
}

TEST_F (MainContent, FileDialogsAsTheMainContentDescribesThem)
{
    const auto projects = getProjectFilesFolder();
    // Each case records everything the content passes to the file chooser: title, instructions,
    // starting folder, wildcard patterns, description and the chooser flags exactly as the content
    // sets them.
    struct Case { int command; const char* title; const char* instructions; juce::File folder; const char* patterns;
                  const char* description; int flags; };
    // Project and automata dialogs start in the project files folder, while the audio export
    // dialog starts in the user sounds folder and accepts wav, aif and ogg.
    const Case cases[] = {
        { 100, "Open Sondrel Project...", "Please select a project file to open", projects, "*.yarvxml", "Project files", 101 },
        { 102, "Save Sondrel Project...", "Please select or create a file to save the project", projects, "*.yarvxml",
          "Project files", 134 },
        { 104, "Export Audio...", "Please select or create a file to write to", getUserSoundsFolder(), "*.wav;*.aif;*.ogg",
          "Audio files", 134 },
        { 901, "Open Automata Settings...", "Please select a settings file to open", projects, "*.ayarvxml", "Project files", 69 },
        { 902, "Save Automata Settings...", "Please enter file name", projects, "*.ayarvxml", "Project files", 134 },
    };
    for (auto& c : cases)
    {
        // fileChoices is cleared per case so the one-entry assertion below counts only the dialog
        // opened by this command.
        ctx.dialogs.fileChoices.clear();
        // With no file queued in ctx.dialogs.files the recorder cancels the chooser, so the
        // command stops after opening exactly one dialog.
        perform (c.command); // every dialog cancelled
        ASSERT_EQ (ctx.dialogs.fileChoices.size(), 1u) << c.command;
        const auto& choice = ctx.dialogs.fileChoices.front();
        EXPECT_EQ (choice.title, c.title);
        EXPECT_EQ (choice.instructions, c.instructions) << c.title;
        EXPECT_EQ (choice.folder, c.folder) << c.title;
        EXPECT_EQ (choice.patterns, c.patterns) << c.title;
        EXPECT_EQ (choice.description, c.description) << c.title;
        EXPECT_EQ (choice.flags, c.flags) << c.title;
    }
}

TEST_F (MainContent, SideBarTabsAndUnknownCommands)
{
    struct Step { int command; bool shown; int rememberedTab; };
    // Only the library commands 500 and 501 change the remembered library tab (to 0 and 1).
    // Recordings, gesture list and Close Sidebar keep it, and Close Sidebar is the only step that
    // hides the bar.
    const Step steps[] = {
        { 501, true, 1 }, { 502, true, 1 }, { 503, true, 1 }, { 504, false, 1 }, { 500, true, 0 }, { 503, true, 0 },
    };
    for (auto& s : steps)
    {
        EXPECT_TRUE (perform (s.command));
        EXPECT_EQ (content->isSideBarShown(), s.shown) << s.command;
        EXPECT_EQ (content->getRememberedLibraryTab(), s.rememberedTab) << s.command;
    }
    // The last step left the sidebar shown, so the canvas begins at x 320, right of the 320-pixel
    // sidebar the layout gives a 1600-wide window.
    EXPECT_EQ (canvas().getX(), 320);
    // Copy and Paste with nothing selected, the two plugin commands, the language command and the
    // unknown id 4242 must all report the command as handled instead of failing.
    for (int command : { 203, 204, 801, 802, 1000, 4242 })
        EXPECT_TRUE (perform (command));
}

TEST_F (MainContent, SaveAsksForANameOnceAndNeverOverwritesUnasked)
{
    // ctx.documents is a scratch folder, so every file the saves create stays inside it.
    auto folder = ctx.documents.getFile();

    // No project file yet: Save asks; the file gets its extension; the next Save writes there.
    ctx.dialogs.files.push_back (folder.getChildFile ("piece"));
    // With no current project file, Save opens the save dialog. The chosen name "piece" gets the
    // project extension added, and that full path becomes the current project file.
    perform (101);
    auto saved = folder.getChildFile ("piece.yarvxml");
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_EQ (content->getCurrentProjectFile(), saved.getFullPathName());

    document.createGestureFromDrawing (sine, points (1.0f));
    const auto shownBefore = ctx.dialogs.shown.size();
    // Now that a path is known, Save writes straight to it; the new gesture's CueTime in the file
    // shows the second write happened.
    perform (101);
    EXPECT_EQ (ctx.dialogs.shown.size(), shownBefore); // no dialog
    EXPECT_TRUE (saved.loadFileAsString().contains ("CueTime"));

    // Save As with a name whose rewritten extension names an existing file asks again.
    const auto content1 = saved.loadFileAsString();
    // "piece.txt" has its extension replaced to give piece.yarvxml, the existing file. The content
    // asks before overwriting it, and the queued false answer keeps the file's text unchanged.
    ctx.dialogs.files.push_back (folder.getChildFile ("piece.txt"));
    ctx.dialogs.answers.push_back (false);
    perform (102);
    EXPECT_TRUE (ctx.dialogs.shown[ctx.dialogs.shown.size() - 1].startsWith ("File already exists"));
    EXPECT_EQ (saved.loadFileAsString(), content1);

    // A failed save keeps the path and says so.
    ctx.dialogs.files.push_back (saved.getChildFile ("inside-a-file"));
    perform (102);
    EXPECT_TRUE (ctx.dialogs.shown[ctx.dialogs.shown.size() - 1].startsWith ("The project was not saved"));
    EXPECT_EQ (content->getCurrentProjectFile(), saved.getFullPathName());

    // A new project has no path: the next Save asks again.
    ctx.dialogs.answers.push_back (true);
    // The true answer confirms New Project, which clears the gestures and the project path, so the
    // following Save must ask for a name again.
    perform (103);
    EXPECT_TRUE (content->getCurrentProjectFile().isEmpty());
    EXPECT_TRUE (document.getGestures().isEmpty());
    const auto asked = ctx.dialogs.shown.size();
    perform (101); // cancelled
    // ctx.dialogs.shown also records the titles of file dialogs, so the cancelled save dialog adds
    // exactly one entry.
    EXPECT_EQ (ctx.dialogs.shown.size(), asked + 1);
}

// Quit with unsaved changes asks: save (the save flow, then quit once saved),
// discard (quit) or cancel (keep running); without changes it quits at once.
TEST_F (MainContent, QuitAsksFirstWhenTheProjectHasUnsavedChanges)
{
    int quits = 0;
    // The quit action is replaced by a counter, so quitting runs in the test instead of ending the
    // process.
    content->setQuitAction ([&quits] { ++quits; });
    // The default chains' plug-ins arrive, and the project settles.
    for (int i = 0; i < 2000 && document.isSettling(); ++i)
        pumpMessages (10);
    ASSERT_FALSE (document.isSettling());

    // With no changes the quit action runs at once and no question is shown.
    perform (MainCommands::quit);
    EXPECT_EQ (quits, 1);
    EXPECT_TRUE (ctx.dialogs.shown.isEmpty());

    document.createGestureFromDrawing (sine, points (1.0f));
    const auto folder = ctx.documents.getFile();
    const juce::String question ("The project has unsaved changes: Do you want to save the changes before quitting?");
    struct Case
    {
        const char* name;
        // The answers are consumed in order: the first answers the save question and, if it is
        // false, the second answers the discard question, true meaning discard and quit.
        std::deque<bool> answers; // save or not, then (not saving) discard or cancel
        std::deque<juce::File> files;
        bool quits;
        const char* lastShown;
    };
    // The cases run in order on the same document, so only the last one, "save", clears the
    // unsaved state. That gives quits of 1 + 1 (discard) + 1 (save) = 3 after the loop.
    const Case cases[] = {
        { "cancel", { false, false }, {}, false, "The project has unsaved changes: Discard the changes?" },
        { "save, dialog cancelled", { true }, {}, false, "Save Sondrel Project..." },
        { "save fails", { true }, { folder.getChildFile ("a-file").getChildFile ("x") }, false, "The project was not saved" },
        { "discard", { false, true }, {}, true, "The project has unsaved changes: Discard the changes?" },
        { "save", { true }, { folder.getChildFile ("piece") }, true, "Save Sondrel Project..." },
    };
    // The file is created here, before the loop, so the "save fails" case's path lies under a
    // regular file and cannot be written.
    folder.getChildFile ("a-file").replaceWithText ("not a folder");
    for (auto& c : cases)
    {
        ctx.dialogs.shown.clear();
        ctx.dialogs.answers = c.answers;
        ctx.dialogs.files = c.files;
        const int before = quits;
        perform (MainCommands::quit);
        EXPECT_EQ (quits, before + (c.quits ? 1 : 0)) << c.name;
        // Whatever the answers, the first thing shown is always the save question.
        EXPECT_EQ (ctx.dialogs.shown[0], question) << c.name;
        EXPECT_TRUE (ctx.dialogs.shown[ctx.dialogs.shown.size() - 1].startsWith (c.lastShown)) << c.name;
    }
    EXPECT_TRUE (folder.getChildFile ("piece.yarvxml").loadFileAsString().contains ("CueTime"));

    // Saved: quitting asks nothing; a later change asks again.
    ctx.dialogs.shown.clear();
    perform (MainCommands::quit);
    // The project was saved by the last case, so this quit asks nothing and the count goes from 3
    // to 4.
    EXPECT_EQ (quits, 4);
    EXPECT_TRUE (ctx.dialogs.shown.isEmpty());
    // A display setting change counts as an unsaved change. With no answers queued the test
    // expects both questions and no quit, so the count stays 4.
    document.setDisplaySetting ("horizLinesPerOct", 7);
    perform (MainCommands::quit);
    EXPECT_EQ (ctx.dialogs.shown, juce::StringArray (question, "The project has unsaved changes: Discard the changes?"));
    EXPECT_EQ (quits, 4);

    // The system's quit request (the main window's close button makes one) asks the same.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    SondrelApp app;
    juce::JUCEApplicationBase::createInstance = nullptr;
    ctx.dialogs.shown.clear();
    ctx.dialogs.answers = { false, true };
    // The application forwards the system's quit request into the same ask-first path; the queued
    // false then true answers discard, so the quit counter goes from 4 to 5.
    app.systemRequestedQuit();
    EXPECT_EQ (ctx.dialogs.shown[0], question);
    EXPECT_EQ (quits, 5);
}

// With the views of the main window: an undone edit, and a project opened
// (with what the views then write from it), leave nothing to ask at quit.
TEST_F (MainContent, QuitAsksNothingAfterAnUndoneEditOrAnOpening)
{
    int quits = 0;
    content->setQuitAction ([&quits] { ++quits; });
    // The extra 50 ms of pumping lets the views finish writing what they derive from the document
    // after it stops settling, before anything is checked.
    const auto settle = [this]
    {
        for (int i = 0; i < 2000 && document.isSettling(); ++i)
            pumpMessages (10);
        pumpMessages (50);
        return ! document.isSettling();
    };
    ASSERT_TRUE (settle());

    document.createGestureFromDrawing (sine, points (1.0f));
    // Undoing the only edit returns the document to its saved state, so the following quit asks
    // nothing.
    perform (MainCommands::undo);
    perform (MainCommands::quit);
    EXPECT_EQ (quits, 1);
    EXPECT_TRUE (ctx.dialogs.shown.isEmpty());

    const auto folder = ctx.documents.getFile();
    document.createGestureFromDrawing (sine, points (1.0f));
    // Display and automata settings are set before saving, so the reopened file carries them and
    // the views write them back on opening.
    document.setDisplaySetting ("vertLinesPerSec", 3);
    document.setAutomataSetting ("HowManyElements", 30);
    ctx.dialogs.files.push_back (folder.getChildFile ("piece"));
    perform (MainCommands::saveProjectAs);
    // newProject is called on the document directly, so no confirmation dialog consumes the answer
    // queue.
    document.newProject();
    ASSERT_TRUE (settle());
    ctx.dialogs.files.push_back (folder.getChildFile ("piece.yarvxml"));
    perform (MainCommands::openProject);
    ASSERT_EQ (document.getGestures().size(), 1);
    ASSERT_TRUE (settle());
    ctx.dialogs.shown.clear();
    // Values the views write back from an opened project must not mark it as changed; otherwise
    // this quit would show the save question.
    perform (MainCommands::quit);
    EXPECT_EQ (quits, 2);
    EXPECT_TRUE (ctx.dialogs.shown.isEmpty());

    // Left alone, the document's undo timer stops: the program rests.
    for (int i = 0; i < 2000 && document.isTimerRunning(); ++i)
        pumpMessages (10);
    EXPECT_FALSE (document.isTimerRunning());
}

TEST_F (MainContent, OpenReplacesTheProjectOnlyWhenTheFileLoads)
{
    auto folder = ctx.documents.getFile();
    // The saved file holds only this gesture, cued at 3.0, so a later successful open can be
    // recognised by one gesture at that time.
    document.createGestureFromDrawing (sine, points (3.0f));
    ctx.dialogs.files.push_back (folder.getChildFile ("first"));
    perform (102);
    document.createGestureFromDrawing (sine, points (8.0f));
    ASSERT_EQ (document.getGestures().size(), 2);

    auto bad = folder.getChildFile ("bad.yarvxml");
    // The file is readable XML but contains a DOCTYPE; the expectations require the open to fail
    // and leave the current project as it was.
    bad.replaceWithText ("<?xml version=\"1.0\"?><!DOCTYPE x><Sondrel/>");
    // Whichever answer the unsaved-changes question gets, a file that fails to load leaves both
    // gestures and the current project path in place.
    for (auto answer : { true, false })
    {
        ctx.dialogs.answers.push_back (answer);
        ctx.dialogs.files.push_back (bad);
        perform (100);
        EXPECT_EQ (document.getGestures().size(), 2);
        EXPECT_EQ (content->getCurrentProjectFile(), folder.getChildFile ("first.yarvxml").getFullPathName());
    }
    EXPECT_TRUE (ctx.dialogs.shown[ctx.dialogs.shown.size() - 1].startsWith ("The project could not be opened"));

    // Cancelling the dialog, or a name that is no file, changes nothing.
    perform (100);
    ctx.dialogs.files.push_back (folder.getChildFile ("absent.yarvxml"));
    perform (100);
    EXPECT_EQ (document.getGestures().size(), 2);

    ctx.dialogs.answers.push_back (false);
    ctx.dialogs.files.push_back (folder.getChildFile ("first.yarvxml"));
    // A good file replaces the project: one gesture at cue 3.0, attached to the fixture's view, so
    // the loaded gestures are shown.
    perform (100);
    ASSERT_EQ (document.getGestures().size(), 1);
    EXPECT_NEAR (document.getGestures()[0]->getCueTime(), 3.0, 1e-4);
    EXPECT_EQ (document.getGestures()[0]->getParentComponent(), &view());
}

// A project file too large to be one, or one that runs out of memory while it
// opens, is refused with a message that says why; the open project keeps its
// gestures, its path and its unsaved changes.
TEST_F (MainContent, OpenRefusesFilesTooLargeOrOutOfMemoryAndKeepsTheProject)
{
    auto folder = ctx.documents.getFile();
    document.createGestureFromDrawing (sine, points (3.0f));
    ctx.dialogs.files.push_back (folder.getChildFile ("first"));
    perform (MainCommands::saveProjectAs);
    document.createGestureFromDrawing (sine, points (8.0f));
    const auto path = folder.getChildFile ("first.yarvxml");
    ASSERT_EQ (content->getCurrentProjectFile(), path.getFullPathName());
    // The document starts with a saved path and unsaved changes, so a refused open can be checked
    // to keep both.
    ASSERT_TRUE (document.hasUnsavedChanges());

    const auto large = folder.getChildFile ("large.yarvxml");
    ASSERT_TRUE (path.copyFileTo (large));
    // Copies a valid project and grows it one byte past ProjectFile::maximumFileSize, so only its
    // size should stop it from opening.
    ASSERT_TRUE (loadlimits::resize (large, ProjectFile::maximumFileSize + 1));

    struct Case { juce::File file; bool outOfMemory; juce::String said; };
    // The first case checks that the message states the size limit. The second opens the valid
    // saved file under a simulated out-of-memory condition, so the error must come from memory
    // rather than from the file.
    for (auto& c : { Case { large, false, "at most 256.0 MB (268435456 bytes)" },
                     Case { path, true, SafeXml::outOfMemoryMessage (path) } })
    {
        SCOPED_TRACE (c.file.getFileName());
        ctx.dialogs.shown.clear();
        ctx.dialogs.answers.push_back (true);
        ctx.dialogs.files.push_back (c.file);
        {
            // The out-of-memory scope is created only for its case and ends with this inner block,
            // so the assertions below run with memory available again.
            std::unique_ptr<loadlimits::ScopedOutOfMemory> outOfMemory;
            if (c.outOfMemory)
                outOfMemory = std::make_unique<loadlimits::ScopedOutOfMemory>();
            perform (MainCommands::openProject);
        }
        const auto said = ctx.dialogs.shown[ctx.dialogs.shown.size() - 1];
        EXPECT_TRUE (said.startsWith ("The project could not be opened")) << said;
        EXPECT_TRUE (said.contains (c.said)) << said;
        EXPECT_EQ (document.getGestures().size(), 2);
        EXPECT_EQ (content->getCurrentProjectFile(), path.getFullPathName());
        EXPECT_TRUE (document.hasUnsavedChanges());
    }
}

TEST_F (MainContent, CopyAndPastePutSelectedCopiesAtThePlayheadAsOneUndoStep)
{
    auto* a = document.createGestureFromDrawing (sine, points (1.0f));
    // The gestures are cued at 1.0, 2.5 and 4.0; a goes to track 1, and b and c share group 3, so
    // copying can be checked for track, group and spacing.
    auto* b = document.createGestureFromDrawing (sine, points (2.5f));
    auto* c = document.createGestureFromDrawing (sine, points (4.0f));
    ASSERT_TRUE (a != nullptr && b != nullptr && c != nullptr);
    a->routeToTrack (1);
    b->setGroup (3);
    c->setGroup (3);

    // Nothing selected and nothing edited: nothing to copy, nothing to paste.
    view().selectOnly ({});
    EXPECT_TRUE (perform (203));
    EXPECT_TRUE (content->getGestureClipboard().isEmpty());
    EXPECT_TRUE (perform (204));
    ASSERT_EQ (document.getGestures().size(), 3);

    // The selection order c, a, b differs from document order; the loop below expects the copies
    // appended in document order, copy i + 3 matching original i.
    view().selectOnly ({ c, a, b });
    perform (203);
    ASSERT_EQ (content->getGestureClipboard().size(), 3);
    // Paste cues the earliest copy at the play head and keeps the others' offsets: at 20 s the
    // copies of 1.0, 2.5 and 4.0 land at 20.0, 21.5 and 23.0.
    canvas().setPlayheadStartTime (20.0f);
    perform (204);
    ASSERT_EQ (document.getGestures().size(), 6);

    juce::StringArray names;
    for (int i = 0; i < 3; ++i)
    {
        auto original = document.getGestures()[i]->getState();
        auto* pasted = document.getGestures()[i + 3];
        auto copy = pasted->getState();
        // Each copy gets a new UUID and a display name of its own, while the source file, track,
        // pitch range, length and pitch data are copied unchanged.
        EXPECT_NE (copy[Keys::UUID].toString(), original[Keys::UUID].toString());
        names.addIfNotAlreadyThere (original[Keys::DisplayName].toString());
        names.addIfNotAlreadyThere (copy[Keys::DisplayName].toString());
        for (auto key : { Keys::OriginalFile, Keys::AssignedTrack, Keys::MinMidics, Keys::MaxMidics, Keys::CueLength })
            EXPECT_EQ (copy[key], original[key]) << key.toString();
        EXPECT_TRUE (copy.getChildWithName (Keys::Pitch).isEquivalentTo (original.getChildWithName (Keys::Pitch)));
        // The earliest copy at the play head, the others as far after it as before.
        EXPECT_DOUBLE_EQ (pasted->getCueTime(), 20.0 + document.getGestures()[i]->getCueTime() - 1.0);
        EXPECT_EQ (pasted->getAssignedTrack(), document.getGestures()[i]->getAssignedTrack());
    }
    // Six distinct names means no copy shares a name with its original or with another copy.
    EXPECT_EQ (names.size(), 6);
    EXPECT_EQ (document.getGestures()[3]->getAssignedTrack(), 1);

    // The group goes along as a new group; an ungrouped gesture stays ungrouped.
    EXPECT_EQ (document.getGestures()[3]->getGroup(), 0);
    EXPECT_NE (document.getGestures()[4]->getGroup(), 3);
    EXPECT_NE (document.getGestures()[4]->getGroup(), 0);
    EXPECT_EQ (document.getGestures()[5]->getGroup(), document.getGestures()[4]->getGroup());

    // The copies are the selection now.
    juce::Array<Gesture*> copies { document.getGestures()[3], document.getGestures()[4], document.getGestures()[5] };
    // After pasting, the lasso selection and each gesture's selected flag must agree and contain
    // only the three copies.
    EXPECT_EQ (view().getLassoSelection().getItemArray(), copies);
    for (auto* gesture : document.getGestures())
        EXPECT_EQ (gesture->getIsSelected(), copies.contains (gesture));

    // One Undo takes the whole paste away, and only it; Redo brings it back.
    perform (200);
    EXPECT_EQ (document.getGestures().size(), 3);
    perform (201);
    EXPECT_EQ (document.getGestures().size(), 6);

    // The clipboard holds the entries, not the gestures: it outlives them, and
    // a Copy with nothing selected leaves it as it was.
    view().selectOnly ({ document.getGestures()[3], document.getGestures()[4], document.getGestures()[5] });
    // Deleting the pasted gestures and then copying with nothing selected must leave the clipboard
    // as it was. Pasting at 0 s then gives copies at 0.0, 1.5 and 3.0, proving the clipboard
    // stores state entries rather than pointers to the deleted gestures.
    perform (202);
    ASSERT_EQ (document.getGestures().size(), 3);
    view().selectOnly ({});
    perform (203);
    canvas().setPlayheadStartTime (0.0f);
    perform (204);
    ASSERT_EQ (document.getGestures().size(), 6);
    EXPECT_DOUBLE_EQ (document.getGestures()[3]->getCueTime(), 0.0);
    EXPECT_DOUBLE_EQ (document.getGestures()[5]->getCueTime(), 3.0);

    // With no lasso selection, the edited gesture is the one copied.
    view().selectOnly ({});
    // With no lasso selection, Copy falls back to the edited gesture; the clipboard entry carries
    // b's UUID.
    document.setEditedGesture (b);
    perform (203);
    ASSERT_EQ (content->getGestureClipboard().size(), 1);
    EXPECT_EQ (content->getGestureClipboard()[0][Keys::UUID].toString(), b->getUuid().toString());
}

TEST_F (MainContent, NewProjectWhileTheAudioThreadPlays)
{
    // The device's thread, standing in: blocks go through the content as the device sends them.
    DeviceThread audio ([this] (juce::AudioBuffer<float>& buffer)
                        { content->getNextAudioBlock (juce::AudioSourceChannelInfo (buffer)); });

    // Twenty rounds of play-then-clear widen the chance that the clear overlaps a block being
    // rendered.
    for (int round = 0; round < 20; ++round)
    {
        for (int i = 0; i < 3; ++i)
            document.createGestureFromDrawing (sine, points ((float) i));
        content->startPlayback();
        juce::Thread::sleep (2);
        ctx.dialogs.answers.push_back (true);
        // The queued true answer confirms New Project. Afterwards the transport is stopped, no
        // gestures or gesture sources remain, and the player graphs, tracks tree and mix are back
        // to the two default tracks.
        perform (103);

        EXPECT_EQ (player.getTransportState(), SoundsPlayer::stopped);
        EXPECT_TRUE (document.getGestures().isEmpty());
        EXPECT_TRUE (player.getGestureSources().isEmpty());
        ASSERT_EQ (player.getTrackGraphs().size(), 2);
        EXPECT_EQ (document.getTracksTree().getNumChildren(), 2);
        EXPECT_EQ (player.getMix().getNumTracks(), 2);
    }
    // The device thread is stopped before the cancelled New Project, so the last check does not
    // run alongside audio.
    audio.stop();

    // Cancel keeps everything.
    document.createGestureFromDrawing (sine, points (1.0f));
    // No answer is queued, so the confirmation is declined and the gesture stays.
    perform (103);
    EXPECT_EQ (document.getGestures().size(), 1);
}

TEST_F (MainContent, RenderStartsAtTheEarliestGestureAndTheDeviceGetsSilence)
{
    document.createGestureFromDrawing (sine, points (40.0f));
    document.createGestureFromDrawing (sine, points (41.5f));
    // The view is zoomed to start at 40 s; the render must still begin at the earliest gesture,
    // not at the visible range.
    view().setViewRange (0.0f, 40.0f, 3600.0f, 50.0f); // the zoom plays no part

    auto target = ctx.documents.getFile().getChildFile ("render");
    ctx.dialogs.files.push_back (target);
    // The chosen name "render" has no extension, so the file is written as render.wav, as the
    // export-name rules above expect.
    perform (104);
    auto rendered = target.withFileExtension ("wav");
    ASSERT_TRUE (rendered.existsAsFile());
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (rendered.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    const double seconds = (double) reader->lengthInSamples / reader->sampleRate;
    // The gestures start at 40 and 41.5 s and each lasts 2 s, so the render covers 40 s to 43.5 s:
    // 3.5 s of audio.
    EXPECT_NEAR (seconds, 3.5, 0.05); // 40 s to 43.5 s

    // The drawn sines sound through the default tracks.
    juce::AudioBuffer<float> samples (2, (int) reader->lengthInSamples);
    reader->read (&samples, 0, (int) reader->lengthInSamples, 0, true, true);
    // The first half of the render lies inside the first gesture, so both channels must carry
    // sound above 0.01 there.
    EXPECT_GT (samples.getMagnitude (0, 0, samples.getNumSamples() / 2), 0.01f);
    EXPECT_GT (samples.getMagnitude (1, 0, samples.getNumSamples() / 2), 0.01f);

    // While the transport is rendering, the device callback must write silence: a buffer filled
    // with 1.0 comes back all zero.
    player.setTransportState (SoundsPlayer::rendering);
    juce::AudioBuffer<float> buffer (2, 64);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, 64);
    content->getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
    player.setTransportState (SoundsPlayer::stopped);
}

TEST_F (MainContent, OverlappingGesturesShareTheMixWithoutClipping)
{
    // Three sines at full amplitude over one another, each at its own pitch.
    for (float pitch : { 60.0f, 67.0f, 72.5f })
    {
        juce::Array<juce::Point<float>> flat;
        flat.add (juce::Point<float> (1.0f, pitch), juce::Point<float> (2.0f, pitch), juce::Point<float> (3.0f, pitch));
        ASSERT_NE (document.createGestureFromDrawing (sine, flat), nullptr);
    }

    auto target = ctx.documents.getFile().getChildFile ("three.wav");
    ctx.dialogs.files.push_back (target);
    perform (104);
    ASSERT_TRUE (target.existsAsFile());
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (target.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> samples (2, (int) reader->lengthInSamples);
    reader->read (&samples, 0, (int) reader->lengthInSamples, 0, true, true);

    // Each sounds at a third, so the sum may come close to full scale but never reaches it.
    EXPECT_EQ (player.getGainDivisor(), 3);
    EXPECT_GT (samples.getMagnitude (0, samples.getNumSamples()), 0.3f);
    int clipped = 0;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < samples.getNumSamples(); ++i)
            clipped += std::abs (samples.getSample (channel, i)) >= 0.99999f ? 1 : 0;
    EXPECT_EQ (clipped, 0);
}

TEST_F (MainContent, HelpPagesAreLocal)
{
    for (auto page : { MainContentComponent::getAboutPage(), MainContentComponent::getHelpPage() })
    {
        ASSERT_TRUE (page.existsAsFile()) << page.getFullPathName();
        const auto text = page.loadFileAsString();
        EXPECT_TRUE (text.contains ("Sondrel"));
        EXPECT_FALSE (text.contains ("http://")) << "pages work offline";
    }
    EXPECT_TRUE (MainContentComponent::getAboutPage().loadFileAsString().contains ("3.0.1"));
    EXPECT_TRUE (MainContentComponent::getAboutPage().loadFileAsString().contains ("GPL-3.0-or-later"));

    // Without the documentation folder the user is told; no browser is made.
    juce::TemporaryFile emptyFolder;
    emptyFolder.getFile().createDirectory();
    // Pointing the application folder at an empty directory removes the documentation; Help must
    // then show "Page not found" and leave the sidebar hidden, instead of opening a browser view.
    ctx.context.applicationFolder = emptyFolder.getFile();
    perform (601);
    EXPECT_TRUE (ctx.dialogs.shown[0].startsWith ("Page not found"));
    EXPECT_TRUE (content->isSideBarShown() == false);
    emptyFolder.getFile().deleteRecursively();
}
