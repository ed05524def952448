/*
 * Starts and stops the application and hands its long-lived objects to the rest of the program.
 * initialise checks for a display, prepares folders, settings, the audio device, plug-in formats,
 * the document, the player and the main window, and records each one in the context it installs.
 * shutdown clears those entries and destroys the objects in an order that keeps each one's users
 * alive longer than it. The static accessors read the installed context, so they can only be used
 * between these two calls. The menu model builds each menu from command IDs, and setLanguage
 * registers the commands again so that their names follow the new translation.
 */
#include "model/DocumentContext.h"
#include "app/SondrelApp.h"
#include "app/DesktopAtoms.h"
#include "app/MainCommands.h"
#include "app/MainContentComponent.h"
#include "app/SideBar.h"
#include "audio/plugins/InternalPluginFormat.h"
#include "audio/SoundsPlayer.h"
#include "model/AudioMediator.h"
#include "base/Folders.h"
#include "model/Gesture.h"
#include "base/SharedAudioFormatManager.h"
#include "model/project/ProjectFile.h"

#include <iostream>
#include <mutex>

SondrelApp::SondrelApp() = default;
SondrelApp::~SondrelApp()
{
    // Only uninstalls the context if it is still this application's own, so a context installed by
    // another owner is left in place.
    if (DocumentContext::current() == &context)
        DocumentContext::install (nullptr);
}

void SondrelApp::initialise (const juce::String&)
{
    // Without a display no window can be made: say so and end.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        std::cerr << "Sondrel: no display to show its window on (is DISPLAY set?)" << std::endl;
        // A failing exit code, then quit() and return so that none of the setup below runs.
        setApplicationReturnValue (1);
        quit();
        return;
    }

    DesktopAtoms::ensure();
    useFontWithAllScripts();

    // From here on a SIGTERM or SIGHUP quits as the Quit command does.
    terminationSignals = std::make_unique<TerminationSignals>();

    // The context is filled in before it is installed, so every accessor finds its object from the
    // moment of install.
    context.commandManager = &commandManager;
    context.deviceManager = &deviceManager;
    context.pluginFormatManager = &formatManager;
    context.dialogs = &dialogs;
    DocumentContext::install (&context);

    // While this reference is held, one shared format manager stays alive for the objects created
    // below instead of being made and dropped again.
    juce::SharedResourcePointer<SharedAudioFormatManager> sharedFormats;

    // The user folders are created before the clean-ups below look inside them.
    createUserFolders();
    // Killed programs could not remove their temporary folders.
    removeAbandonedTempFolders();
    // Saves cut short by the end of an earlier run left their hidden files there.
    ProjectFile::removeLeftoversOfSavesIn (getProjectFilesFolder());

    juce::PropertiesFile::Options options;
    options.applicationName = "Juce Audio Plugin Host";
    options.filenameSuffix = "settings";
    options.folderName = {};
    options.osxLibrarySubFolder = "Preferences";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    // Changed settings are written to disk 3000 ms after the last change, as XML, in the current
    // user's own settings.
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    appProperties = std::make_unique<juce::ApplicationProperties>();
    appProperties->setStorageParameters (options);
    context.properties = appProperties.get();

    // No device is a normal case: the player then runs at its fallback rate.
    deviceManager.initialise (1, 2, nullptr, true, {}, nullptr);

    // The format manager takes ownership of both formats; the VST3 format is added first, then the
    // internal one.
    formatManager.addFormat (new juce::VST3PluginFormat());
    formatManager.addFormat (new InternalPluginFormat());

    displaySettings = std::make_unique<DisplaySettings>();
    context.displaySettings = displaySettings.get();

    audioMediator = std::make_unique<AudioMediator>();
    context.audioMediator = audioMediator.get();

    soundsPlayer = std::make_unique<SoundsPlayer> (deviceManager, formatManager);
    context.soundsPlayer = soundsPlayer.get();
    // The callback keeps a raw pointer to the document. shutdown destroys the player before the
    // document, so the callback never sees a document that is gone.
    soundsPlayer->onSampleRateChanged = [document = audioMediator.get()] { document->takeSoundsAtPlayerRate(); };

    // They join the known-plug-in list when the mixer restores it.
    soundsPlayer->getInternalPluginDescriptions().addArray (InternalPluginFormat().getDescriptions());

    // The window counts as missing until its constructor has returned.
    auto window = std::make_unique<MainWindow> (getApplicationName(), deviceManager, audioMediator.get());
    mainWindow = std::move (window);
    // getMainContent needs both mainWindow and mainContent to be set, so these two lines come
    // before registerCommands, which would otherwise find no content to register.
    context.mainContent = mainWindow->getContent();
    context.mainWindow = mainWindow.get();

    auto* content = mainWindow->getContent();
    registerCommands();
    content->addKeyListener (commandManager.getKeyMappings());
    // Keys that reach the window while nothing in it has the focus (a dialog or
    // window took it away with it) still run their commands.
    mainWindow->addKeyListener (commandManager.getKeyMappings());
    focusKeeper = std::make_unique<KeyboardFocusKeeper> (*mainWindow, *content);
    // Checks focusKeeper because the callback can run when the keeper is absent; shutdown removes
    // the callback before it destroys the keeper.
    dialogs.setAfterClosing ([this] { if (focusKeeper != nullptr) focusKeeper->dialogClosed(); });
    content->grabKeyboardFocus();
    // Commands that no focused component handles go first to the main content.
    commandManager.setFirstCommandTarget (content);
}

