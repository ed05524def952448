/*
 * Builds the side panel: four tabbed pages, a close tab, and a play button with a volume slider
 * that preview the current selection. A file sound is read ahead on a background thread at its own
 * rate, while a gesture is played directly. Both go through the transport, and previewPlayer plays
 * them through Volume, which applies the slider's gain. changeListenerCallback resets the button
 * when the stream ends. stopPreview detaches the transport before any preview source is replaced
 * or destroyed. The tab bar's depth shrinks with the width so the names fit.
 */
#include "app/SideBar.h"
#include "app/GestureSourceWrapper.h"
#include "app/MainContentComponent.h"
#include "app/SondrelApp.h"
#include "model/DocumentContext.h"
#include "model/AudioMediator.h"
#include "model/Gesture.h"
#include "audio/analysis/AnalysedSoundCache.h"
#include "base/CheckedSoundReader.h"
#include "base/SharedAudioFormatManager.h"

#include <cmath>

namespace
{
// The size in samples of the read-ahead buffer for file previews, which readAheadThread fills.
constexpr int readAheadSamples = 32768;

const char* const tabNames[] = { NEEDS_TRANS ("Sounds"), NEEDS_TRANS ("Synthesis"), NEEDS_TRANS ("Recordings"),
                                 NEEDS_TRANS ("Gestures") };

// Without display settings a fixed colour is used.
juce::Colour panelColour()
{
    if (auto* settings = DocumentContext::getDisplaySettings())
        return settings->colour (3);
    return juce::Colour (0xff282828);
}
} // namespace

SideBar::SideBar (AudioMediator* documentToUse)
    : document (documentToUse), playButton (TRANS ("Play"))
{
    const auto colour = panelColour();
    juce::Component* pages[] = { &factoryTree, &synthesisTree, &recordingsTree, &gestureList };
    // false: the tabs don't delete the pages, which are members of this object.
    for (int i = 0; i < 4; ++i)
        tabs.addTab (TRANS (tabNames[i]), colour, pages[i], false);

    auto& bar = tabs.getTabbedButtonBar();
    bar.setLookAndFeel (&tabLook);
    // A fifth tab, appended at the end (index -1), serves as a close button: its click closes the
    // side bar.
    bar.addTab ("X", colour, -1);
    if (auto* close = bar.getTabButton (closeTab))
        close->onClick = [this] { closeSideBar(); };

    addAndMakeVisible (tabs);
    tabs.setColour (juce::TabbedComponent::backgroundColourId, colour);

    addAndMakeVisible (playButton);
    playButton.setClickingTogglesState (true);
    playButton.onClick = [this] { playPreview(); };

    addAndMakeVisible (volumeSlider);
    volumeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    volumeSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    volumeSlider.setRange (0.0, 1.0, 0.0);
    volumeSlider.onValueChange = [this] { volume.gain = (float) volumeSlider.getValue(); };
    // The notification comes asynchronously; when it arrives, onValueChange stores the starting
    // gain of 0.9 in volume.gain.
    volumeSlider.setValue (0.9, juce::sendNotificationAsync);

    readAheadThread.startThread();
    transport.addChangeListener (this);
    previewPlayer.setSource (&volume);
    if (auto* context = AppContext::current())
        deviceManager = context->deviceManager;
    if (deviceManager != nullptr)
        deviceManager->addAudioCallback (&previewPlayer);

    // Once the trees have had a moment to scan, open their first folder.
    openFirstFolders.callback = [this]
    {
        for (auto* tree : { &factoryTree, &synthesisTree })
            if (auto* item = tree->getFileTree().getItemOnRow (0))
                if (! item->isOpen())
                    item->setOpen (true);
    };
    openFirstFolders.startTimer (500);
}

