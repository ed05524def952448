#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include "app/AutomataPanel.h"
#include "app/GestureClipboard.h"
#include "app/HelpPages.h"
#include "app/ProjectActions.h"
#include "app/RecordingSession.h"
#include "app/SecondaryWindows.h"
#include "model/AudioMediator.h"

class AudioMediator;
class SoundsPlayer;
class DisplayArea;
class MixTableWindow;
class SettingsWindow;
class AvailablePluginListWindow;
class SettingsGUI;
class SettingsGUIWindow;
class LanguageSettingsWindow;
class DraxelToolbar;
class SideBar;
class AudioRecorder;
class RecordingThumbnail;

// The main window's content: lays out the toolbar, the side bar and the canvas
// (with the help pages over it), feeds the audio device from the player and
// performs the commands of MainCommands. What the commands do lives in the
// parts it owns: the project actions with the file dialogs, the gesture
// clipboard, the recording, the secondary windows, the help pages and the
// automaton panel. It installs the drawing view as a listener of the document
// and sets the window's title when the project's file changes.
class MainContentComponent : public juce::AudioAppComponent,
                             public juce::ApplicationCommandTarget,
                             public juce::DragAndDropContainer,
                             public juce::ChangeBroadcaster,
                             private AudioMediator::Listener
{
public:
    MainContentComponent (juce::AudioDeviceManager& deviceManager, AudioMediator* document);
    ~MainContentComponent() override;

    // juce::Component
    void paint (juce::Graphics& g) override;
    void resized() override;

    // juce::AudioSource: every block goes to the player, silence while it renders to a file.
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill) override;

    // juce::ApplicationCommandTarget: the commands of MainCommands, and the player's
    // play and stop, which end a running recording first (MainCommands::performTransport).
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    DisplayArea* getDisplayArea() const { return canvas.get(); }
    DraxelToolbar* getToolbar() const { return toolbar.get(); }
    SideBar* getSideBar() const { return sideBar.get(); }
    MixTableWindow* getMixTableWindow() const { return windows != nullptr ? windows->getMixTableWindow() : nullptr; }
    AutomataSettingsView* getAutomataSettingsView() const { return automata != nullptr ? automata->getView() : nullptr; }
    SettingsWindow* getAutomataSettingsWindow() const { return automata != nullptr ? automata->getWindow() : nullptr; }
    SettingsGUI* getSettingsGUI() const { return settingsPanel.get(); }

    AudioMediator* getDocument() const { return document; }

    // Project files.
    void openProject() { project.getFileDialogs().openProject(); }
    void saveProject() { project.getFileDialogs().saveProject(); }
    void saveProjectAs() { project.getFileDialogs().saveProjectAs(); }
    void setCurrentProjectFile (const juce::String& path) { project.getFileDialogs().setCurrentProjectFile (path); }
    juce::String getCurrentProjectFile() const { return project.getFileDialogs().getCurrentProjectFile(); }
    void newProject() { project.newProject(); }
    // Quit, the main window's close button and the system's quit request: with
    // unsaved changes it asks first (save, discard or cancel), then ends the program.
    void requestQuit() { project.requestQuit(); }
    // What ends the program: the application's quit unless a test sets another.
    void setQuitAction (std::function<void()> action) { project.setQuitAction (std::move (action)); }
    // Empties the project at once: stops the transport, removes the gestures, the
    // parameter curves and the tracks, and starts again with tracks 0 and 1.
    void resetProject() { project.resetProject(); }

    void exportAudio() { project.exportAudio(); }
    static juce::File exportFileFor (const juce::File& chosen) { return ProjectFileDialogs::exportFileFor (chosen); }

    void openAutomataSettings() { automata->openSettings(); }
    void saveAutomataSettingsAs() { automata->saveSettingsAs(); }
    // Draws the gestures of the automaton's current settings.
    void generateGesturesFromAutomata() { automata->generateGestures(); }

    // Removes the drawing view's selection, or else the edited gesture.
    void deleteSelectedGestures() { clipboard->deleteSelected(); }
    // Keeps copies of the entries of the drawing view's selection, or else of the
    // edited gesture, in the program's own clipboard; with neither it stays as it was.
    void copySelectedGestures() { clipboard->copySelected(); }
    // Adds copies of the clipboard's gestures from the playhead's start time on,
    // their offsets in time kept, as one undo step, and selects them.
    void pasteGestures() { clipboard->paste(); }
    const juce::Array<juce::ValueTree>& getGestureClipboard() const { return clipboard->getEntries(); }

    // Both end a running recording first.
    void startPlayback();
    void stopPlayback();

    // Recording from the device's first input into the recorded-sounds folder:
    // start asks first; stop trims the recording's silences and shows it in the
    // side bar's Recordings tab. Both send a change message.
    void startRecording() { recording->start(); }
    void stopRecording() { recording->stop(); }
    bool isRecording() const { return recording->isRecording(); }
    juce::File getRecordingFile() const { return recording->getRecordingFile(); }
    AudioRecorder* getRecorder() const { return recording->getRecorder(); }
    RecordingThumbnail* getRecordingThumbnail() const { return recording->getThumbnail(); }

    void showSideBar (int tab);
    void hideSideBar();
    bool isSideBarShown() const { return sideBarShown; }
    int getRememberedLibraryTab() const { return rememberedLibraryTab; }

    // The local help pages, shown in the embedded browser (made on first use).
    void showAboutPage() { helpPages->showPage (getAboutPage()); }
    void showHelpPage() { helpPages->showPage (getHelpPage()); }
    void hideWebBrowser() { helpPages->hide(); }
    static juce::File getAboutPage() { return HelpPages::getAboutPage(); }
    static juce::File getHelpPage() { return HelpPages::getHelpPage(); }

    // Brings the settings window to the front, creating it first when there is none and create is true.
    void showSettingsWindow (bool create);
    // Deletes the settings window; the panel stays, with its values.
    void closeSettingsWindow() { windows->closeSettingsWindow(); }
    SettingsGUIWindow* getSettingsWindow() const { return windows != nullptr ? windows->getSettingsWindow() : nullptr; }
    // Shows the settings window when the device manager has no open device, so
    // that the user can choose one. The main window calls it once it is built.
    void showSettingsWindowWithoutDevice() { windows->showSettingsWindowWithoutDevice(); }
    void showPluginListWindow() { windows->showPluginListWindow(); }
    void closePluginListWindow() { windows->closePluginListWindow(); }
    AvailablePluginListWindow* getPluginListWindow() const { return windows != nullptr ? windows->getPluginListWindow() : nullptr; }
    void showMixTableWindow() { windows->showMixTableWindow(); }
    void showAutomataSettingsWindow() { automata->showWindow(); }
    void showLanguageWindow() { windows->showLanguageWindow(); }
    LanguageSettingsWindow* getLanguageWindow() const { return windows != nullptr ? windows->getLanguageWindow() : nullptr; }

    // After a language change: the side bar's tabs and button, the panels' labels
    // and the secondary windows' titles in the current language.
    void retranslate();

    // Areas of the toolbar, the side bar and the canvas for a content of that size.
    struct Layout
    {
        juce::Rectangle<int> toolbar, sideBar, canvas;
    };
    static Layout layoutFor (int width, int height, bool sideBarShown);

private:
    void projectFileChanged (const juce::File& file) override;
    void projectReplaced() override;

    AudioMediator* document;
    SoundsPlayer* player;
    ProjectActions project { document, player };
    std::unique_ptr<DraxelToolbar> toolbar;
    std::unique_ptr<DisplayArea> canvas;
    std::unique_ptr<SideBar> sideBar;
    std::unique_ptr<GestureClipboard> clipboard;
    std::unique_ptr<HelpPages> helpPages;
    std::unique_ptr<AutomataPanel> automata;
    std::unique_ptr<SettingsGUI> settingsPanel;
    std::unique_ptr<SecondaryWindows> windows;
    std::unique_ptr<RecordingSession> recording;
    bool sideBarShown = false;
    int rememberedLibraryTab = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};
