#include "app/MainContentComponent.h"
#include "app/canvas/DisplayArea.h"
#include "app/DraxelToolbar.h"
#include "app/SideBar.h"
#include "app/SondrelApp.h"
#include "audio/SoundsPlayer.h"
#include "model/AudioMediator.h"
#include "model/Folders.h"
#include "model/Keys.h"

namespace
{
constexpr int ctrl = juce::ModifierKeys::commandModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;

Dialogs* dialogs()
{
    auto* context = AppContext::current();
    return context != nullptr ? context->dialogs : nullptr;
}

void warn (const juce::String& title, const juce::String& message)
{
    if (auto* d = dialogs())
        d->showMessage (Dialogs::Icon::warning, title, message);
}
} // namespace

const std::vector<MainContentComponent::CommandEntry>& MainContentComponent::getCommandTable()
{
    static const std::vector<CommandEntry> table = {
        { 103, "New Project...", "Clear all and start fresh", "file", 'n', ctrl, true },
        { 100, "Open Project...", "Select a project to open", "file", 'o', ctrl, true },
        { 101, "Save", "Save the current project", "file", 's', ctrl, true },
        { 102, "Save Project As...", "Save the current project", "file", 's', ctrl | shift, true },
        { 104, "Render Project...", "Export the piece into an audio file", "file", 'r', ctrl, true },
        { 105, "Quit...", "Quit Application", "file", 'q', ctrl, true },
        { 200, "Undo", "Undo the last step", "edit", 'z', ctrl, true },
        { 201, "Redo", "Redo the last undo step", "edit", 'z', ctrl | shift, true },
        { 202, "Delete", "Delete the selected gesture", "edit", juce::KeyPress::backspaceKey, 0, true },
        { 203, "Copy", "Copy the selected gesture", "edit", 'c', ctrl, true },
        { 204, "Paste", "Paste the gesture in the clipboard", "edit", 'v', ctrl, true },
        { 500, "Sounds Library", "Open Sounds Library", "view", '1', ctrl, true },
        { 501, "Synthesis Library", "Open Synthesis Library", "view", '2', ctrl, true },
        { 502, "Recordings", "Show the list of recordings", "view", '3', ctrl, true },
        { 503, "Gestures List", "Shows a list of gestures", "view", '4', ctrl, true },
        { 504, "Close Sidebar", "Closes the sidebar", "view", 'w', ctrl, true },
        { 600, "About", "Show information about the program", "help", 0, 0, true },
        { 601, "Help", "Show help how to use the program", "help", 0, 0, true },
        { 700, "Settings", "Show program settings", "Settings", 0, 0, true },
        { 800, "Show Plugin Tracks", "Show Plugin Tracks", "Plugins", 0, 0, true },
        { 801, "Add Plugin", "Add plugin to the audio chain", "Plugins", 0, 0, false },
        { 802, "Delete Plugin", "Delete all plugins", "Plugins", 0, 0, false },
        { 803, "Show Plugin List", "Show plugin list", "Plugins", 0, 0, true },
        { 900, "Automata Settings", "Show automata settings for event generation", "automata", 0, 0, true },
        { 901, "Open Automata Settings", "choose a settings file to open", "automata", 0, 0, true },
        { 902, "Save Automata Settings", "Saves the settings of the automata window", "automata", 0, 0, true },
        { 1000, "Language Options", "Open language options", "language", 0, 0, false },
    };
    return table;
}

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
        document->addChangeListener (canvas.get());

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
        document->clearGestures();
        document->deleteAllParamEnvelopeEditors();
    }
    webBrowser = nullptr;
    canvas = nullptr;
    sideBar = nullptr;
    toolbar = nullptr;
}

void MainContentComponent::addDefaultTracks()
{
    if (player == nullptr || document == nullptr || ! player->getTrackGraphs().isEmpty())
        return;

    auto tracks = document->getTracksTree();
    for (int number : { 0, 1 })
    {
        player->createTrack (number);
        if (! document->getTrackTree (number).isValid())
            tracks.appendChild (juce::ValueTree (Keys::Track, { { Keys::TrackNumber, number }, { Keys::TrackOnOff, true } }),
                                nullptr);
    }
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
    for (auto& entry : getCommandTable())
        if (entry.registered)
            commands.add (entry.id);
}

