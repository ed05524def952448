#include "model/AudioMediator.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include "model/Gesture.h"
#include "model/Keys.h"
#include "app/SondrelApp.h"
#include "audio/SoundsPlayer.h"

#include <cstdlib>

AudioMediator::AudioMediator()
    : projectTree ("Sondrel")
{
    projectTree.addListener (this);
    startTimer (500);
}

AudioMediator::~AudioMediator()
{
    stopTimer();
    projectTree.removeListener (this);
    undoManager.clearUndoHistory();
    projectTree = {};
    editedGesture = nullptr;
    gestures.clear();
    analysisPool.removeAllJobs (true, 10000);
    analysedSounds.clear();
}

juce::ValueTree AudioMediator::getGesturesTree()
{
    auto tree = projectTree.getChildWithName ("Gestures");
    if (! tree.isValid())
    {
        tree = juce::ValueTree ("Gestures");
        projectTree.appendChild (tree, undoManager.isPerformingUndoRedo() ? nullptr : &undoManager);
    }
    return tree;
}

namespace
{
juce::String uuidText (const juce::Uuid& id)
{
    return id.toString();
}
} // namespace

Gesture* AudioMediator::findGestureByUuid (const juce::Uuid& id) const
{
    for (auto* gesture : gestures)
        if (gesture->getUuid() == id)
            return gesture;
    return nullptr;
}

void AudioMediator::setEditedGesture (Gesture* gesture)
{
    if (gesture == editedGesture.get())
        return;

    if (auto* previous = editedGesture.get())
        previous->stopEditing();

    editedGesture = gesture;

    if (gesture != nullptr)
        gesture->startEditing();

    sendChangeMessage();
}

Gesture* AudioMediator::getEditedGesture() const
{
    return editedGesture.get();
}

void AudioMediator::addGesture (Gesture* gesture)
{
    gestures.add (gesture);
    setEditedGesture (gesture);
}

AudioMosaic::Ptr AudioMediator::getOrCreateMosaic (const juce::String& placeholderPath)
{
    if (analysedSounds.contains (placeholderPath))
        return analysedSounds[placeholderPath];

    auto location = SoundLocation::fromPlaceholderPath (placeholderPath);
    auto reader = sharedFormats->createSoundReader (location);

    double sampleRate = SoundsPlayer::fallbackSampleRate;
    if (auto* player = SondrelApp::getSoundsPlayer())
        sampleRate = player->getSampleRate();

    AudioMosaic::Ptr mosaic (new AudioMosaic (placeholderPath, std::move (reader), analysisPool, sampleRate));
    analysedSounds.set (placeholderPath, mosaic);
    return mosaic;
}

juce::String AudioMediator::makeUniqueGestureName (const juce::String& name) const
{
    auto base = name;
    const int dash = name.lastIndexOfChar ('-');
    if (dash >= 1 && std::atoi (name.substring (dash + 1).toRawUTF8()) > 0)
        base = name.substring (0, dash);

    auto isTaken = [this] (const juce::String& candidate)
    {
        for (auto* gesture : gestures)
            if (gesture->getDisplayName() == candidate)
                return true;
        return false;
    };

    auto candidate = base;
    for (int number = 1; isTaken (candidate); ++number)
        candidate = base + "-" + juce::String (number);
    return candidate;
}

void AudioMediator::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property != Keys::PluginParamIsEditableByCurve && property != Keys::PluginParamCurveIsVisible)
        return;

    if (SondrelApp::getDisplayArea() == nullptr)
        return;

    // The parameter chooser and the generic editors refresh their curve toggles
    // here once the mixer exists.
}

void AudioMediator::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if (! child.hasType (Keys::Gesture))
        return;

    const auto id = child[Keys::UUID].toString();
    for (auto* gesture : gestures)
        if (id.isNotEmpty() && uuidText (gesture->getUuid()) == id)
            return;

    auto* gesture = new Gesture (child);
    addGesture (gesture);

    // Shown on the drawing view once the canvas exists.

    sendChangeMessage();
}

void AudioMediator::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    if (! child.hasType (Keys::Gesture))
        return;

    const auto id = child[Keys::UUID].toString();
    if (id.isEmpty())
        return;

    for (int i = 0; i < gestures.size(); ++i)
    {
        if (uuidText (gestures[i]->getUuid()) == id)
        {
            gestures.remove (i);
            sendChangeMessage();
            return;
        }
    }
}

void AudioMediator::timerCallback()
{
    const bool buttonHeld = mouseButtonQuery ? mouseButtonQuery()
                                             : juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
    if (buttonHeld)
        return;

    undoManager.beginNewTransaction();
}
