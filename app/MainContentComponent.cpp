#include "app/MainContentComponent.h"
#include "app/canvas/DisplayArea.h"
#include "app/canvas/DisplayPluginParam.h"
#include "app/DraxelToolbar.h"
#include "app/MainCommands.h"
#include "app/SideBar.h"
#include "app/SondrelApp.h"
#include "model/DocumentContext.h"
#include "app/windows/LanguageSettingsWindow.h"
#include "app/windows/SettingsGUI.h"
#include "app/windows/SettingsGUIWindow.h"
#include "app/windows/SettingsWindow.h"
#include "audio/SoundsPlayer.h"
#include "audio/recording/AudioRecorder.h"
#include "audio/recording/RecordingThumbnail.h"
#include "audio/recording/SilenceTrimmer.h"
#include "mixer/AvailablePluginListWindow.h"
#include "mixer/MixTableWindow.h"
#include "model/AudioMediator.h"
#include "base/Folders.h"
#include "model/Gesture.h"
#include "base/Keys.h"
#include "base/SharedAudioFormatManager.h"

namespace
{
Dialogs* dialogs()
{
    return AppContext::getDialogs();
}

void warn (const juce::String& title, const juce::String& message)
{
    if (auto* d = dialogs())
        d->showMessage (Dialogs::Icon::warning, title, message);
}

const char* const automatonWindowTitle = NEEDS_TRANS ("Automaton Settings");
const char* const languageWindowTitle = NEEDS_TRANS ("Language Settings");
} // namespace

//==============================================================================
MainContentComponent::MainContentComponent (juce::AudioDeviceManager& devices, AudioMediator* doc)
    : juce::AudioAppComponent (devices), document (doc), player (DocumentContext::getSoundsPlayer())
{
    setOpaque (true);
    setWantsKeyboardFocus (true);

    // The mixer window's place: it makes the tracks once it exists.
    addDefaultTracks();

    canvas = std::make_unique<DisplayArea>();
    addAndMakeVisible (*canvas);

    sideBar = std::make_unique<SideBar> (document);
    addAndMakeVisible (*sideBar);

    automataView = std::make_unique<AutomataSettingsView> (document, this);
    automataView->setSettings (AutomataSettingsData {});
    automataWindow = std::make_unique<SettingsWindow> (TRANS (automatonWindowTitle), *automataView);

    // Shown only inside the settings window, which borrows it.
    settingsPanel = std::make_unique<SettingsGUI> (canvas->getDrawingView(), deviceManager);
    addChildComponent (*settingsPanel);

    // Audio: the active inputs and at most two outputs.
    const auto setup = deviceManager.getAudioDeviceSetup();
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
        document->addChangeListener (canvas.get());
        document->addListener (canvas->getDrawingView());
        document->addListener (this);
    }

    toolbar = std::make_unique<DraxelToolbar> (this);
    addAndMakeVisible (*toolbar);

    languageWindow = std::make_unique<LanguageSettingsWindow> (languageWindowTitle, juce::Colour (0xff808080),
                                                               juce::DocumentWindow::closeButton);
    languageWindow->setAlwaysOnTop (true);
    languageWindow->centreWithSize (300, 200);

    if (player != nullptr)
        player->onRecord = [this] { startRecording(); };

    setBounds (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr
                   ? juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea
                   : juce::Rectangle<int> (0, 0, 1200, 800));
    showSideBar (0);

    // The program's one mixer window; a content built without the application
    // (a test's) opens no windows of its own.
    if (SondrelApp::getApp() != nullptr && player != nullptr)
    {
        mixTableWindow = new MixTableWindow (*player, SondrelApp::getPluginFormatManager(), deviceManager);
        mixTableWindow->setUsingNativeTitleBar (true);
        mixTableWindow->setSize (1400, 200);
    }

    // The project begun with the program: quitting now loses nothing.
    if (document != nullptr)
        document->markUnchanged();
}

