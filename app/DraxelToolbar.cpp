/*
 * Builds the main window's toolbar. It has nineteen YarvButtons made from embedded image pairs,
 * and installActions wires each one to a Host call. They are laid out as a playback group fixed at
 * the right plus two pages that start after SWITCH. Given a MainContentComponent, the toolbar owns
 * a ContentHost that forwards to it; given a bare Host, it only borrows it. It listens to the
 * sounds player and the host's broadcaster to mirror PLAY and REC, and while recording it keeps a
 * BlockedStopWatcher.
 */
#include "app/DraxelToolbar.h"
#include "app/JuceDialogs.h"
#include "app/canvas/DisplayArea.h"
#include "app/canvas/DisplayGestures.h"
#include "app/MainContentComponent.h"
#include "app/SideBar.h"
#include "app/SondrelApp.h"
#include "model/DocumentContext.h"
#include "audio/SoundsPlayer.h"
#include "model/AudioMediator.h"

#include <BinaryData.h>

// Indexed by ButtonId, so the order must match the enum; findButton matches names against these
// strings.
const char* const DraxelToolbar::buttonNames[numButtons] = {
    "Language", "PLAY", "STOP", "REC", "SWITCH",
    "OPEN", "SAVE", "SoundLIBS", "EXPORT", "SETTINGS", "ABOUT",
    "Select", "NAV", "DRAW", "CLEAR", "UNDO", "REDO", "RESET", "HELP"
};

namespace
{
// Pointers to one button's two embedded PNG images, normal and pressed, with their byte sizes.
struct ImagePair
{
    const char* normal;
    int normalSize;
    const char* pressed;
    int pressedSize;
};

// Pastes a stem into the four BinaryData names; for example, play gives play_normal_png, its size,
// play_pressed_png and its size.
#define SONDREL_ICON(stem) { BinaryData::stem##_normal_png, BinaryData::stem##_normal_pngSize, \
                             BinaryData::stem##_pressed_png, BinaryData::stem##_pressed_pngSize }

// In ButtonId order.
const ImagePair images[DraxelToolbar::numButtons] = {
    SONDREL_ICON (language), SONDREL_ICON (play), SONDREL_ICON (stop), SONDREL_ICON (rec), SONDREL_ICON (switch),
    SONDREL_ICON (open), SONDREL_ICON (save), SONDREL_ICON (soundlibs), SONDREL_ICON (export), SONDREL_ICON (settings),
    SONDREL_ICON (about), SONDREL_ICON (select), SONDREL_ICON (nav), SONDREL_ICON (draw), SONDREL_ICON (clear),
    SONDREL_ICON (undo), SONDREL_ICON (redo), SONDREL_ICON (reset), SONDREL_ICON (help)
};

#undef SONDREL_ICON

// Construction order of the buttons (also the order of the children).
const DraxelToolbar::ButtonId creationOrder[] = {
    DraxelToolbar::languageButton, DraxelToolbar::playButton, DraxelToolbar::stopButton, DraxelToolbar::recButton,
    DraxelToolbar::switchButton, DraxelToolbar::openButton, DraxelToolbar::saveButton, DraxelToolbar::soundLibsButton,
    DraxelToolbar::settingsButton, DraxelToolbar::exportButton, DraxelToolbar::aboutButton, DraxelToolbar::selectButton,
    DraxelToolbar::navButton, DraxelToolbar::drawButton, DraxelToolbar::clearButton, DraxelToolbar::undoButton,
    DraxelToolbar::redoButton, DraxelToolbar::resetButton, DraxelToolbar::helpButton
};

// Buttons shown on the file page, placed left to right in this order by resized.
const DraxelToolbar::ButtonId filePage[] = {
    DraxelToolbar::openButton, DraxelToolbar::saveButton, DraxelToolbar::soundLibsButton,
    DraxelToolbar::exportButton, DraxelToolbar::settingsButton, DraxelToolbar::aboutButton
};

// Buttons shown on the tool page, placed left to right in this order by resized.
const DraxelToolbar::ButtonId toolPage[] = {
    DraxelToolbar::selectButton, DraxelToolbar::navButton, DraxelToolbar::drawButton, DraxelToolbar::clearButton,
    DraxelToolbar::undoButton, DraxelToolbar::redoButton, DraxelToolbar::resetButton, DraxelToolbar::helpButton,
    DraxelToolbar::languageButton
};
// The main window's content as the toolbar's host.
class ContentHost : public DraxelToolbar::Host
{
public:
    explicit ContentHost (MainContentComponent& c) : content (c) {}

