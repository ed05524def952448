/*
 * Tests the toolbar first against a fake host that records each request as a string, then against
 * the real main window's content. The fixture builds a fresh toolbar over a test context, and
 * clicks go through triggerClick followed by a message pump, so posted work is done before
 * anything is checked. The tests cover layout at several widths, page switching, the tool radio
 * group and tool mode, which host calls each button makes and in what order, double-clicks, undo
 * and redo against a document, toggles that follow the player and the host, and button images.
 */
#include "MainWindowFixture.h"
#include "app/DraxelToolbar.h"
#include "app/MainContentComponent.h"
#include "app/SideBar.h"
#include "app/SondrelApp.h"
#include "audio/SoundsPlayer.h"
#include "model/AudioMediator.h"

namespace
{
// Records what the toolbar asks of the main window's content, in order.
struct FakeHost : DraxelToolbar::Host, juce::ChangeBroadcaster
{
    // Every host call in order; tests clear it before a click so only that click's calls are
    // compared.
    juce::StringArray calls;
    // What isRecording reports; the REC test changes it and then sends a change message from the
    // host so the toolbar reads it again.
    bool recording = false;
    // Returned as the remembered library tab; with 1, DRAW asks for "sideBar 1", and a test sets 0
    // to get "sideBar 0".
    int rememberedTab = 1;
    // Runs inside stopPreview after the call is recorded, so a test can read the document at the
    // moment the preview stops.
    std::function<void()> onStopPreview;

    void showLanguageWindow() override { calls.add ("language"); }
    void startPlayback() override { calls.add ("play"); }
    void stopPlayback() override { calls.add ("stop"); }
    void startRecording() override { calls.add ("record"); }
    bool isRecording() const override { return recording; }
    void openProject() override { calls.add ("open"); }
    void saveProjectAs() override { calls.add ("saveAs"); }
    void exportAudio() override { calls.add ("export"); }
    void newProject() override { calls.add ("new"); }
    void showAboutPage() override { calls.add ("about"); }
    void showHelpPage() override { calls.add ("help"); }
    void hideWebBrowser() override { calls.add ("hideBrowser"); }
    void showSettingsWindow (bool create) override { calls.add (create ? "settings" : "settingsToFront"); }
    void showSideBar (int tab) override { calls.add ("sideBar " + juce::String (tab)); }
    void hideSideBar() override { calls.add ("hideSideBar"); }
    int getRememberedLibraryTab() const override { return rememberedTab; }
    void stopPreview() override
    {
        calls.add ("stopPreview");
        if (onStopPreview)
            onStopPreview();
    }
    void rewindView() override { calls.add ("rewind"); }
    void showWholeProject() override { calls.add ("wholeProject"); }

    // The calls other than the two every button makes.
    juce::StringArray actions() const
    {
        // Drops the two strings that nearly every click adds, leaving the button's own action.
        auto result = calls;
        result.removeString ("hideBrowser");
        result.removeString ("settingsToFront");
        return result;
    }
};

struct Toolbar : ::testing::Test
{
    TestContext ctx;
    FakeHost host;
    // Built after ctx and host, which are declared before it, so the host pointer it keeps is
    // already constructed.
    std::unique_ptr<DraxelToolbar> toolbar = std::make_unique<DraxelToolbar> (&host);

    YarvButton& button (const char* name)
    {
        auto* b = toolbar->findButton (name);
        // A missing name fails the test with the name in the message.
        EXPECT_NE (b, nullptr) << name;
        return *b;
    }

    void click (const char* name)
    {
        button (name).triggerClick();
        pumpMessages (20);
    }

    void doubleClick (const char* name)
    {
        auto& b = button (name);
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        // A mouse event with click count 2 on the button itself, passed straight to
        // mouseDoubleClick with no real mouse input.
        b.mouseDoubleClick (juce::MouseEvent (source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &b, &b, now, {}, now, 2, false));
    }
};

// The two pages SWITCH flips between; PLAY, STOP, REC and SWITCH stay visible on both.
const char* const toolPageNames[] = { "Select", "NAV", "DRAW", "CLEAR", "UNDO", "REDO", "RESET", "HELP", "Language" };
const char* const filePageNames[] = { "OPEN", "SAVE", "SoundLIBS", "EXPORT", "SETTINGS", "ABOUT" };
} // namespace