void MainContentComponent::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    for (auto& entry : getCommandTable())
    {
        if (entry.id == commandID)
        {
            result.setInfo (TRANS (entry.name), TRANS (entry.description), entry.category, 0);
            if (entry.keyCode != 0)
                result.addDefaultKeypress (entry.keyCode, juce::ModifierKeys (entry.modifiers));
            return;
        }
    }
}

bool MainContentComponent::perform (const InvocationInfo& info)
{
    if (sideBar != nullptr)
        sideBar->stopPreview();

    switch (info.commandID)
    {
        case 100: openProject(); break;
        case 101: saveProject(); break;
        case 102: saveProjectAs(); break;
        case 103: newProject(); break;
        case 104: exportAudio(); break;
        case 105:
            if (auto* app = juce::JUCEApplication::getInstance())
                app->systemRequestedQuit();
            break;
        case 200:
            if (document != nullptr)
                document->getUndoManager().undo();
            break;
        case 201:
            if (document != nullptr)
                document->getUndoManager().redo();
            break;
        case 202:
            if (document != nullptr)
                document->deleteSelectedGestures();
            break;
        case 500: showSideBar (0); break;
        case 501: showSideBar (1); break;
        case 502: showSideBar (2); break;
        case 503: showSideBar (3); break;
        case 504: hideSideBar(); break;
        case 600: showAboutPage(); break;
        case 601: showHelpPage(); break;
        case 700: showSettingsWindow (true); break;
        case 800: showMixTableWindow(); break;
        case 803: showPluginListWindow(); break;
        case 900: showAutomataSettingsWindow(); break;
        case 901: openAutomataSettings(); break;
        case 902: saveAutomataSettingsAs(); break;
        default: break;
    }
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
    // Nothing the audio thread walks is deleted before it is out of its reach:
    // the transport stops, the tracks leave the mix, then they are deleted.
    if (player != nullptr)
        player->setTransportState (SoundsPlayer::stopped);

    if (document != nullptr)
    {
        document->clearGestures();
        document->deleteAllParamEnvelopeEditors();
        document->getTracksTree().removeAllChildren (nullptr);
    }

    if (player != nullptr)
    {
        player->removeAllTracksFromMix();
        while (! player->getTrackGraphs().isEmpty())
            player->removeTrackGraph (player->getTrackGraphs().getLast());
    }
    addDefaultTracks();

    // A new project has no file and no history.
    projectPath.clear();
    if (document != nullptr)
        document->getUndoManager().clearUndoHistory();
    if (auto* app = SondrelApp::getApp())
        if (auto* window = app->getMainWindow())
            window->setName (app->getApplicationName());
}

void MainContentComponent::openProject()
{
    auto* d = dialogs();
    if (d == nullptr)
        return;

    juce::Component::SafePointer<MainContentComponent> safe (this);
    d->askOkCancel (TRANS ("Are you sure you want to delete all?"), {}, {}, {}, [safe, d] (bool)
    {
        if (safe == nullptr)
            return;

        // The open project is replaced only once the chosen file has loaded.
        d->chooseFileToOpen (TRANS ("Open Sondrel Project..."), getProjectFilesFolder(), "*.yarvxml", [safe] (juce::File file)
        {
            if (safe == nullptr || ! file.existsAsFile() || safe->document == nullptr)
                return;

            juce::String error;
            if (safe->document->loadProject (file, error))
                safe->projectPath = file.getFullPathName();
            else
                warn (TRANS ("The project could not be opened"), error);
        });
    });
}

void MainContentComponent::saveProject()
{
    const juce::File current (projectPath.isNotEmpty() && juce::File::isAbsolutePath (projectPath) ? juce::File (projectPath)
                                                                                                   : juce::File());
    if (current != juce::File() && current.existsAsFile())
        writeProjectTo (current);
    else
        saveProjectAs();
}

void MainContentComponent::saveProjectAs()
{
    auto* d = dialogs();
    if (d == nullptr)
        return;

    juce::Component::SafePointer<MainContentComponent> safe (this);
    d->chooseFileToSave (TRANS ("Save Sondrel Project..."), getProjectFilesFolder(), "*.yarvxml", [safe] (juce::File chosen)
    {
        if (safe == nullptr || chosen == juce::File())
            return;

        const auto target = chosen.withFileExtension ("yarvxml");
        safe->confirmReplacing (chosen, target, [safe, target]
        {
            if (safe != nullptr)
                safe->writeProjectTo (target);
        });
    });
}