    // The content itself sends the change messages for recording starting and stopping.
    juce::ChangeBroadcaster* getRecordingBroadcaster() override { return &content; }

    void showLanguageWindow() override { content.showLanguageWindow(); }
    void startPlayback() override { content.startPlayback(); }
    void stopPlayback() override { content.stopPlayback(); }
    void startRecording() override { content.startRecording(); }
    bool isRecording() const override { return content.isRecording(); }
    void openProject() override { content.openProject(); }
    void saveProjectAs() override { content.saveProjectAs(); }
    void exportAudio() override { content.exportAudio(); }
    void newProject() override { content.newProject(); }
    void showAboutPage() override { content.showAboutPage(); }
    void showHelpPage() override { content.showHelpPage(); }
    void hideWebBrowser() override { content.hideWebBrowser(); }
    void showSettingsWindow (bool create) override { content.showSettingsWindow (create); }
    void showSideBar (int tab) override { content.showSideBar (tab); }
    void hideSideBar() override { content.hideSideBar(); }
    int getRememberedLibraryTab() const override { return content.getRememberedLibraryTab(); }

    void stopPreview() override
    {
        // Only direct children of the content are searched for side bars.
        for (auto* child : content.getChildren())
            if (auto* sideBar = dynamic_cast<SideBar*> (child))
                sideBar->stopPreview();
    }

    void rewindView() override
    {
        auto* canvas = content.getDisplayArea();
        if (canvas == nullptr)
            return;
        canvas->setPlayheadStartTime (0.0f);
        // The drawing view holds the one time range and tells the others.
        if (auto* view = canvas->getDrawingView())
            view->setViewRange (0.0f, view->getViewLowestPitch(), view->getViewTimeSpan(), view->getViewPitchSpan());
    }

    void showWholeProject() override
    {
        if (auto* canvas = content.getDisplayArea())
            if (auto* view = canvas->getDrawingView())
                view->showWholeProject();
    }

private:
    MainContentComponent& content;
};
} // namespace

// Watches the presses the framework holds back from STOP while a modal window
// is open: it gives them to global mouse listeners only, after bringing the
// modal windows to the front.
class DraxelToolbar::BlockedStopWatcher : private juce::MouseListener
{
public:
    // Registering with the desktop lets mouseDown see presses on every component, including
    // presses a modal window keeps from reaching STOP.
    explicit BlockedStopWatcher (DraxelToolbar& t) : toolbar (t) { juce::Desktop::getInstance().addGlobalMouseListener (this); }
    ~BlockedStopWatcher() override { juce::Desktop::getInstance().removeGlobalMouseListener (this); }

private:
    void mouseDown (const juce::MouseEvent& e) override
    {
        auto& stop = toolbar.getButton (stopButton);
        // Acts only on presses aimed at STOP while a modal component blocks it; an unblocked STOP
        // runs its own onClick instead.
        if (e.originalComponent != &stop || ! stop.isCurrentlyBlockedByAnotherModalComponent() || toolbar.host == nullptr)
            return;
        // The window that blocks may lie where it can't be seen.
        JuceDialogs::bringModalWindowsIntoView (toolbar.getTopLevelComponent());
        toolbar.host->stopPlayback();
    }

    DraxelToolbar& toolbar;
};

// Delegates to the Host constructor with a new ContentHost; a null content gives a null host, and
// every action then does nothing.
DraxelToolbar::DraxelToolbar (MainContentComponent* content)
    : DraxelToolbar (content != nullptr ? new ContentHost (*content) : nullptr)
{
    // Ownership is taken here because the delegated constructor stores only the raw pointer.
    contentHost.reset (host);
}

