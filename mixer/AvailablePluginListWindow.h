#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// "Available Plugins": the known plug-ins with the framework's scanning controls
// (VST3 in ~/.vst3, /usr/lib/vst3 and /usr/local/lib/vst3 unless the user chose
// other folders). A plug-in that crashes the program while it is scanned is named
// in the dead-man's-pedal file, "RecentlyCrashedPluginsList" beside the user
// settings, and skipped by the next scan. The window opens where the last plug-in
// list or settings window was closed (SavedWindowPlace), else at (60, 60).
class AvailablePluginListWindow : public juce::DocumentWindow
{
public:
    // onClose: asked to delete the window when its close button is pressed.
    AvailablePluginListWindow (juce::AudioPluginFormatManager& formatManager, juce::KnownPluginList& knownPlugins,
                               std::function<void()> onClose);
    ~AvailablePluginListWindow() override;

    static juce::File getDeadMansPedalFile();
    juce::PluginListComponent* getList() const { return dynamic_cast<juce::PluginListComponent*> (getContentComponent()); }

    void closeButtonPressed() override;

private:
    std::function<void()> onClose;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AvailablePluginListWindow)
};
