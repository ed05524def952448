#pragma once

#include "common/TestContext.h"

#include "audio/SoundsPlayer.h"
#include "automata/AutomataSettingsView.h"
#include "model/AudioMediator.h"
#include "model/Gesture.h"

// A panel on a document and a player without a device, as the application has
// them; its host records the messages and gives a plain parent for gestures.
struct AutomataFixture : ::testing::Test, AutomataSettingsView::Host
{
    TestContext ctx;
    AudioMediator document;
    SoundsPlayer player { ctx.deviceManager, ctx.pluginFormatManager };
    juce::Component gestureParent;
    juce::StringArray messages;
    std::unique_ptr<AutomataSettingsView> panel;

    AutomataFixture()
    {
        ctx.context.audioMediator = &document;
        ctx.context.soundsPlayer = &player;
        document.setSelectedSound ({ "Basic\\Sine.txt", SoundLocation::synthesisLibrary });
        gestureParent.setSize (800, 600);

        panel = std::make_unique<AutomataSettingsView> (&document, this);
        panel->setSize (400, 400);
        panel->setSettings (AutomataSettingsData());
        pumpMessages (30);
    }

    ~AutomataFixture() override
    {
        panel = nullptr;
        document.clearGestures();
        ctx.context.soundsPlayer = nullptr;
        ctx.context.audioMediator = nullptr;
    }

    void showAutomataMessage (const juce::String& title, const juce::String& message) override
    {
        messages.add (title + ": " + message);
    }

    juce::Component* getGestureParent() override { return &gestureParent; }

    // Sets one setting through its value, as a loaded file or a field would.
    void set (AutomataSettingsData::Setting setting, const juce::var& value)
    {
        panel->getValue (setting) = value;
    }
};