DraxelToolbar::DraxelToolbar (Host* hostToUse)
    : host (hostToUse)
{
    const juce::Colour clear = juce::Colours::transparentBlack;

    // creationOrder places SETTINGS before EXPORT, unlike ButtonId, but each button is still
    // stored and imaged by its id.
    for (auto id : creationOrder)
    {
        auto button = std::make_unique<YarvButton> (buttonNames[id]);
        addAndMakeVisible (*button);
        // Every button, OPEN included, hides the web browser (see buttonClicked).
        button->addListener (this);

        const auto& pair = images[id];
        auto normal = juce::ImageCache::getFromMemory (pair.normal, pair.normalSize);
        auto pressed = juce::ImageCache::getFromMemory (pair.pressed, pair.pressedSize);
        button->setImages (false, true, true,
                           normal, 1.0f, clear,
                           juce::Image(), 1.0f, clear,
                           pressed, 1.0f, clear,
                           0.0f);
        buttons[(size_t) id] = std::move (button);
    }

    // The three tools share one radio group, so turning one on turns the other two off; Select
    // starts on.
    for (auto id : { selectButton, navButton, drawButton })
    {
        getButton (id).setClickingTogglesState (true);
        getButton (id).setRadioGroupId (toolRadioGroup, juce::dontSendNotification);
    }
    getButton (selectButton).setToggleState (true, juce::dontSendNotification);

    installActions();
    setPage (true);

    // Either source may be missing; only a non-null one is listened to, and the destructor
    // unregisters it.
    player = DocumentContext::getSoundsPlayer();
    if (player != nullptr)
        player->addChangeListener (this);
    hostBroadcaster = host != nullptr ? host->getRecordingBroadcaster() : nullptr;
    if (hostBroadcaster != nullptr)
        hostBroadcaster->addChangeListener (this);
}

DraxelToolbar::~DraxelToolbar()
{
    // The watcher calls getButton(stopButton), so it is removed before the buttons are reset
    // below.
    blockedStopWatcher = nullptr;
    if (player != nullptr)
        player->removeChangeListener (this);
    if (hostBroadcaster != nullptr)
        hostBroadcaster->removeChangeListener (this);

    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it)
        it->reset();
}

void DraxelToolbar::installActions()
{
    // Turns an action on Host& into a click callback that does nothing while there is no host.
    auto withHost = [this] (auto action)
    {
        return [this, action]
        {
            if (host != nullptr)
                action (*host);
        };
    };

    getButton (languageButton).onClick = withHost ([] (Host& h) { h.showLanguageWindow(); });
    getButton (playButton).onClick = withHost ([] (Host& h) { h.startPlayback(); });
    getButton (stopButton).onClick = withHost ([] (Host& h) { h.stopPlayback(); });
    // The double click has stopped already, through its two clicks.
    getButton (stopButton).setDoubleClickCallback (withHost ([] (Host& h)
    {
        h.stopPlayback();
        h.rewindView();
    }));
    getButton (recButton).onClick = withHost ([] (Host& h) { h.startRecording(); });
    // SWITCH closes the side bar and flips between the two pages.
    getButton (switchButton).onClick = [this]
    {
        if (host != nullptr)
            host->hideSideBar();
        setPage (! toolPageShown);
    };
    getButton (openButton).onClick = withHost ([] (Host& h)
    {
        h.stopPreview();
        h.openProject();
    });
    getButton (saveButton).onClick = withHost ([] (Host& h) { h.saveProjectAs(); });
    // The same side bar tab the Select tool opens.
    getButton (soundLibsButton).onClick = withHost ([] (Host& h) { h.showSideBar (3); });
    // Only SETTINGS creates the window; buttonClicked passes false for every other button.
    getButton (settingsButton).onClick = withHost ([] (Host& h) { h.showSettingsWindow (true); });
    getButton (exportButton).onClick = withHost ([] (Host& h) { h.exportAudio(); });
    getButton (aboutButton).onClick = withHost ([] (Host& h) { h.showAboutPage(); });

    // Turning one tool on turns the others off with a click message: only the one turned on acts.
    getButton (selectButton).onClick = [this]
    {
        if (! getButton (selectButton).getToggleState())
            return;
        AppContext::setToolMode (GestureCanvas::selectTool);
        if (host != nullptr)
            host->showSideBar (3);
    };
    getButton (navButton).onClick = [this]
    {
        if (getButton (navButton).getToggleState())
            AppContext::setToolMode (GestureCanvas::navigateTool);
    };
    getButton (drawButton).onClick = [this]
    {
        if (! getButton (drawButton).getToggleState())
            return;
        AppContext::setToolMode (GestureCanvas::drawTool);
        if (host != nullptr)
            host->showSideBar (host->getRememberedLibraryTab());
    };

    // Deleting, undoing and redoing may delete gestures: the preview lets go first.
    getButton (clearButton).onClick = [this]
    {
        if (host != nullptr)
            host->stopPreview();
        if (auto* content = SondrelApp::getMainContent())
            content->deleteSelectedGestures();
    };
    // As with STOP, the two single clicks have already run the delete above before the new project
    // starts.
    getButton (clearButton).setDoubleClickCallback (withHost ([] (Host& h)
    {
        h.stopPreview();
        h.newProject();
    }));
    getButton (undoButton).onClick = [this] { undoOrRedo (true); };
    getButton (redoButton).onClick = [this] { undoOrRedo (false); };
    getButton (resetButton).onClick = withHost ([] (Host& h) { h.showWholeProject(); });
    getButton (helpButton).onClick = withHost ([] (Host& h) { h.showHelpPage(); });
}

