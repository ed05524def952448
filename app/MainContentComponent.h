#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include "app/HelpBrowser.h"
#include "app/ProjectFileDialogs.h"
#include "automata/AutomataSettingsView.h"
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
// (with the help browser over it), feeds the audio device from the player,
// performs the commands of MainCommands, and runs the file dialogs through
// ProjectFileDialogs. It installs the drawing view as a listener of the
// document and sets the window's title when the project's file changes.
class MainContentComponent : public juce::AudioAppComponent,
                             public juce::ApplicationCommandTarget,
                             public juce::DragAndDropContainer,
                             public juce::ChangeBroadcaster,
                             private AudioMediator::Listener,
                             public AutomataSettingsView::Host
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

    // juce::ApplicationCommandTarget
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    DisplayArea* getDisplayArea() const { return canvas.get(); }
    DraxelToolbar* getToolbar() const { return toolbar.get(); }
    SideBar* getSideBar() const { return sideBar.get(); }
    MixTableWindow* getMixTableWindow() const;
    AutomataSettingsView* getAutomataSettingsView() const { return automataView.get(); }
    SettingsWindow* getAutomataSettingsWindow() const { return automataWindow.get(); }
    SettingsGUI* getSettingsGUI() const { return settingsPanel.get(); }

    AudioMediator* getDocument() const { return document; }

    // Project files.
    void openProject() { fileDialogs.openProject(); }
    void saveProject() { fileDialogs.saveProject(); }
    void saveProjectAs() { fileDialogs.saveProjectAs(); }
    void setCurrentProjectFile (const juce::String& path) { fileDialogs.setCurrentProjectFile (path); }
    juce::String getCurrentProjectFile() const { return fileDialogs.getCurrentProjectFile(); }
    void newProject();
    // Quit, the main window's close button and the system's quit request: with
    // unsaved changes it asks first (save, discard or cancel), then ends the program.
    void requestQuit();
    // What ends the program: the application's quit unless a test sets another.
    void setQuitAction (std::function<void()> action) { quitAction = std::move (action); }
    // Empties the project at once: stops the transport, removes the gestures, the
    // parameter curves and the tracks, and starts again with tracks 0 and 1.
    void resetProject();

    void exportAudio();
    static juce::File exportFileFor (const juce::File& chosen) { return ProjectFileDialogs::exportFileFor (chosen); }

    void openAutomataSettings();
    void saveAutomataSettingsAs();
    // Draws the gestures of the automaton's current settings.
    void generateGesturesFromAutomata();

    // Removes the drawing view's selection, or else the edited gesture.
    void deleteSelectedGestures();
    // Keeps copies of the entries of the drawing view's selection, or else of the
    // edited gesture, in the program's own clipboard; with neither it stays as it was.
    void copySelectedGestures();
    // Adds copies of the clipboard's gestures from the playhead's start time on,
    // their offsets in time kept, as one undo step, and selects them.
    void pasteGestures();
    const juce::Array<juce::ValueTree>& getGestureClipboard() const { return gestureClipboard; }

    // Both end a running recording first.
    void startPlayback();
    void stopPlayback();

    // Recording from the device's first input into the recorded-sounds folder:
    // start asks first; stop trims the recording's silences and shows it in the
    // side bar's Recordings tab. Both send a change message.
    void startRecording();
    void stopRecording();
    bool isRecording() const { return recorder != nullptr; }
    juce::File getRecordingFile() const { return recordingPath.isEmpty() ? juce::File() : juce::File (recordingPath); }
    AudioRecorder* getRecorder() const { return recorder.get(); }
    RecordingThumbnail* getRecordingThumbnail() const { return recordingThumbnail.get(); }

    void showSideBar (int tab);
    void hideSideBar();
    bool isSideBarShown() const { return sideBarShown; }
    int getRememberedLibraryTab() const { return rememberedLibraryTab; }

    // The local help pages, shown in the embedded browser (made on first use).
    void showAboutPage();
    void showHelpPage();
    void hideWebBrowser();
    static juce::File getAboutPage();
    static juce::File getHelpPage();

    // Brings the settings window to the front, creating it first when there is none and create is true.
    void showSettingsWindow (bool create);
    // Deletes the settings window; the panel stays, with its values.
    void closeSettingsWindow();
    SettingsGUIWindow* getSettingsWindow() const { return settingsWindow.get(); }
    // Shows the settings window when the device manager has no open device, so
    // that the user can choose one. The main window calls it once it is built.
    void showSettingsWindowWithoutDevice();
    void showPluginListWindow();
    void closePluginListWindow();
    AvailablePluginListWindow* getPluginListWindow() const { return pluginListWindow.get(); }
    void showMixTableWindow();
    void showAutomataSettingsWindow();
    void showLanguageWindow();
    LanguageSettingsWindow* getLanguageWindow() const { return languageWindow.get(); }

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
    void showPage (const juce::File& page);
    void projectFileChanged (const juce::File& file) override;
    void projectReplaced() override;
    void showAutomataMessage (const juce::String& title, const juce::String& message) override;
    juce::Component* getGestureParent() override;
    // Until the mixer window exists, the player's tracks and their entries are made here.
    void addDefaultTracks();
    void beginRecording();
    // Ends the writing and takes the recorder off the device, then deletes it and its display.
    void removeRecorder();

    AudioMediator* document;
    SoundsPlayer* player;
    ProjectFileDialogs fileDialogs { document, player };
    std::function<void()> quitAction { [] { juce::JUCEApplicationBase::quit(); } };
    std::unique_ptr<DraxelToolbar> toolbar;
    std::unique_ptr<DisplayArea> canvas;
    std::unique_ptr<SideBar> sideBar;
    std::unique_ptr<HelpBrowser> webBrowser;
    juce::OwnedArray<HelpBrowser> closingBrowsers; // hidden, deleted once safe
    std::unique_ptr<AutomataSettingsView> automataView;
    std::unique_ptr<SettingsWindow> automataWindow;
    std::unique_ptr<SettingsGUI> settingsPanel;
    std::unique_ptr<SettingsGUIWindow> settingsWindow;
    juce::ReferenceCountedObjectPtr<MixTableWindow> mixTableWindow;
    std::unique_ptr<AvailablePluginListWindow> pluginListWindow;
    std::unique_ptr<LanguageSettingsWindow> languageWindow;
    bool sideBarShown = false;
    int rememberedLibraryTab = 0;
    juce::String recordingPath;
    juce::Array<juce::ValueTree> gestureClipboard;
    std::unique_ptr<RecordingThumbnail> recordingThumbnail;
    std::unique_ptr<AudioRecorder> recorder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};
