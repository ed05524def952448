/*
 * Builds the main content's parts, lays them out, feeds audio blocks to the player and commands to
 * MainCommands, and answers the document's notices. The constructor makes the parts in dependency
 * order: the canvas before the clipboard and automaton panel given it, and the settings panel
 * before the secondary windows that borrow it. It also registers three document listeners. The
 * destructor stops the recording and the audio first, removes those listeners, then deletes the
 * parts in a fixed order.
 */
#include "app/MainContentComponent.h"
#include "app/canvas/DisplayArea.h"
#include "app/canvas/DisplayPluginParam.h"
#include "app/DraxelToolbar.h"
#include "app/MainCommands.h"
#include "app/SideBar.h"
#include "app/SondrelApp.h"
#include "model/DocumentContext.h"
#include "app/windows/SettingsGUI.h"
#include "audio/SoundsPlayer.h"
#include "model/AudioMediator.h"

//==============================================================================
MainContentComponent::MainContentComponent (juce::AudioDeviceManager& devices, AudioMediator* doc)
    : juce::AudioAppComponent (devices), document (doc), player (DocumentContext::getSoundsPlayer())
{
    // Opaque because paint fills the whole area; the focus lets the command keys reach this
    // target.
    setOpaque (true);
    setWantsKeyboardFocus (true);

    // The first callback makes the document recount its polyphony and refreshes the Recordings
    // tab; the second broadcasts a change. Both check for null because the side bar is made later
    // in this constructor.
    recording = std::make_unique<RecordingSession> (
        deviceManager, *this,
        [this]
        {
            if (document != nullptr)
                document->updateMaxPolyphony();
            if (sideBar != nullptr)
                sideBar->getTree (SideBar::recordingsTab).refresh();
        },
        [this] { sendChangeMessage(); });

    // The mixer window's place: it makes the tracks once it exists.
    project.addDefaultTracks();

    canvas = std::make_unique<DisplayArea>();
    addAndMakeVisible (*canvas);
    // The clipboard and, below, the automaton panel get the raw canvas pointer, so the canvas
    // comes first and is deleted after them.
    clipboard = std::make_unique<GestureClipboard> (document, canvas.get());
    helpPages = std::make_unique<HelpPages> (*this);

    sideBar = std::make_unique<SideBar> (document);
    addAndMakeVisible (*sideBar);

    automata = std::make_unique<AutomataPanel> (document, canvas.get(), project.getFileDialogs());

    // Shown only inside the settings window, which borrows it.
    settingsPanel = std::make_unique<SettingsGUI> (canvas->getDrawingView(), deviceManager);
    addChildComponent (*settingsPanel);

    // Audio: the active inputs and at most two outputs.
    const auto setup = deviceManager.getAudioDeviceSetup();
    // Example: an open device with 2 active inputs and 6 active outputs gives setAudioChannels (2,
    // 2). Without an open device, the counts come from the saved setup's channel masks.
    int inputs = 0, outputs = 0;
    if (auto* device = deviceManager.getCurrentAudioDevice())
    {
        inputs = device->getActiveInputChannels().countNumberOfSetBits();
        outputs = device->getActiveOutputChannels().countNumberOfSetBits();
    }
    else
    {
        inputs = setup.inputChannels.countNumberOfSetBits();
        outputs = setup.outputChannels.countNumberOfSetBits();
    }
    setAudioChannels (inputs, juce::jmin (outputs, 2));

    if (document != nullptr)
    {
        // Each of these three is removed again in the destructor before the canvas goes.
        document->addChangeListener (canvas.get());
        document->addListener (canvas->getDrawingView());
        document->addListener (this);
    }

    toolbar = std::make_unique<DraxelToolbar> (this);
    addAndMakeVisible (*toolbar);

    // Made after the settings panel, whose pointer it keeps.
    windows = std::make_unique<SecondaryWindows> (*this, deviceManager, player, settingsPanel.get());

    // A record request from the player starts a recording here; the destructor clears it before
    // shutting down audio.
    if (player != nullptr)
        player->onRecord = [this] { startRecording(); };

    // The primary display's usable area, or 1200 x 800 at the origin when no display is known.
    setBounds (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr
                   ? juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea
                   : juce::Rectangle<int> (0, 0, 1200, 800));
    // Also runs resized, so the parts get their first bounds.
    showSideBar (0);

    windows->createMixTableWindow();

    // The project begun with the program: quitting now loses nothing.
    if (document != nullptr)
        document->markUnchanged();
}