SideBar::~SideBar()
{
    // The bar must stop using tabLook before tabLook, a member, is destroyed.
    tabs.getTabbedButtonBar().setLookAndFeel (nullptr);
    transport.removeChangeListener (this);
    // The preview stops before the callback is removed and the source is cleared, and the
    // read-ahead thread stops last.
    stopPreview();
    if (deviceManager != nullptr)
        deviceManager->removeAudioCallback (&previewPlayer);
    previewPlayer.setSource (nullptr);
    readAheadThread.stopThread (2000);
}

SoundLibsFileTreeView& SideBar::getTree (int tab)
{
    // The gestures tab and any other index fall back to the factory tree.
    switch (tab)
    {
        case synthesisTab: return synthesisTree;
        case recordingsTab: return recordingsTree;
        default: return factoryTree;
    }
}

void SideBar::retranslateTabs()
{
    auto& bar = tabs.getTabbedButtonBar();
    // There are five tabs, the four pages and the close tab named "X"; a tab is renamed only when
    // its text changed.
    for (int i = 0; i < 5; ++i)
    {
        const auto name = i < 4 ? TRANS (tabNames[i]) : juce::String ("X");
        if (i < bar.getNumTabs() && bar.getTabNames()[i] != name)
        {
            bar.setTabName (i, name);
            bar.resized();
        }
    }
    // Longer names may need a smaller font.
    resized();
    playButton.setButtonText (playButton.getToggleState() ? TRANS ("Pause") : TRANS ("Play"));
}

void SideBar::stopPreview()
{
    // A running device fades the preview out within a block; without one, the
    // framework's stop would wait in vain for that block.
    auto* device = deviceManager != nullptr ? deviceManager->getCurrentAudioDevice() : nullptr;
    if (device != nullptr && device->isPlaying())
        transport.stop();
    // Detaching takes the transport's lock: the audio thread is done with the source afterwards.
    transport.setSource (nullptr);
    previewSource.reset();
}

SideBar::FileSource::FileSource (juce::AudioFormatReader* reader)
    : juce::AudioFormatReaderSource (reader, true), length (reader->lengthInSamples)
{
}

void SideBar::FileSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    juce::AudioFormatReaderSource::getNextAudioBlock (info);
    // The reader's length is stored atomically on each audio block, so other threads can read it
    // without touching the reader.
    length.store (getAudioFormatReader()->lengthInSamples);
}

void SideBar::Volume::prepareToPlay (int samplesPerBlockExpected, double rate)
{
    // Starting from the current gain keeps the first block from ramping from an old value.
    lastGain = gain.load();
    input.prepareToPlay (samplesPerBlockExpected, rate);
}

void SideBar::Volume::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    input.getNextAudioBlock (info);
    const float target = gain.load();
    for (int channel = 0; channel < info.buffer->getNumChannels(); ++channel)
        info.buffer->applyGainRamp (channel, info.startSample, info.numSamples, lastGain, target);
    lastGain = target;
}

void SideBar::setButtonOff()
{
    playButton.setToggleState (false, juce::dontSendNotification);
    playButton.setButtonText (TRANS ("Play"));
}

void SideBar::playPreview()
{
    // Stopping comes first, whatever is selected.
    stopPreview();
    // A click that turned the button off only stops the preview.
    if (! playButton.getToggleState())
    {
        setButtonOff();
        return;
    }

    const int tab = tabs.getCurrentTabIndex();
    if (tab >= soundsTab && tab <= recordingsTab)
    {
        const auto sound = document != nullptr ? document->getSelectedSound() : SoundLocation();
        if (! sound.exists())
        {
            setButtonOff();
            SondrelApp::getDialogs().showMessage (Dialogs::Icon::info, TRANS ("No valid sound selected"),
                                                  TRANS ("Please select a sound to play!"));
            return;
        }

        juce::SharedResourcePointer<SharedAudioFormatManager> formats;
        bool readFailed = false;
        auto reader = formats->createSoundReader (sound, &readFailed);
        if (reader == nullptr || readFailed || ! CheckedSoundReader::readsSampleSize (*reader))
        {
            setButtonOff(); // an oscillator definition, a file no format reads, or samples it cannot convert
            if (readFailed)
                AnalysedSoundCache::tellUnreadable (sound);
            return;
        }
        // The transport is given the file's own rate so it resamples to the device's rate.
        const double fileRate = reader->sampleRate;
        // FileSource owns the reader and deletes it with itself.
        previewSource = std::make_unique<FileSource> (reader.release());
        transport.setSource (previewSource.get(), readAheadSamples, &readAheadThread, fileRate);
        transport.start();
    }
    else if (tab == gesturesTab)
    {
        auto* gesture = document != nullptr ? document->getEditedGesture() : nullptr;
        if (gesture == nullptr)
        {
            setButtonOff();
            return;
        }
        previewSource = std::make_unique<GestureSourceWrapper> (*gesture);
        // A gesture plays with no read-ahead buffer and no rate correction.
        transport.setSource (previewSource.get(), 0, nullptr, 0.0);
        transport.start();
    }
    else
    {
        setButtonOff();
    }
}