MainContentComponent::~MainContentComponent()
{
    settingsWindow = nullptr;
    // A running recording is closed and off the device before anything goes.
    removeRecorder();
    if (player != nullptr)
        player->onRecord = nullptr;

    // The audio thread stops reaching the player before anything it plays is deleted.
    shutdownAudio();
    pluginListWindow = nullptr;
    mixTableWindow = nullptr;

    if (document != nullptr)
    {
        document->removeChangeListener (canvas.get());
        document->removeListener (this);
        document->clearGestures();
        document->removeListener (canvas->getDrawingView());
        document->deleteAllParamEnvelopeEditors();
    }
    webBrowser = nullptr;
    closingBrowsers.clear();
    languageWindow = nullptr;
    automataWindow = nullptr;
    automataView = nullptr;
    settingsWindow = nullptr;
    settingsPanel = nullptr;
    canvas = nullptr;
    sideBar = nullptr;
    toolbar = nullptr;
}

void MainContentComponent::addDefaultTracks()
{
    if (player != nullptr && document != nullptr && player->getTrackGraphs().isEmpty())
        document->resetTracks();
}

//==============================================================================
MainContentComponent::Layout MainContentComponent::layoutFor (int width, int height, bool sideBarShown)
{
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
    if (webBrowser != nullptr)
        webBrowser->setBounds (layout.canvas);
    if (recordingThumbnail != nullptr)
        recordingThumbnail->setBounds (layout.canvas.getX() + 100, layout.canvas.getY() + 100,
                                       juce::jmax (layout.canvas.getWidth() - 200, 0), 180);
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
    return player;
}

void MainContentComponent::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    MainCommands::getAllCommands (commands);
}

void MainContentComponent::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    MainCommands::getCommandInfo (commandID, result);
}

bool MainContentComponent::perform (const InvocationInfo& info)
{
    if (sideBar != nullptr)
        sideBar->stopPreview();

    MainCommands::perform (*this, info.commandID);
    repaint();
    return true;
}

//==============================================================================
void MainContentComponent::newProject()
{
    auto* d = dialogs();
    if (d == nullptr)
        return;

    d->askOkCancel (TRANS ("Are you sure you want to delete all?"), {}, {}, {},
                    [safe = juce::Component::SafePointer<MainContentComponent> (this)] (bool ok)
                    {
                        if (ok && safe != nullptr)
                            safe->resetProject();
                    });
}

void MainContentComponent::requestQuit()
{
    fileDialogs.quitAfterAskingToSave ([safe = juce::Component::SafePointer<MainContentComponent> (this)]
    {
        if (safe != nullptr && safe->quitAction)
            safe->quitAction();
    });
}

void MainContentComponent::resetProject()
{
    if (document != nullptr)
        document->newProject();

    // A new project has no file.
    fileDialogs.setCurrentProjectFile ({});
    if (auto* app = SondrelApp::getApp())
        if (auto* window = app->getMainWindow())
            window->setName (app->getApplicationName());
}

void MainContentComponent::exportAudio()
{
    if (player != nullptr)
        player->stop (0);
    fileDialogs.exportAudio();
}

void MainContentComponent::projectReplaced()
{
    if (document == nullptr || canvas == nullptr)
        return;

    // The loaded display settings reach the panel and the views whether or not they differ.
    if (settingsPanel != nullptr)
        settingsPanel->setFromDisplaySettings (readDisplaySettings (document->getDisplaySettingsTree()));
    canvas->getDrawingView()->refreshGestureBounds();

    // The automaton panel adopts the project's settings; an entry holding a
    // refused value keeps the panel's own.
    if (automataView != nullptr)
    {
        juce::String error;
        if (! automataView->loadSettings (document->getAutomataSettingsTree(), error))
            warn (TRANS ("The automaton settings of the project were not used"), error);
    }
}

