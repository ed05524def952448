#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include "app/ProjectFileDialogs.h"
#include "model/AudioMediator.h"

class AudioMediator;
class SoundsPlayer;
class DisplayArea;
class MixTableWindow;
class AutomataSettingsView;
class SettingsGUI;
class DraxelToolbar;
class SideBar;

// The main window's content: lays out the toolbar, the side bar and the canvas
// (with the help browser over it), feeds the audio device from the player,
// performs the commands of MainCommands, and runs the file dialogs through
// ProjectFileDialogs. It installs the drawing view as a listener of the
// document and sets the window's title when the project's file changes.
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

    // juce::ApplicationCommandTarget
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    DisplayArea* getDisplayArea() const { return canvas.get(); }
    DraxelToolbar* getToolbar() const { return toolbar.get(); }
    SideBar* getSideBar() const { return sideBar.get(); }
    MixTableWindow* getMixTableWindow() const { return nullptr; }
    AutomataSettingsView* getAutomataSettingsView() const { return nullptr; }
    SettingsGUI* getSettingsGUI() const { return nullptr; }

    AudioMediator* getDocument() const { return document; }

    // Project files.
    void openProject() { fileDialogs.openProject(); }
    void saveProject() { fileDialogs.saveProject(); }
    void saveProjectAs() { fileDialogs.saveProjectAs(); }
    void setCurrentProjectFile (const juce::String& path) { fileDialogs.setCurrentProjectFile (path); }
    juce::String getCurrentProjectFile() const { return fileDialogs.getCurrentProjectFile(); }
    void newProject();
    // Empties the project at once: stops the transport, removes the gestures, the
    // parameter curves and the tracks, and starts again with tracks 0 and 1.
    void resetProject();

    void exportAudio();
    static juce::File exportFileFor (const juce::File& chosen) { return ProjectFileDialogs::exportFileFor (chosen); }

    void openAutomataSettings() { fileDialogs.openAutomataSettings(); }
    void saveAutomataSettingsAs() { fileDialogs.saveAutomataSettingsAs(); }

    // Removes the drawing view's selection, or else the edited gesture.
    void deleteSelectedGestures();

    void startPlayback();
    void stopPlayback();
    bool isRecording() const { return false; }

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

    void showSettingsWindow (bool create);
    void showPluginListWindow();
    void showMixTableWindow();
    void showAutomataSettingsWindow();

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
    // Until the mixer window exists, the player's tracks and their entries are made here.
    void addDefaultTracks();

    AudioMediator* document;
    SoundsPlayer* player;
    ProjectFileDialogs fileDialogs { document, player };
    std::unique_ptr<DraxelToolbar> toolbar;
    std::unique_ptr<DisplayArea> canvas;
    std::unique_ptr<SideBar> sideBar;
    std::unique_ptr<juce::WebBrowserComponent> webBrowser;
    bool sideBarShown = false;
    int rememberedLibraryTab = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};