TEST_F (Toolbar, LaysOutSquaresFromBothEndsAndGivesLeftoversNoWidth)
{
    struct Case { int width; const char* name; juce::Rectangle<int> bounds; };
    // At width 1000 with 60-pixel squares, STOP is at 1000-60=940, PLAY at 880, REC at 820; SWITCH
    // is at 0 and page buttons follow from 60, so HELP, seventh after Select, lands at
    // 60+7*60=480. At 300 the four fixed buttons use 240, leaving one square at 60 for each page,
    // and later page buttons collapse to size zero at 120.
    const Case cases[] = {
        { 1000, "STOP", { 940, 0, 60, 60 } },  { 1000, "PLAY", { 880, 0, 60, 60 } },
        { 1000, "REC", { 820, 0, 60, 60 } },   { 1000, "SWITCH", { 0, 0, 60, 60 } },
        { 1000, "Select", { 60, 0, 60, 60 } }, { 1000, "NAV", { 120, 0, 60, 60 } },
        { 1000, "HELP", { 480, 0, 60, 60 } },  { 1000, "Language", { 540, 0, 60, 60 } },
        { 1000, "OPEN", { 60, 0, 60, 60 } },   { 1000, "ABOUT", { 360, 0, 60, 60 } },
        // Narrow: the four fixed buttons leave one square for each page.
        { 300, "STOP", { 240, 0, 60, 60 } },   { 300, "REC", { 120, 0, 60, 60 } },
        { 300, "SWITCH", { 0, 0, 60, 60 } },   { 300, "Select", { 60, 0, 60, 60 } },
        { 300, "NAV", { 120, 0, 0, 0 } },      { 300, "Language", { 120, 0, 0, 0 } },
        { 300, "OPEN", { 60, 0, 60, 60 } },    { 300, "SAVE", { 120, 0, 0, 0 } },
        // Narrower than the fixed buttons: PLAY gets what is left, a smaller square.
        { 100, "STOP", { 40, 0, 60, 60 } },    { 100, "PLAY", { 0, 0, 40, 40 } },
        { 100, "REC", { 0, 0, 0, 0 } },        { 100, "SWITCH", { 0, 0, 0, 0 } },
        { 100, "Select", { 0, 0, 0, 0 } },
    };
    for (auto& c : cases)
    {
        // The height stays 60, the side of a full square.
        toolbar->setSize (c.width, 60);
        EXPECT_EQ (button (c.name).getBounds(), c.bounds) << c.width << " " << c.name;
    }
}

TEST_F (Toolbar, SwitchFlipsPagesAndHidesTheSideBar)
{
    auto expectPage = [this] (bool toolPage)
    {
        for (auto* name : toolPageNames)
            EXPECT_EQ (button (name).isVisible(), toolPage) << name;
        for (auto* name : filePageNames)
            EXPECT_EQ (button (name).isVisible(), ! toolPage) << name;
        for (auto* name : { "PLAY", "STOP", "REC", "SWITCH" })
            EXPECT_TRUE (button (name).isVisible()) << name;
    };

    expectPage (true);
    click ("SWITCH");
    expectPage (false);
    // Only the first flip is checked for its action: it hides the side bar.
    EXPECT_EQ (host.actions(), juce::StringArray ({ "hideSideBar" }));
    click ("SWITCH");
    expectPage (true);
}

TEST_F (Toolbar, ToolButtonsFormOneRadioGroupAndSetTheTool)
{
    EXPECT_TRUE (button ("Select").getToggleState());
    EXPECT_EQ (AppContext::getToolMode(), 0);

    struct Case { const char* name; int mode; const char* sideBar; };
    // Each case starts from the previous one: DRAW gives mode 2 and the remembered tab, NAV gives
    // mode 1 and no side bar, Select gives mode 0 and tab 3.
    const Case cases[] = { { "DRAW", 2, "sideBar 1" }, { "NAV", 1, nullptr }, { "Select", 0, "sideBar 3" } };
    for (auto& c : cases)
    {
        host.calls.clear();
        click (c.name);
        EXPECT_EQ (AppContext::getToolMode(), c.mode) << c.name;
        // Only the clicked tool stays toggled.
        for (auto* other : { "Select", "NAV", "DRAW" })
            EXPECT_EQ (button (other).getToggleState(), juce::String (other) == c.name) << c.name << " " << other;
        EXPECT_EQ (host.actions(), c.sideBar != nullptr ? juce::StringArray (c.sideBar) : juce::StringArray()) << c.name;
    }

    // The remembered library tab decides what DRAW shows.
    host.rememberedTab = 0;
    host.calls.clear();
    click ("DRAW");
    EXPECT_EQ (host.actions(), juce::StringArray ({ "sideBar 0" }));
}