void MainContentComponent::showAutomataMessage (const juce::String& title, const juce::String& message)
{
    warn (title, message);
}

juce::Component* MainContentComponent::getGestureParent()
{
    return canvas != nullptr ? canvas->getDrawingView() : nullptr;
}

void MainContentComponent::generateGesturesFromAutomata()
{
    if (automataView != nullptr)
        automataView->launch();
}

void MainContentComponent::openAutomataSettings()
{
    auto* d = dialogs();
    if (d == nullptr)
        return;

    juce::Component::SafePointer<MainContentComponent> safe (this);
    d->chooseFile (ProjectFileDialogs::openAutomataSettingsChoice(), [safe] (juce::File file)
    {
        if (safe == nullptr || safe->automataView == nullptr || ! file.existsAsFile())
            return;

        juce::String error;
        if (! safe->automataView->openSettingsFile (file, error))
            warn (TRANS ("The automaton settings could not be opened"), error);
    });
}

void MainContentComponent::saveAutomataSettingsAs()
{
    auto* d = dialogs();
    if (d == nullptr)
        return;

    juce::Component::SafePointer<MainContentComponent> safe (this);
    d->chooseFile (ProjectFileDialogs::saveAutomataSettingsChoice(), [safe] (juce::File chosen)
    {
        if (safe == nullptr || safe->automataView == nullptr || chosen == juce::File())
            return;

        const auto target = AutomataSettingsView::settingsFileFor (chosen);
        safe->fileDialogs.confirmReplacing (chosen, target, [safe, target]
        {
            juce::String error;
            if (safe != nullptr && safe->automataView != nullptr && ! safe->automataView->saveSettingsFile (target, error))
                warn (TRANS ("The automaton settings were not saved"), error);
        });
    });
}

void MainContentComponent::projectFileChanged (const juce::File& file)
{
    if (auto* app = SondrelApp::getApp())
        app->setMainWindowTitle (file.getFileName());
}

void MainContentComponent::deleteSelectedGestures()
{
    if (document != nullptr && canvas != nullptr)
        document->deleteSelectedGestures (canvas->getDrawingView()->getLassoSelection().getItemArray());
}

void MainContentComponent::copySelectedGestures()
{
    if (document == nullptr || canvas == nullptr)
        return;

    // In the document's order, so that a paste keeps the order of the originals.
    const auto& selection = canvas->getDrawingView()->getLassoSelection();
    juce::Array<juce::ValueTree> entries;
    for (auto* gesture : document->getGestures())
        if (selection.isSelected (gesture) || (selection.getNumSelected() == 0 && gesture == document->getEditedGesture()))
            entries.add (gesture->getState().createCopy());

    if (! entries.isEmpty())
        gestureClipboard = entries;
}

void MainContentComponent::pasteGestures()
{
    if (document == nullptr || canvas == nullptr || gestureClipboard.isEmpty())
        return;

    // One step of its own, whatever the undo timer has gathered before.
    auto& undoManager = document->getUndoManager();
    undoManager.beginNewTransaction();
    const auto copies = document->pasteGestures (gestureClipboard, canvas->getPlayheadStartTime());
    undoManager.beginNewTransaction();

    juce::Array<Gesture*> pasted;
    for (auto* gesture : copies)
        pasted.add (gesture);
    canvas->getDrawingView()->selectOnly (pasted);
}