// Stops the preview, then undoes (true) or redoes (false) on the current document's undo manager;
// without a document, only the preview stops.
void DraxelToolbar::undoOrRedo (bool undo)
{
    if (host != nullptr)
        host->stopPreview();
    if (auto* document = DocumentContext::getAudioMediator())
    {
        if (undo)
            document->getUndoManager().undo();
        else
            document->getUndoManager().redo();
    }
}

// A linear, case-sensitive search: "PLAY" returns the play button, while "play" returns nullptr.
YarvButton* DraxelToolbar::findButton (const juce::String& name) const
{
    for (int i = 0; i < numButtons; ++i)
        if (name == buttonNames[i])
            return buttons[(size_t) i].get();
    return nullptr;
}

void DraxelToolbar::setPage (bool showToolPage)
{
    toolPageShown = showToolPage;
    for (auto id : filePage)
        getButton (id).setVisible (! showToolPage);
    for (auto id : toolPage)
        getButton (id).setVisible (showToolPage);
}

void DraxelToolbar::paint (juce::Graphics& g)
{
    if (auto* settings = DocumentContext::getDisplaySettings())
        g.fillAll (settings->colour (3));
}

void DraxelToolbar::resized()
{
    const int h = getHeight();
    // Cuts a square of side min(strip width, height) from one end and shrinks the strip in place;
    // with height 40 and 100 pixels left, two squares are 40 wide and the third is 20.
    auto square = [h] (juce::Rectangle<int>& strip, bool fromRight)
    {
        const int side = juce::jmin (strip.getWidth(), h);
        auto area = fromRight ? strip.removeFromRight (side) : strip.removeFromLeft (side);
        return area.withHeight (side);
    };

    juce::Rectangle<int> strip (0, 0, getWidth(), h);
    // STOP takes the rightmost square, with PLAY to its left and REC to the left of PLAY.
    for (auto id : { stopButton, playButton, recButton })
        getButton (id).setBounds (square (strip, true));
    // SWITCH takes the leftmost square.
    getButton (switchButton).setBounds (square (strip, false));

    // Both pages start at the right edge of SWITCH; only one is visible.
    auto fileStrip = strip;
    // Each page works on its own copy of the strip, so both pages use the same slots; for example,
    // OPEN and Select get the same square.
    for (auto id : filePage)
        getButton (id).setBounds (square (fileStrip, false));
    auto toolStrip = strip;
    for (auto id : toolPage)
        getButton (id).setBounds (square (toolStrip, false));
}

void DraxelToolbar::buttonClicked (juce::Button* button)
{
    // A tool turned off by another one being turned on is no click of the user's.
    if (host == nullptr || (button->getRadioGroupId() == toolRadioGroup && ! button->getToggleState()))
        return;
    // Any button except SETTINGS brings an already open settings window to the front without
    // creating one.
    if (button != &getButton (settingsButton))
        host->showSettingsWindow (false);
    // Every other button hides the web browser; HELP's own action shows the help page.
    if (button != &getButton (helpButton))
        host->hideWebBrowser();
}

void DraxelToolbar::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // PLAY's toggle mirrors whether the transport is playing, without sending a click.
    if (player != nullptr && source == player)
        getButton (playButton).setToggleState (player->getTransportState() == SoundsPlayer::playing,
                                               juce::dontSendNotification);
    else if (hostBroadcaster != nullptr && source == hostBroadcaster)
    {
        // host is not checked here: hostBroadcaster is non-null only when host was non-null at
        // construction.
        const bool recording = host->isRecording();
        getButton (recButton).setToggleState (recording, juce::dontSendNotification);
        // Listening to every mouse event costs a timer: only while there is something to stop.
        if (! recording)
            blockedStopWatcher = nullptr;
        else if (blockedStopWatcher == nullptr)
            blockedStopWatcher = std::make_unique<BlockedStopWatcher> (*this);
    }
}