MainContentComponent::~MainContentComponent()
{
    // The settings window goes first, while the settings panel it borrows still exists.
    windows->closeSettingsWindow();
    // A running recording is off the device, closed and trimmed before anything goes.
    recording->close();
    if (player != nullptr)
        player->onRecord = nullptr;

    // The audio thread stops reaching the player before anything it plays is deleted.
    shutdownAudio();
    windows->closePlayerWindows();

    // The listeners come off before the canvas and its drawing view are deleted below; the
    // gestures are cleared while the drawing view is still registered.
    if (document != nullptr)
    {
        document->removeChangeListener (canvas.get());
        document->removeListener (this);
        document->clearGestures();
        document->removeListener (canvas->getDrawingView());
        document->deleteAllParamEnvelopeEditors();
    }
    // Deleted in this order rather than in reverse declaration order: the help pages and windows
    // first, then the clipboard and automaton panel before the canvas they point to.
    helpPages = nullptr;
    windows = nullptr;
    automata = nullptr;
    settingsPanel = nullptr;
    clipboard = nullptr;
    canvas = nullptr;
    sideBar = nullptr;
    toolbar = nullptr;
}

//==============================================================================
MainContentComponent::Layout MainContentComponent::layoutFor (int width, int height, bool sideBarShown)
{
    // Example: 1200 x 800 with the side bar gives a toolbar 800 / 11 = 72 high at {0, 0, 1200,
    // 72}, the side bar at {0, 72, 320, 728} and the canvas at {320, 72, 880, 728}. Narrower than
    // 320, the side bar takes the full width and the canvas gets width 0.
    Layout layout;
    const int toolbarHeight = juce::jmin (height, height / 11);
    layout.toolbar = { 0, 0, width, toolbarHeight };

    int x = 0;
    if (sideBarShown)
    {
        const int sideWidth = juce::jmin (width, 320);
        layout.sideBar = { 0, toolbarHeight, sideWidth, height - toolbarHeight };
        x = sideWidth;
        width -= sideWidth;
    }
    layout.canvas = { x, toolbarHeight, width, height - toolbarHeight };
    return layout;
}

void MainContentComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff778899));
}

void MainContentComponent::resized()
{
    // The side bar may also hide itself (its close tab).
    if (sideBar != nullptr)
        sideBarShown = sideBar->isVisible();
    const auto layout = layoutFor (getWidth(), getHeight(), sideBarShown);
    if (toolbar != nullptr)
        toolbar->setBounds (layout.toolbar);
    if (sideBar != nullptr)
        sideBar->setBounds (layout.sideBar);
    if (canvas != nullptr)
        canvas->setBounds (layout.canvas);
    // The help pages and the recording view are placed over the canvas's area.
    if (helpPages != nullptr)
        helpPages->layOut (layout.canvas);
    if (recording != nullptr)
        recording->layOut (layout.canvas);
}

//==============================================================================
void MainContentComponent::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    if (player != nullptr)
        player->prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void MainContentComponent::releaseResources()
{
    if (player != nullptr)
        player->releaseResources();
}

void MainContentComponent::getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill)
{
    // With no player, or a player that is rendering, the block is cleared so the device outputs
    // silence.
    if (player == nullptr || player->getTransportState() == SoundsPlayer::rendering)
    {
        bufferToFill.clearActiveBufferRegion();
        return;
    }
    player->getNextAudioBlock (bufferToFill);
}