//==============================================================================
void MainContentComponent::startPlayback()
{
    stopRecording();
    if (player == nullptr || canvas == nullptr)
        return;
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
void MainContentComponent::startRecording()
{
    if (recorder != nullptr)
    {
        sendChangeMessage();
        return;
    }

    if (auto* d = dialogs())
        d->askOkCancel ("Do you want to record a sound?", "(Monophonic and clear sound is recommended)", {}, {},
                        [safe = juce::Component::SafePointer<MainContentComponent> (this)] (bool ok)
                        {
                            if (ok && safe != nullptr)
                                safe->beginRecording();
                        });
}

void MainContentComponent::beginRecording()
{
    if (recorder != nullptr)
    {
        sendChangeMessage();
        return;
    }

    recordingThumbnail = std::make_unique<RecordingThumbnail>();
    recorder = std::make_unique<AudioRecorder> (&recordingThumbnail->getAudioThumbnail());
    addAndMakeVisible (*recordingThumbnail);
    resized();

    const auto folder = getRecordedSoundsFolder();
    folder.createDirectory();
    const auto file = AudioRecorder::getNextRecordingFile (folder);
    recordingPath = file.getFullPathName();
    recordingThumbnail->setDisplayFullThumbnail (false);

    // Added to a running device, the recorder learns its rate and inputs at once.
    deviceManager.addAudioCallback (recorder.get());
    const auto result = recorder->startRecording (file);
    if (result != AudioRecorder::StartResult::recording)
    {
        removeRecorder();
        juce::String why;
        if (result == AudioRecorder::StartResult::noDevice)
            why = TRANS ("No audio device is running: nothing can be recorded.");
        else if (result == AudioRecorder::StartResult::noInput)
            why = TRANS ("The audio device has no input channel: nothing can be recorded.");
        else
            why = TRANS ("The recording file cannot be created:") + "\n" + recordingPath;
        warn (TRANS ("Recording"), why);
    }
    sendChangeMessage();
}

void MainContentComponent::stopRecording()
{
    if (recorder != nullptr)
    {
        removeRecorder();

        // The recording stays as it was when it can't be trimmed.
        juce::SharedResourcePointer<SharedAudioFormatManager> formats;
        if (SilenceTrimmer::trimRecording (getRecordingFile(), *formats) == SilenceTrimmer::Outcome::silent)
            warn (TRANS ("Recording"),
                  TRANS ("The recording holds only silence: check the input and its level in the settings.") + "\n"
                      + getRecordingFile().getFileName());
        if (document != nullptr)
            document->updateMaxPolyphony();
        if (sideBar != nullptr)
            sideBar->getTree (SideBar::recordingsTab).refresh();
    }
    sendChangeMessage();
}

void MainContentComponent::removeRecorder()
{
    if (recorder == nullptr)
        return;
    recorder->stop();
    deviceManager.removeAudioCallback (recorder.get());
    recorder = nullptr;
    if (recordingThumbnail != nullptr)
        removeChildComponent (recordingThumbnail.get());
    recordingThumbnail = nullptr;
}

void MainContentComponent::showSideBar (int tab)
{
    if (tab == 0 || tab == 1)
        rememberedLibraryTab = tab;
    sideBarShown = true;
    if (sideBar != nullptr)
    {
        sideBar->repaint();
        sideBar->setVisible (true);
        sideBar->getTabs().setCurrentTabIndex (tab);
    }
    if (settingsWindow != nullptr)
        settingsWindow->toFront (false);
    resized();
}

void MainContentComponent::hideSideBar()
{
    sideBarShown = false;
    if (sideBar != nullptr)
        sideBar->setVisible (false);
    resized();
}

//==============================================================================
juce::File MainContentComponent::getAboutPage()
{
    return getDocumentationFolder().getChildFile ("about.html");
}

juce::File MainContentComponent::getHelpPage()
{
    return getDocumentationFolder().getChildFile ("index.html");
}

void MainContentComponent::showAboutPage()
{
    showPage (getAboutPage());
}

void MainContentComponent::showHelpPage()
{
    showPage (getHelpPage());
}

void MainContentComponent::showPage (const juce::File& page)
{
    if (! page.existsAsFile())
    {
        warn (TRANS ("Page not found"), TRANS ("The documentation page is missing:") + "\n" + page.getFullPathName());
        return;
    }

    hideSideBar();
    if (settingsWindow != nullptr)
        settingsWindow->toFront (false);
    if (webBrowser == nullptr)
        webBrowser = std::make_unique<HelpBrowser>();
    if (webBrowser->getParentComponent() != this)
    {
        addChildComponent (*webBrowser);
        resized();
    }
    webBrowser->setVisible (true);
    webBrowser->toFront (false);
    webBrowser->showPage (page);
}

void MainContentComponent::hideWebBrowser()
{
    // Hidden, the embedded browser would keep a core busy: it goes with its
    // page, and a new one is made when a page is shown again. It leaves the
    // screen at once, and memory once it is safe to delete.
    if (webBrowser == nullptr)
        return;
    webBrowser->setVisible (false);
    removeChildComponent (webBrowser.get());
    auto* closing = closingBrowsers.add (webBrowser.release());
    closing->whenSafeToDelete ([safeThis = juce::Component::SafePointer<MainContentComponent> (this), closing]
    {
        if (safeThis != nullptr)
            safeThis->closingBrowsers.removeObject (closing);
    });
}

void MainContentComponent::showSettingsWindow (bool create)
{
    if (settingsWindow == nullptr)
    {
        if (! create || settingsPanel == nullptr)
            return;
        settingsWindow = std::make_unique<SettingsGUIWindow> (this, settingsPanel.get());
    }
    // Asked for, the window takes the keyboard focus; brought up along with another
    // action (a toolbar button), it leaves the focus where it is.
    settingsWindow->toFront (create);
}

void MainContentComponent::closeSettingsWindow()
{
    settingsWindow = nullptr;
}

void MainContentComponent::showSettingsWindowWithoutDevice()
{
    if (deviceManager.getCurrentAudioDevice() == nullptr)
        showSettingsWindow (true);
}

void MainContentComponent::showAutomataSettingsWindow()
{
    if (automataWindow != nullptr)
    {
        automataWindow->setVisible (true);
        automataWindow->toFront (true);
    }
}

void MainContentComponent::showLanguageWindow()
{
    if (languageWindow == nullptr)
        return;
    languageWindow->centreWithSize (300, 200);
    languageWindow->setResizable (true, false);
    languageWindow->setUsingNativeTitleBar (true);
    languageWindow->setVisible (true);
    languageWindow->toFront (true);
}

void MainContentComponent::retranslate()
{
    if (sideBar != nullptr)
        sideBar->retranslateTabs();
    if (automataView != nullptr)
        automataView->retranslate();
    if (automataWindow != nullptr)
        automataWindow->setName (TRANS (automatonWindowTitle));
    if (settingsPanel != nullptr)
        settingsPanel->retranslate();
    if (settingsWindow != nullptr)
        settingsWindow->setName (TRANS ("Settings"));
    if (pluginListWindow != nullptr)
        pluginListWindow->setName (TRANS ("Available Plugins"));
    if (canvas != nullptr)
        if (auto* strip = canvas->getParameterStrip())
            if (auto* chooser = strip->getChooser())
                chooser->setName (TRANS ("Select plugin parameter"));
    if (languageWindow != nullptr)
        languageWindow->retranslate();
}

MixTableWindow* MainContentComponent::getMixTableWindow() const
{
    return mixTableWindow.get();
}

void MainContentComponent::showMixTableWindow()
{
    if (mixTableWindow != nullptr)
    {
        mixTableWindow->setVisible (true);
        mixTableWindow->toFront (true);
    }
}

void MainContentComponent::showPluginListWindow()
{
    if (pluginListWindow == nullptr && player != nullptr)
        pluginListWindow = std::make_unique<AvailablePluginListWindow> (SondrelApp::getPluginFormatManager(),
                                                                        player->getKnownPluginList(),
                                                                        [this] { closePluginListWindow(); });
    if (pluginListWindow != nullptr)
        pluginListWindow->toFront (true);
}

void MainContentComponent::closePluginListWindow()
{
    pluginListWindow = nullptr;
}

