#include "app/MainContentComponent.h"
#include "app/SondrelApp.h"
#include "audio/SoundsPlayer.h"

MainContentComponent::MainContentComponent (juce::AudioDeviceManager& devices, AudioMediator* doc)
    : deviceManager (devices), document (doc)
{
    setOpaque (true);
    setWantsKeyboardFocus (true);
    setSize (1200, 800);
}

MainContentComponent::~MainContentComponent() = default;

void MainContentComponent::paint (juce::Graphics& g)
{
    DisplaySettings defaults;
    g.fillAll (defaults.colour (2));
}

juce::ApplicationCommandTarget* MainContentComponent::getNextCommandTarget()
{
    return SondrelApp::getSoundsPlayer();
}