void MainContentComponent::writeProjectTo (const juce::File& file)
{
    if (document == nullptr)
        return;

    juce::String error;
    if (document->saveProject (file, error))
        projectPath = file.getFullPathName();
    else
        warn (TRANS ("The project was not saved"), error);
}

void MainContentComponent::confirmReplacing (const juce::File& chosen, const juce::File& target, std::function<void()> write)
{
    auto* d = dialogs();
    if (target == chosen || ! target.exists() || d == nullptr)
    {
        write();
        return;
    }

    d->askOkCancel (TRANS ("File already exists"),
                    TRANS ("There is already a file called:") + "\n" + target.getFullPathName() + "\n\n"
                        + TRANS ("Are you sure you want to overwrite it?"),
                    TRANS ("Overwrite"), TRANS ("Cancel"),
                    [write] (bool ok)
                    {
                        if (ok)
                            write();
                    });
}

//==============================================================================
juce::File MainContentComponent::exportFileFor (const juce::File& chosen)
{
    const auto path = chosen.getFullPathName();
    const int dot = path.lastIndexOfChar ('.');
    const int separator = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    const auto extension = dot > separator ? path.substring (dot) : juce::String();

    for (auto* known : { ".wav", ".aif", ".ogg" })
        if (extension.equalsIgnoreCase (known))
            return chosen;

    return juce::File (path + ".wav");
}

void MainContentComponent::exportAudio()
{
    if (player != nullptr)
        player->stop (0);

    auto* d = dialogs();
    if (d == nullptr)
        return;

    juce::Component::SafePointer<MainContentComponent> safe (this);
    d->chooseFileToSave (TRANS ("Export Audio..."), getUserSoundsFolder(), "*.wav;*.aif;*.ogg", [safe] (juce::File chosen)
    {
        if (safe == nullptr || chosen == juce::File())
            return;

        const auto target = exportFileFor (chosen);
        safe->confirmReplacing (chosen, target, [safe, target]
        {
            if (safe == nullptr || safe->player == nullptr)
                return;

            const float start = safe->document != nullptr ? safe->document->getEarliestGestureTime() : 0.0f;
            if (! safe->player->renderToFile (target, start))
                warn (TRANS ("The piece was not rendered"),
                      TRANS ("Writing the audio file failed:") + "\n" + target.getFullPathName());
        });
    });
}

//==============================================================================
void MainContentComponent::openAutomataSettings()
{
    auto* d = dialogs();
    if (d == nullptr)
        return;

    juce::Component::SafePointer<MainContentComponent> safe (this);
    d->chooseFileToOpen (TRANS ("Open Automata Settings..."), getProjectFilesFolder(), "*.ayarvxml", [safe] (juce::File file)
    {
        if (safe == nullptr || safe->document == nullptr || ! file.existsAsFile())
            return;

        juce::String error;
        auto settings = safe->document->loadAutomataSettings (file, error);
        if (! settings.isValid())
            warn (TRANS ("The automaton settings could not be opened"), error);
        // The automaton panel adopts the settings once it exists.
    });
}

void MainContentComponent::saveAutomataSettingsAs()
{
    auto* d = dialogs();
    if (d == nullptr)
        return;

    // The automaton panel's settings tree is written here once the panel exists;
    // without one there is nothing to write.
    d->chooseFileToSave (TRANS ("Save Automata Settings..."), getProjectFilesFolder(), "*.ayarvxml", [] (juce::File) {});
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
    // On Linux the browser's embedded native window ignores visibility; it is
    // only unmapped when the browser leaves the window.
    if (webBrowser != nullptr)
    {
        webBrowser->setVisible (false);
        removeChildComponent (webBrowser.get());
    }
}

// The settings, plug-in list, mixer and automaton windows are shown here once they exist.
void MainContentComponent::showSettingsWindow (bool) {}
void MainContentComponent::showPluginListWindow() {}
void MainContentComponent::showMixTableWindow() {}
void MainContentComponent::showAutomataSettingsWindow() {}
