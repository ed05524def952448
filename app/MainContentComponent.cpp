#include "app/MainContentComponent.h"
#include "app/canvas/DisplayArea.h"
#include "app/DraxelToolbar.h"
#include "app/MainCommands.h"
#include "app/SideBar.h"
#include "app/SondrelApp.h"
#include "audio/SoundsPlayer.h"
#include "model/AudioMediator.h"
#include "model/Folders.h"
#include "model/Keys.h"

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
} // namespace

//==============================================================================
MainContentComponent::MainContentComponent (juce::AudioDeviceManager& devices, AudioMediator* doc)
    : juce::AudioAppComponent (devices), document (doc), player (SondrelApp::getSoundsPlayer())
{
    setOpaque (true);
    setWantsKeyboardFocus (true);

    // The mixer window's place: it makes the tracks once it exists.
    addDefaultTracks();

    canvas = std::make_unique<DisplayArea>();
    addAndMakeVisible (*canvas);

    sideBar = std::make_unique<SideBar> (document);
    addAndMakeVisible (*sideBar);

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

    setBounds (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr
                   ? juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea
                   : juce::Rectangle<int> (0, 0, 1200, 800));
    showSideBar (0);
}

MainContentComponent::~MainContentComponent()
{
    // The audio thread stops reaching the player before anything it plays is deleted.
    shutdownAudio();

    if (document != nullptr)
    {
        document->removeChangeListener (canvas.get());
        document->removeListener (this);
        document->clearGestures();
        document->removeListener (canvas->getDrawingView());
        document->deleteAllParamEnvelopeEditors();
    }
    webBrowser = nullptr;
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

    // The loaded display settings reach the views whether or not they differ.
    const auto settings = readDisplaySettings (document->getDisplaySettingsTree());
    canvas->setDisplaySettings (settings);
    canvas->getDrawingView()->setDisplaySettings (settings);
    canvas->getDrawingView()->refreshGestureBounds();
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

//==============================================================================
void MainContentComponent::startPlayback()
{
    if (player == nullptr || canvas == nullptr)
        return;
    player->setPlayheadSeconds (canvas->getPlayheadStartTime());
    player->setTransportState (SoundsPlayer::playing);
}

void MainContentComponent::stopPlayback()
{
    if (player != nullptr && canvas != nullptr)
        player->stop ((int) canvas->getPlayheadStartTime());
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
    if (webBrowser == nullptr)
        webBrowser = std::make_unique<juce::WebBrowserComponent>();
    if (webBrowser->getParentComponent() != this)
    {
        addChildComponent (*webBrowser);
        resized();
    }
    webBrowser->setVisible (true);
    webBrowser->toFront (false);
    webBrowser->goToURL (juce::URL (page).toString (false));
}

void MainContentComponent::hideWebBrowser()
{
    // Hidden, the embedded browser would keep a core busy: it goes with its
    // page, and a new one is made when a page is shown again.
    webBrowser = nullptr;
}

// The settings, plug-in list, mixer and automaton windows are shown here once they exist.
void MainContentComponent::showSettingsWindow (bool) {}
void MainContentComponent::showPluginListWindow() {}
void MainContentComponent::showMixTableWindow() {}
void MainContentComponent::showAutomataSettingsWindow() {}