//==============================================================================
juce::ApplicationCommandTarget* MainContentComponent::getNextCommandTarget()
{
    // Commands this target does not handle go on to the player; null ends the chain.
    return player;
}

void MainContentComponent::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    MainCommands::getAllCommands (commands);
    // Play and stop are offered only when there is a player.
    if (player != nullptr)
        commands.addArray ({ SoundsPlayer::playCommand, SoundsPlayer::stopCommand });
}

void MainContentComponent::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    if (MainCommands::isTransportCommand (commandID))
    {
        if (player != nullptr)
            player->getCommandInfo (commandID, result);
        return;
    }
    MainCommands::getCommandInfo (commandID, result);
}

bool MainContentComponent::perform (const InvocationInfo& info)
{
    if (MainCommands::isTransportCommand (info.commandID))
        return player != nullptr && MainCommands::performTransport (*this, *player, info);

    // Any non-transport command first stops the side bar's preview.
    if (sideBar != nullptr)
        sideBar->stopPreview();

    MainCommands::perform (*this, info.commandID);
    repaint();
    // Returns true whatever MainCommands::perform answered, so every id sent here counts as
    // handled.
    return true;
}

//==============================================================================
void MainContentComponent::projectReplaced()
{
    if (document == nullptr || canvas == nullptr)
        return;

    // The loaded display settings reach the panel and the views whether or not they differ.
    if (settingsPanel != nullptr)
        settingsPanel->setFromDisplaySettings (readDisplaySettings (document->getDisplaySettingsTree()));
    canvas->getDrawingView()->refreshGestureBounds();

    // The automaton panel adopts the project's settings.
    if (automata != nullptr)
        automata->adoptProjectSettings();
}

void MainContentComponent::projectFileChanged (const juce::File& file)
{
    // Only the file name, without its folder, becomes the window title; nothing happens without an
    // app instance.
    if (auto* app = SondrelApp::getApp())
        app->setMainWindowTitle (file.getFileName());
}

//==============================================================================
void MainContentComponent::startPlayback()
{
    stopRecording();
    if (player == nullptr || canvas == nullptr)
        return;
    // The playhead is placed at the canvas's start time before the state changes to playing.
    player->setPlayheadSeconds (canvas->getPlayheadStartTime());
    player->setTransportState (SoundsPlayer::playing);
}

void MainContentComponent::stopPlayback()
{
    stopRecording();
    if (player != nullptr && canvas != nullptr)
        player->stop ((int) canvas->getPlayheadStartTime());
}

//==============================================================================
void MainContentComponent::showSideBar (int tab)
{
    // Only the library tabs (0 and 1) are remembered: showSideBar (2) keeps the earlier choice.
    if (tab == 0 || tab == 1)
        rememberedLibraryTab = tab;
    sideBarShown = true;
    if (sideBar != nullptr)
    {
        sideBar->repaint();
        sideBar->setVisible (true);
        sideBar->getTabs().setCurrentTabIndex (tab);
    }
    // false brings an open settings window forward without making one.
    showSettingsWindow (false);
    resized();
}

void MainContentComponent::hideSideBar()
{
    sideBarShown = false;
    if (sideBar != nullptr)
        sideBar->setVisible (false);
    resized();
}

void MainContentComponent::showSettingsWindow (bool create)
{
    if (windows != nullptr)
        windows->showSettingsWindow (create);
}

void MainContentComponent::retranslate()
{
    if (sideBar != nullptr)
        sideBar->retranslateTabs();
    if (automata != nullptr)
        automata->retranslate();
    if (settingsPanel != nullptr)
        settingsPanel->retranslate();
    // Each link of the chain may be missing; the chooser gets its name only when all of them
    // exist.
    if (canvas != nullptr)
        if (auto* strip = canvas->getParameterStrip())
            if (auto* chooser = strip->getChooser())
                chooser->setName (TRANS ("Select plugin parameter"));
    if (windows != nullptr)
        windows->retranslate();
}