void SideBar::closeSideBar()
{
    stopPreview();
    setVisible (false);
    // Inside the main content, the content does the hiding; under any other parent, the parent
    // only lays itself out again.
    if (auto* content = dynamic_cast<MainContentComponent*> (getParentComponent()))
        content->hideSideBar();
    else if (auto* parent = getParentComponent())
        parent->resized();
}

int SideBar::TabLook::getTabButtonBestWidth (juce::TabBarButton& button, int depth)
{
    // The framework's tabs write their names in a font half as high as the row.
    const float textWidth = juce::Font ((float) depth * 0.5f).getStringWidthFloat (button.getButtonText().trim());
    // The width is the text plus padding on both sides, never less than the depth: text 41.3 wide
    // at depth 30 gives 42 plus twice the padding.
    return juce::jmax (depth, (int) std::ceil (textWidth) + 2 * padding);
}

int SideBar::tabDepthFor (int width)
{
    constexpr int usualDepth = 30, smallestDepth = 20;
    auto& bar = tabs.getTabbedButtonBar();
    // Tries depths from 30 down to 21 and takes the first whose tabs fit in the width; if none
    // fits, it uses 20.
    for (int depth = usualDepth; depth > smallestDepth; --depth)
    {
        // The bar lays its tabs out with this overlap between neighbours.
        const int overlap = tabLook.getTabButtonOverlap (depth) + 2 * tabLook.getTabButtonSpaceAroundImage();
        // The length starts at one overlap and loses one overlap per tab, matching how
        // neighbouring tabs overlap.
        int length = juce::jmax (0, overlap);
        for (int i = 0; i < bar.getNumTabs(); ++i)
            if (auto* button = bar.getTabButton (i))
                length += tabLook.getTabButtonBestWidth (*button, depth) - overlap;
        if (length <= width)
            return depth;
    }
    return smallestDepth;
}

void SideBar::resized()
{
    const int w = getWidth(), h = getHeight();
    const int depth = tabDepthFor (w);
    if (tabs.getTabBarDepth() != depth)
        tabs.setTabBarDepth (depth);
    // The bottom 24 pixels hold the play button, at most 80 wide, and the slider beside it.
    tabs.setBounds (0, 0, w, juce::jmax (h - 24, 0));
    const int b = juce::jmin (w, 80);
    playButton.setBounds (2, h - 22, juce::jmax (b - 4, 0), 20);
    volumeSlider.setBounds (b + 2, h - 22, juce::jmax (w - b - 4, 0), 20);
}

void SideBar::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &transport)
        return;

    // The framework's end test needs a source.
    if (previewSource != nullptr && transport.hasStreamFinished())
    {
        stopPreview();
        playButton.setToggleState (false, juce::dontSendNotification);
    }
    // Runs on each transport change, so the label follows starts and stops alike.
    playButton.setButtonText (playButton.getToggleState() ? TRANS ("Pause") : TRANS ("Play"));
}
