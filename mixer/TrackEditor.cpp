/*
 * Builds one track's strip and keeps it in step with its own buttons, the device manager and the
 * graph. The loudspeaker writes the track entry's on/off and bypasses the input node; the eye
 * shows or hides the gestures assigned to this track. Both are switched on in the constructor with
 * synchronous notification, so their click handlers run once at start. The tooltip bar polls the
 * component under the mouse on a timer, which a watch on the top-level window starts and stops.
 */
#include "mixer/TrackEditor.h"
#include "mixer/MixTableWindow.h"
#include "model/DocumentContext.h"
#include "model/AudioMediator.h"
#include "model/DisplaySettings.h"
#include "model/Gesture.h"
#include "base/Keys.h"

namespace
{
// Falls back to default display settings when the document has none, so the strip can paint before
// a document exists.
juce::Colour paletteColour (int number)
{
    if (auto* settings = DocumentContext::getDisplaySettings())
        return settings->colour (number);
    return DisplaySettings().colour (number);
}
} // namespace

TrackEditor::TrackEditor (juce::AudioDeviceManager& devices, AudioTrackGraph& g, int number)
    : graph (g), deviceManager (devices), trackNumber (number), organiser (g, number)
{
    // Set before the eye is switched on below, so that first switch shows this track's gestures.
    eye.onClick = [this] { showGestures (eye.getToggleState()); };

    if (auto* document = DocumentContext::getAudioMediator())
        document->setTrackProperty (Keys::TrackNumber, trackNumber);

    addAndMakeVisible (organiser);
    addAndMakeVisible (tooltipBar);
    addAndMakeVisible (overlay);
    overlay.setInterceptsMouseClicks (false, false);

    addAndMakeVisible (loudSpeaker);
    loudSpeaker.onClick = [this] { loudSpeakerClicked(); };
    // A synchronous change from the default off, so loudSpeakerClicked runs now: the entry gets
    // TrackOnOff true and the input node is not bypassed.
    loudSpeaker.setToggleState (true, juce::sendNotificationSync);

    addAndMakeVisible (eye);
    eye.setToggleState (true, juce::sendNotificationSync);

    // Lets the editor hear presses on these two children; mouseDown filters by source.
    organiser.addMouseListener (this, false);
    loudSpeaker.addMouseListener (this, false);

    deviceManager.addChangeListener (&organiser);
    deviceManager.addChangeListener (this);
    graph.addChangeListener (this);
    // Remembered so a later graph change reapplies the loudspeaker only for a different node.
    lastInputNode = graph.getTrack().getInputNode().get();
    // Starts the background thread of the current default output.
    followMidiOutput();
}

TrackEditor::~TrackEditor()
{
    // Only the output the device manager still has can be stopped: one it
    // replaced is gone with its thread.
    if (midiOutputIdentifier.isNotEmpty() && deviceManager.getDefaultMidiOutputIdentifier() == midiOutputIdentifier)
        if (auto* output = deviceManager.getDefaultMidiOutput())
            output->stopBackgroundThread();

    // Unregisters from the graph and the device manager, so neither can call back into an editor
    // that is gone.
    graph.removeChangeListener (this);
    deviceManager.removeChangeListener (&organiser);
    deviceManager.removeChangeListener (this);
    loudSpeaker.removeMouseListener (this);
    organiser.removeMouseListener (this);
}

void TrackEditor::setSelected (bool shouldBeSelected)
{
    overlay.selected = shouldBeSelected;
    repaint();
    overlay.repaint();
}

void TrackEditor::mouseDown (const juce::MouseEvent& e)
{
    // Presses on the editor itself and on its other children arrive here too; only these two
    // select the track.
    if (e.eventComponent != &organiser && e.eventComponent != &loudSpeaker)
        return;

    if (auto* mixer = findParentComponentOfClass<MixTableWindow>())
        mixer->setSelectedTrack (mixer->indexOf (*this));
    if (auto* document = DocumentContext::getAudioMediator())
        document->setTrackProperty (Keys::TrackNumber, trackNumber);
}

void TrackEditor::loudSpeakerClicked()
{
    if (auto* document = DocumentContext::getAudioMediator())
    {
        auto entry = document->getTrackTree (trackNumber);
        // Without an entry for this track nothing is stored, but the bypass is still applied.
        if (entry.isValid())
            entry.setProperty (Keys::TrackOnOff, loudSpeaker.getToggleState(), nullptr);
    }
    applyLoudSpeaker();
}

void TrackEditor::applyLoudSpeaker()
{
    graph.getTrack().setInputBypassed (! loudSpeaker.getToggleState());
}

void TrackEditor::showGestures (bool shouldBeVisible)
{
    if (auto* document = DocumentContext::getAudioMediator())
        for (auto* gesture : document->getGestures())
            if (gesture->getAssignedTrack() == trackNumber)
                gesture->setVisible (shouldBeVisible);
}

void TrackEditor::followMidiOutput()
{
    const auto identifier = deviceManager.getDefaultMidiOutputIdentifier();
    // The same identifier means its thread was already started, so nothing is done.
    if (identifier == midiOutputIdentifier)
        return;

    midiOutputIdentifier = identifier;
    if (auto* output = deviceManager.getDefaultMidiOutput())
        output->startBackgroundThread();
}

void TrackEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &deviceManager)
    {
        followMidiOutput();
        return;
    }

    // A new input node (a loaded project or graph file) takes the track's state.
    auto* input = graph.getTrack().getInputNode().get();
    // Other graph changes, such as connections or plug-ins, leave the loudspeaker alone.
    if (input == lastInputNode)
        return;
    lastInputNode = input;

    if (auto* document = DocumentContext::getAudioMediator())
    {
        auto entry = document->getTrackTree (trackNumber);
        // Without a stored TrackOnOff, the loudspeaker keeps its state, which is then applied to
        // the new node.
        if (entry.hasProperty (Keys::TrackOnOff))
            loudSpeaker.setToggleState ((bool) entry[Keys::TrackOnOff], juce::dontSendNotification);
    }
    applyLoudSpeaker();
}

void TrackEditor::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll (paletteColour (3));

    g.setColour (paletteColour (8));
    // A 4-pixel line from 4 pixels above the bottom at the left to the bottom edge at the right.
    g.drawLine (0.0f, (float) (h - 4), (float) w, (float) h, 4.0f);

    g.setColour (paletteColour (9));
    g.setFont (juce::Font (24.0f, juce::Font::bold));
    // The number sits in the left column, at most 40 wide, the same width as the button column at
    // the right.
    g.drawFittedText (juce::String (trackNumber + 1), 0, 0, juce::jmin (w, 40), h, juce::Justification::centred, 2, 0.0f);
}

void TrackEditor::resized()
{
    const int w = getWidth(), h = getHeight();
    overlay.setBounds (0, 0, w, h);

    auto area = getLocalBounds();
    // Example at 300x120: the tooltip bar gets the bottom 10 pixels, and the right 40 pixels hold
    // the eye at the bottom with the loudspeaker above it.
    tooltipBar.setBounds (area.removeFromBottom (juce::jmin (h, 10)));

    auto column = area.removeFromRight (juce::jmin (w, 40));
    eye.setBounds (column.removeFromBottom (juce::jmin (column.getHeight(), 30)));
    loudSpeaker.setBounds (column.removeFromBottom (juce::jmin (column.getHeight(), 30)));

    // Fixed insets of 40 left and right and 10 top and bottom, so at 300x120 the organiser gets
    // 40,10 and 220x100.
    organiser.setBounds (40, 10, juce::jmax (0, w - 80), juce::jmax (0, h - 20));
    // The overlay was added before the eye and loudspeaker, so it is brought above them.
    overlay.toFront (false);
}

//==============================================================================
void TrackEditor::OverlayComp::paint (juce::Graphics& g)
{
    // Alpha 0 leaves the selected track unshaded.
    g.fillAll (juce::Colour (0xff808080).withAlpha (selected ? (juce::uint8) 0 : (juce::uint8) 0x66));
}

void TrackEditor::TooltipBar::parentHierarchyChanged()
{
    auto* window = getTopLevelComponent();
    // Rebuilt only when the top-level window changed; the watch restarts polling on mouse events
    // over that window.
    if (watch == nullptr || watch->getWatched() != window)
        watch = std::make_unique<MouseOverWatch> (*window, [this] (bool over) { follow (over); },
                                                  [this] { lookAgain(); });
}

void TrackEditor::TooltipBar::follow (bool mouseIsOver)
{
    if (mouseIsOver)
    {
        lookAgain();
    }
    else if (isTimerRunning() || tip.isNotEmpty())
    {
        stopTimer();
        tip.clear();
        repaint();
    }
}

void TrackEditor::TooltipBar::lookAgain()
{
    // Resets the stillness count, so a fresh mouse event earns another half second of polling.
    stillLooks = 0;
    if (! isTimerRunning())
        startTimer (100);
}

void TrackEditor::TooltipBar::paint (juce::Graphics& g)
{
    g.setFont (juce::Font ((float) getHeight() * 0.7f, juce::Font::bold));
    g.setColour (juce::Colours::black);
    g.drawFittedText (tip, 10, 0, getWidth() - 12, getHeight(), juce::Justification::centredLeft, 1, 0.0f);
}

void TrackEditor::TooltipBar::timerCallback()
{
    juce::String newTip;
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    if (auto* under = source.getComponentUnderMouse())
        if (auto* client = dynamic_cast<juce::TooltipClient*> (under))
            if (! source.isDragging() && ! under->isCurrentlyBlockedByAnotherModalComponent())
                newTip = client->getTooltip();

    // Five looks (half a second) with the mouse and the tip unchanged end the
    // looking until the next mouse event over the window.
    const auto position = source.getScreenPosition();
    // At 100 ms a look, five unchanged looks stop the timer; any change of tip or position resets
    // the count to 0.
    stillLooks = newTip == tip && position == lastMousePosition ? stillLooks + 1 : 0;
    lastMousePosition = position;
    if (stillLooks >= 5)
        stopTimer();

    // Repaints only when the tip changed.
    if (newTip != tip)
    {
        tip = newTip;
        repaint();
    }
}
