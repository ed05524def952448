#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>

class AudioMediator;
class DisplayArea;
class MixTableWindow;
class AutomataSettingsView;
class SettingsGUI;

// The main window's content: the command target that leads to the player.
class MainContentComponent : public juce::Component,
                             public juce::ApplicationCommandTarget
{
public:
    MainContentComponent (juce::AudioDeviceManager& deviceManager, AudioMediator* document);
    ~MainContentComponent() override;

    void paint (juce::Graphics& g) override;

    DisplayArea* getDisplayArea() const { return nullptr; }
    MixTableWindow* getMixTableWindow() const { return nullptr; }
    AutomataSettingsView* getAutomataSettingsView() const { return nullptr; }
    SettingsGUI* getSettingsGUI() const { return nullptr; }

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>&) override {}
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override {}
    bool perform (const InvocationInfo&) override { return false; }

private:
    juce::AudioDeviceManager& deviceManager;
    AudioMediator* document;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};