TEST_F (Toolbar, EveryButtonHidesTheBrowserButHelpAndRaisesSettingsButSettings)
{
    struct Case { const char* name; const char* action; };
    const Case cases[] = {
        { "Language", "language" }, { "PLAY", "play" }, { "STOP", "stop" }, { "REC", "record" },
        { "SWITCH", "hideSideBar" }, { "OPEN", "stopPreview,open" }, { "SAVE", "saveAs" },
        { "SoundLIBS", "sideBar 3" }, { "EXPORT", "export" }, { "SETTINGS", "settings" }, { "ABOUT", "about" },
        { "Select", "sideBar 3" }, { "NAV", "" }, { "DRAW", "sideBar 1" }, { "CLEAR", "stopPreview" },
        { "UNDO", "stopPreview" }, { "REDO", "stopPreview" }, { "RESET", "wholeProject" }, { "HELP", "help" },
    };
    for (auto& c : cases)
    {
        host.calls.clear();
        click (c.name);

        // The listener runs before the button's own action.
        juce::StringArray expected;
        // Expected order: "settingsToFront" unless SETTINGS, then "hideBrowser" unless HELP, then
        // the action; for OPEN that is settingsToFront, hideBrowser, stopPreview, open, and NAV
        // gives only the first two.
        if (juce::String (c.name) != "SETTINGS")
            expected.add ("settingsToFront");
        if (juce::String (c.name) != "HELP")
            expected.add ("hideBrowser");
        expected.addTokens (c.action, ",", {});
        // Keeps an empty action such as NAV's from leaving an empty entry.
        expected.removeEmptyStrings();
        EXPECT_EQ (host.calls, expected) << c.name;
    }
}

TEST_F (Toolbar, DoubleClicksRewindAndClearAll)
{
    doubleClick ("STOP");
    // STOP's double-click records the stop before the rewind.
    EXPECT_EQ (host.calls, juce::StringArray ({ "stop", "rewind" }));

    host.calls.clear();
    doubleClick ("CLEAR");
    // CLEAR's double-click stops the preview before starting a new project.
    EXPECT_EQ (host.calls, juce::StringArray ({ "stopPreview", "new" }));

    // The other buttons have no double-click action.
    host.calls.clear();
    doubleClick ("PLAY");
    EXPECT_TRUE (host.calls.isEmpty());
}

TEST_F (Toolbar, UndoAndRedoStopThePreviewFirst)
{
    AudioMediator document;
    ctx.context.audioMediator = &document;
    auto tree = document.getProjectTree();
    // Two transactions, setting Probe to 1 and then to 2, so one undo brings back 1 and one redo
    // brings back 2.
    tree.setProperty ("Probe", 1, &document.getUndoManager());
    document.getUndoManager().beginNewTransaction();
    tree.setProperty ("Probe", 2, &document.getUndoManager());

    juce::Array<int> valueWhenPreviewStopped;
    host.onStopPreview = [&] { valueWhenPreviewStopped.add ((int) tree["Probe"]); };
    click ("UNDO");
    EXPECT_EQ ((int) tree["Probe"], 1);
    click ("REDO");
    EXPECT_EQ ((int) tree["Probe"], 2);
    // { 2, 1 }: the preview stopped while Probe was still 2 before the undo, and still 1 before
    // the redo.
    EXPECT_EQ (valueWhenPreviewStopped, juce::Array<int> ({ 2, 1 }));

    // Cleared before the document on the stack goes out of scope.
    ctx.context.audioMediator = nullptr;
}

