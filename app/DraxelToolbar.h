#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "app/YarvButton.h"

#include <array>
#include <memory>

class MainContentComponent;
class SoundsPlayer;

// The strip of square image buttons across the top of the main window. SWITCH,
// REC, PLAY and STOP are always shown; the others form two pages that SWITCH
// toggles: the tool page (Select, NAV, DRAW, CLEAR, UNDO, REDO, RESET, HELP,
// Language) and the file page (OPEN, SAVE, SoundLIBS, EXPORT, SETTINGS, ABOUT).
// PLAY follows the player's transport and REC the host's recording. While a
// recording runs, a press on STOP ends it even when a modal window elsewhere
// (a question, a file dialog, a menu) blocks the main window's input.
class DraxelToolbar : public juce::Component,
                      public juce::Button::Listener,
                      public juce::ChangeListener
{
public:
    // What the buttons act on: the main window's content.
    class Host
    {
    public:
        virtual ~Host() = default;

        // Its change messages (recording started or stopped) update REC; by
        // default the host itself when it is a broadcaster.
        virtual juce::ChangeBroadcaster* getRecordingBroadcaster() { return dynamic_cast<juce::ChangeBroadcaster*> (this); }

        virtual void showLanguageWindow() = 0;
        virtual void startPlayback() = 0;
        virtual void stopPlayback() = 0;
        virtual void startRecording() = 0;
        virtual bool isRecording() const = 0;
        virtual void openProject() = 0;
        virtual void saveProjectAs() = 0;
        virtual void exportAudio() = 0;
        virtual void newProject() = 0;
        virtual void showAboutPage() = 0;
        virtual void showHelpPage() = 0;
        virtual void hideWebBrowser() = 0;
        // Brings an existing settings window to the front; creates it first when create is true.
        virtual void showSettingsWindow (bool create) = 0;
        virtual void showSideBar (int tab) = 0;
        virtual void hideSideBar() = 0;
        // The library tab (0 or 1) the draw tool shows.
        virtual int getRememberedLibraryTab() const = 0;
        // Stops the side bar's preview and detaches its source; called before anything
        // that may delete gestures.
        virtual void stopPreview() = 0;
        // Playhead start to 0 s and the drawing view moved to start at 0 s, keeping
        // its lowest pitch and both spans.
        virtual void rewindView() = 0;
        // The whole project in the drawing view and in the parameter strip.
        virtual void showWholeProject() = 0;
    };

    enum ButtonId
    {
        languageButton, playButton, stopButton, recButton, switchButton,
        openButton, saveButton, soundLibsButton, exportButton, settingsButton, aboutButton,
        selectButton, navButton, drawButton, clearButton, undoButton, redoButton, resetButton, helpButton,
        numButtons
    };

    static constexpr int toolRadioGroup = 99;

    // The toolbar of the main window: its buttons act on the content.
    explicit DraxelToolbar (MainContentComponent* content);
    explicit DraxelToolbar (Host* host);
    ~DraxelToolbar() override;

    // Shows the tool page (true) or the file page (false).
    void setPage (bool toolPage);
    bool isToolPageShown() const { return toolPageShown; }

    YarvButton& getButton (ButtonId id) const { return *buttons[(size_t) id]; }
    YarvButton* findButton (const juce::String& name) const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // Names of the buttons, in ButtonId order.
    static const char* const buttonNames[numButtons];

private:
    class BlockedStopWatcher;

    void installActions();
    void undoOrRedo (bool undo);

    std::unique_ptr<Host> contentHost;
    Host* host;
    juce::ChangeBroadcaster* hostBroadcaster = nullptr;
    SoundsPlayer* player = nullptr;
    bool toolPageShown = true;
    std::array<std::unique_ptr<YarvButton>, numButtons> buttons;
    std::unique_ptr<BlockedStopWatcher> blockedStopWatcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DraxelToolbar)
};