void SondrelApp::shutdown()
{
    // Removing the callback first means no dialog closing during teardown can reach the focus
    // keeper while it is being destroyed.
    dialogs.setAfterClosing (nullptr);
    if (mainWindow != nullptr)
    {
        mainWindow->removeKeyListener (commandManager.getKeyMappings());
        if (auto* content = mainWindow->getContent())
            content->removeKeyListener (commandManager.getKeyMappings());
    }

    // The focus keeper refers to the window and its content, so it goes before them.
    focusKeeper = nullptr;
    // With these entries cleared, getMainContent returns null while the window is destroyed.
    context.mainWindow = nullptr;
    context.mainContent = nullptr;
    mainWindow = nullptr;

    context.soundsPlayer = nullptr;
    // The player goes before the document its sample-rate callback points to.
    soundsPlayer = nullptr;

    context.audioMediator = nullptr;
    audioMediator = nullptr;

    deleteTempFolder();
    // Termination signals stay handled until the very end of shutdown.
    terminationSignals = nullptr;
}

void SondrelApp::systemRequestedQuit()
{
    // The main window's close button comes here too: all ask about unsaved changes.
    if (auto* content = getMainContent())
        content->requestQuit();
    else
        quit();
}

SondrelApp* SondrelApp::getApp()
{
    // Returns null when the running application object is not a SondrelApp.
    return dynamic_cast<SondrelApp*> (juce::JUCEApplicationBase::getInstance());
}

namespace
{
// The accessors below that return references need an installed context and dereference it; a debug
// build stops at the assertion when none is installed.
AppContext& requireContext()
{
    auto* context = AppContext::current();
    jassert (context != nullptr);
    return *context;
}
} // namespace

AudioMediator* SondrelApp::getAudioMediator()
{
    return DocumentContext::getAudioMediator();
}

SoundsPlayer* SondrelApp::getSoundsPlayer()
{
    return DocumentContext::getSoundsPlayer();
}

juce::AudioDeviceManager& SondrelApp::getAudioDeviceManager()
{
    return *requireContext().deviceManager;
}

juce::AudioPluginFormatManager& SondrelApp::getPluginFormatManager()
{
    return *requireContext().pluginFormatManager;
}

juce::ApplicationProperties* SondrelApp::getApplicationProperties()
{
    return AppContext::getApplicationProperties();
}

juce::ApplicationCommandManager& SondrelApp::getCommandManager()
{
    return *requireContext().commandManager;
}

DisplaySettings* SondrelApp::getDisplaySettings()
{
    return DocumentContext::getDisplaySettings();
}

int SondrelApp::getToolMode()
{
    return AppContext::getToolMode();
}

void SondrelApp::setToolMode (int mode)
{
    AppContext::setToolMode (mode);
}

Dialogs& SondrelApp::getDialogs()
{
    return *requireContext().dialogs;
}

MainContentComponent* SondrelApp::getMainContent()
{
    auto* context = AppContext::current();
    // Checks mainWindow as well as mainContent, so the result is already null once shutdown has
    // cleared the window entry.
    return context != nullptr && context->mainWindow != nullptr ? dynamic_cast<MainContentComponent*> (context->mainContent) : nullptr;
}

DisplayArea* SondrelApp::getDisplayArea()
{
    auto* content = getMainContent();
    return content != nullptr ? content->getDisplayArea() : nullptr;
}

MixTableWindow* SondrelApp::getMixTableWindow()
{
    auto* content = getMainContent();
    return content != nullptr ? content->getMixTableWindow() : nullptr;
}

AutomataSettingsView* SondrelApp::getAutomataSettingsView()
{
    auto* content = getMainContent();
    return content != nullptr ? content->getAutomataSettingsView() : nullptr;
}

SettingsGUI* SondrelApp::getSettingsGUI()
{
    auto* content = getMainContent();
    return content != nullptr ? content->getSettingsGUI() : nullptr;
}

juce::OwnedArray<Gesture>* SondrelApp::getGestures()
{
    auto* document = getAudioMediator();
    return document != nullptr ? &document->getGestures() : nullptr;
}

void SondrelApp::setLanguage (const juce::String& name)
{
    language = name;

    // "English" removes the mappings, so TRANS gives back the original strings. For French or
    // Greek with no translation file present, the previous mappings stay in place; any other name
    // only changes the stored language.
    if (name == "English")
    {
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }
    else if (name == "French" || name == "Greek")
    {
        auto file = getLanguagesFolder().getChildFile (name == "French" ? "fr.txt" : "gr.txt");
        if (file.existsAsFile())
            juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (file, true));
    }

    if (auto* content = getMainContent())
    {
        content->retranslate();
        // The command manager keeps the names it was given: they are fetched again.
        getCommandManager().clearCommands();
        registerCommands();
        content->setWantsKeyboardFocus (true);
    }
    if (mainWindow != nullptr)
        if (auto* menu = mainWindow->getMenuModel())
            menu->menuItemsChanged();
}