TEST_F (Toolbar, PlayFollowsThePlayerAndRecFollowsTheHost)
{
    // The toolbar is rebuilt once the player is in the context, and at the end it is destroyed
    // before the context pointer is cleared.
    toolbar.reset();
    SoundsPlayer player { ctx.deviceManager, ctx.pluginFormatManager };
    ctx.context.soundsPlayer = &player;
    toolbar = std::make_unique<DraxelToolbar> (&host);

    player.setTransportState (SoundsPlayer::playing);
    pumpMessages (20);
    EXPECT_TRUE (button ("PLAY").getToggleState());
    player.setTransportState (SoundsPlayer::stopped);
    pumpMessages (20);
    EXPECT_FALSE (button ("PLAY").getToggleState());

    // A click on a display-only toggle runs its action but leaves its state alone.
    click ("PLAY");
    // PLAY records "play" on the host, but its toggle keeps following the player.
    EXPECT_FALSE (button ("PLAY").getToggleState());

    host.recording = true;
    host.sendChangeMessage();
    pumpMessages (20);
    EXPECT_TRUE (button ("REC").getToggleState());
    host.recording = false;
    host.sendChangeMessage();
    pumpMessages (20);
    EXPECT_FALSE (button ("REC").getToggleState());

    toolbar.reset();
    ctx.context.soundsPlayer = nullptr;
}

TEST_F (Toolbar, EveryButtonHasItsOwnPairOfImages)
{
    juce::Array<juce::Image> seen;
    for (auto* name : DraxelToolbar::buttonNames)
    {
        auto& b = button (name);
        // Language's images are 360 pixels square and the others' are 170; no image is shared,
        // whether by two buttons or by one button's normal and down states.
        const int size = juce::String (name) == "Language" ? 360 : 170;
        for (auto image : { b.getNormalImage(), b.getDownImage() })
        {
            ASSERT_TRUE (image.isValid()) << name;
            EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (size, size)) << name;
            EXPECT_FALSE (seen.contains (image)) << name;
            seen.add (image);
        }
        // No hover image of its own.
        EXPECT_EQ (b.getOverImage(), b.getNormalImage()) << name;
    }
}

namespace
{
// The toolbar and the side bar of the real main window's content.
struct ToolbarOnMainWindow : MainWindowFixture
{
    // The real content from the fixture, with its own toolbar and side bar.
    DraxelToolbar& toolbar() { return *content->getToolbar(); }
    SideBar& sideBar() { return *content->getSideBar(); }

    void doubleClick (YarvButton& b)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        b.mouseDoubleClick (juce::MouseEvent (source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &b, &b, now, {}, now, 2, false));
    }
};
} // namespace

TEST_F (ToolbarOnMainWindow, StopDoubleClickRewindsTheDrawingViewAndTheMarker)
{
    // Start 40, lowest pitch 50, time span 12, pitch span 20; after the rewind only the start is
    // back to 0, and the other three are kept.
    view().setViewRange (40.0f, 50.0f, 12.0f, 20.0f);
    canvas().setPlayheadStartTime (45.0f);
    doubleClick (toolbar().getButton (DraxelToolbar::stopButton));

    EXPECT_FLOAT_EQ (canvas().getPlayheadStartTime(), 0.0f);
    EXPECT_FLOAT_EQ (view().getViewStart(), 0.0f);
    EXPECT_FLOAT_EQ (view().getViewLowestPitch(), 50.0f);
    EXPECT_FLOAT_EQ (view().getViewTimeSpan(), 12.0f);
    EXPECT_FLOAT_EQ (view().getViewPitchSpan(), 20.0f);
    EXPECT_FLOAT_EQ (canvas().getViewStart(), 0.0f);
}

TEST_F (ToolbarOnMainWindow, ClearStopsTheSideBarPreviewBeforeDeleting)
{
    content->showSideBar (0);
    // A factory sound selected and previewed from side bar tab 0, so CLEAR has a running preview
    // to stop.
    document.setSelectedSound ({ "Percussion\\Bell.ogg", SoundLocation::factorySounds });
    sideBar().getPlayButton().triggerClick();
    pumpMessages (20);
    ASSERT_TRUE (sideBar().isPreviewing());

    toolbar().getButton (DraxelToolbar::clearButton).triggerClick();
    pumpMessages (20);
    EXPECT_FALSE (sideBar().isPreviewing());
    EXPECT_EQ (sideBar().getPreviewSource(), nullptr);
}

TEST_F (ToolbarOnMainWindow, CloseTabHidesTheSideBarInTheLayout)
{
    content->showSideBar (1);
    ASSERT_TRUE (sideBar().isVisible());
    sideBar().getTabs().getTabbedButtonBar().getTabButton (SideBar::closeTab)->triggerClick();
    pumpMessages (20);
    EXPECT_FALSE (sideBar().isVisible());
    // The canvas at x 0 shows the layout gave the side bar's space back.
    EXPECT_EQ (canvas().getX(), 0);
}