void SondrelApp::registerCommands()
{
    auto& commands = getCommandManager();
    // Registers only the targets that exist, so calling this before the window or the player is
    // made registers fewer commands.
    if (auto* content = getMainContent())
        commands.registerAllCommandsForTarget (content);
    if (auto* player = getSoundsPlayer())
        commands.registerAllCommandsForTarget (player);
}

void SondrelApp::useFontWithAllScripts()
{
    // The interface speaks French and Greek: its default font must have their letters.
    static constexpr const char* fontName = "DejaVu Sans";
    // When the font is not installed, the look-and-feel keeps its own default font.
    if (juce::Font::findAllTypefaceNames().contains (fontName))
        juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName (fontName);
}

void SondrelApp::setMainWindowTitle (const juce::String& fileName)
{
    // Gives, for example, "Sondrel3 : song" for the file name "song".
    if (mainWindow != nullptr)
        mainWindow->setName (getApplicationName() + " : " + fileName);
}

//==============================================================================
juce::StringArray SondrelApp::MainMMenu::getMenuBarNames()
{
    // The order of these names must stay the same as the order of the lists in getMenuForIndex:
    // index 2, "Play", gives play, stop and record.
    return { TRANS ("File"), TRANS ("Edit"), TRANS ("Play"), TRANS ("View"),
             TRANS ("Help"), TRANS ("Settings"), TRANS ("Plugins"), TRANS ("Automata") };
}

juce::PopupMenu SondrelApp::MainMMenu::getMenuForIndex (int index, const juce::String&)
{
    // 0 stands for a separator. Commands appear once registered.
    using C = MainCommands;
    using P = SoundsPlayer;
    // Built once, on the first call. Each inner list is one menu, at the same index as its name.
    static const std::vector<std::vector<int>> menus = {
        { C::newProject, 0, C::openProject, C::saveProject, C::saveProjectAs, C::renderProject, 0, C::quit },
        { C::undo, C::redo, 0, C::deleteGesture, C::copyGesture, C::pasteGesture },
        { P::playCommand, P::stopCommand, P::recordCommand },
        { C::soundsLibrary, C::synthesisLibrary, C::recordings, C::gesturesList, C::closeSideBar },
        { C::about, C::help },
        { C::settings },
        { C::showPluginTracks, C::showPluginList },
        { C::automataSettings, C::openAutomataSettings, C::saveAutomataSettings },
    };

    juce::PopupMenu menu;
    auto* context = AppContext::current();
    // An index out of range, or no command manager yet, gives an empty menu rather than an error.
    if (index < 0 || index >= (int) menus.size() || context == nullptr || context->commandManager == nullptr)
        return menu;

    for (int id : menus[(size_t) index])
    {
        if (id == 0)
            menu.addSeparator();
        else if (context->commandManager->getCommandForID (id) != nullptr)
            menu.addCommandItem (context->commandManager, id);
    }
    return menu;
}

//==============================================================================
SondrelApp::MainWindow::MainWindow (const juce::String& name, juce::AudioDeviceManager& devices, AudioMediator* document)
    : juce::DocumentWindow (name, juce::Colour (0xffd3d3d3), juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
    content = std::make_unique<MainContentComponent> (devices, document);
    // The window does not own the content; the content's unique_ptr in this class does. The true
    // argument sizes the window to fit its content.
    setContentNonOwned (content.get(), true);
    setResizable (true, true);
    menuModel = std::make_unique<MainMMenu>();
    setMenuBar (menuModel.get());
    // Centres the window at its content's size, 40 pixels shorter.
    centreWithSize (getWidth(), getHeight() - 40);
    setVisible (true);
    // Runs only once the window is visible.
    content->showSettingsWindowWithoutDevice();
}

SondrelApp::MainWindow::~MainWindow()
{
    // The menu bar refers to its model: detach it before the model goes.
    setMenuBar (nullptr);
    // The content is detached from the window before its unique_ptr deletes it, and the menu model
    // goes last, after the menu bar has let it go.
    clearContentComponent();
    content = nullptr;
    menuModel = nullptr;
}

void SondrelApp::MainWindow::closeButtonPressed()
{
    // The close button takes the same path as a quit request from the system, including the
    // question about unsaved changes.
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

//==============================================================================
bool isTouchInput()
{
    static std::once_flag once;
    static bool touch = false;
    // call_once makes the first caller on any thread do the check; every later call returns that
    // same answer, even if the input source changes.
    std::call_once (once, []
    {
        touch = juce::Desktop::getInstance().getMainMouseSource().isTouch();
    });
    return touch;
}
