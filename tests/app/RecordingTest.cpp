#include "MainWindowFixture.h"
#include "app/DraxelToolbar.h"
#include "app/SideBar.h"
#include "audio/recording/AudioRecorder.h"
#include "audio/recording/RecordingThumbnail.h"
#include "audio/recording/SilenceTrimmer.h"
#include "base/Folders.h"
#include "base/SharedAudioFormatManager.h"

#include <atomic>
#include <cmath>

namespace
{
template <typename Condition>
bool pumpUntil (Condition condition, int milliseconds = 60000)
{
    for (int i = 0; i < milliseconds / 10 && ! condition(); ++i)
        pumpMessages (10);
    return condition();
}

// What the fake device feeds its inputs with: silence, or a tone while asked,
// or a tone for a counted number of blocks (exact however late the test asks).
struct FakeInput
{
    int numInputs = 1;
    std::atomic<bool> toneOn { false };
    std::atomic<int> toneBlocks { 0 };
};

// A device that calls back from a thread of its own, one 10 ms block of 48 kHz
// at a time, with the tone (or silence) on every input.
class FakeDevice : public juce::AudioIODevice, private juce::Thread
{
public:
    explicit FakeDevice (FakeInput& in) : juce::AudioIODevice ("Fake device", "Fake"), juce::Thread ("fake device"), input (in) {}
    ~FakeDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "out 1", "out 2" }; }
    juce::StringArray getInputChannelNames() override
    {
        juce::StringArray names;
        for (int i = 0; i < input.numInputs; ++i)
            names.add ("in " + juce::String (i + 1));
        return names;
    }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
    int getDefaultBufferSize() override { return blockSize; }

    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int) override
    {
        activeInputs = inputs;
        activeInputs.setRange (input.numInputs, 256, false);
        activeOutputs = outputs;
        activeOutputs.setRange (2, 256, false);
        opened = true;
        return {};
    }
    void close() override
    {
        stop();
        opened = false;
    }
    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        stop();
        if (newCallback == nullptr)
            return;
        newCallback->audioDeviceAboutToStart (this);
        callback = newCallback;
        startThread();
    }
    void stop() override
    {
        stopThread (2000);
        if (auto* old = std::exchange (callback, nullptr))
            old->audioDeviceStopped();
    }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    static constexpr int blockSize = 480;

private:
    void run() override
    {
        const int ins = activeInputs.countNumberOfSetBits(), outs = activeOutputs.countNumberOfSetBits();
        juce::AudioBuffer<float> in (juce::jmax (1, ins), blockSize), out (juce::jmax (1, outs), blockSize);
        juce::int64 position = 0;
        while (! threadShouldExit())
        {
            bool tone = input.toneOn;
            if (input.toneBlocks.load() > 0)
            {
                --input.toneBlocks;
                tone = true;
            }
            const float amplitude = tone ? 0.5f : 0.0f;
            for (int c = 0; c < ins; ++c)
                for (int i = 0; i < blockSize; ++i)
                    in.setSample (c, i, amplitude * (float) std::sin (0.0576 * (double) (position + i)));
            position += blockSize;
            callback->audioDeviceIOCallbackWithContext (ins > 0 ? in.getArrayOfReadPointers() : nullptr, ins,
                                                        out.getArrayOfWritePointers(), outs, blockSize, {});
            wait (5);
        }
    }

    FakeInput& input;
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::BigInteger activeInputs, activeOutputs;
    bool opened = false;
};

class FakeDeviceType : public juce::AudioIODeviceType
{
public:
    explicit FakeDeviceType (FakeInput& in) : juce::AudioIODeviceType ("Fake"), input (in) {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "Fake device" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return new FakeDevice (input); }

private:
    FakeInput& input;
};

// The main window's content on a running fake device with input.
struct Recording : ::testing::Test
{
    TestContext ctx;
    FakeInput input;
    AudioMediator document;
    SoundsPlayer player { ctx.deviceManager, ctx.pluginFormatManager };
    std::unique_ptr<MainContentComponent> content;

    void openContent (int numInputs)
    {
        input.numInputs = numInputs;
        ctx.deviceManager.addAudioDeviceType (std::make_unique<FakeDeviceType> (input));
        ASSERT_TRUE (ctx.deviceManager.initialise (numInputs, 2, nullptr, false).isEmpty());
        ASSERT_NE (ctx.deviceManager.getCurrentAudioDevice(), nullptr);

        ctx.context.audioMediator = &document;
        ctx.context.soundsPlayer = &player;
        content = std::make_unique<MainContentComponent> (ctx.deviceManager, &document);
        ctx.context.mainContent = content.get();
        ctx.context.mainWindow = content.get();
        content->setSize (1000, 1100);
    }

    ~Recording() override
    {
        ctx.context.mainWindow = nullptr;
        ctx.context.mainContent = nullptr;
        content = nullptr;
        ctx.deviceManager.closeAudioDevice();
        document.clearGestures();
        ctx.context.soundsPlayer = nullptr;
        ctx.context.audioMediator = nullptr;
    }

    YarvButton& button (DraxelToolbar::ButtonId id) { return content->getToolbar()->getButton (id); }

    void click (DraxelToolbar::ButtonId id)
    {
        button (id).triggerClick();
        pumpMessages (20);
    }

    bool waitForSamples (juce::int64 count)
    {
        auto* recorder = content->getRecorder();
        return recorder != nullptr && pumpUntil ([&] { return recorder->getNumSamplesRecorded() >= count; });
    }

    // Press, drag through the points, release.
    static void stroke (juce::Component& c, std::initializer_list<juce::Point<int>> points)
    {
        const auto first = *points.begin();
        c.mouseDown (MainWindowFixture::mouse (c, first, first));
        for (auto p : points)
            if (p != first)
                c.mouseDrag (MainWindowFixture::mouse (c, p, first));
        const auto last = *(points.end() - 1);
        c.mouseUp (MainWindowFixture::mouse (c, last, first));
    }

    static const char* question() { return "Do you want to record a sound?: (Monophonic and clear sound is recommended)"; }
};
} // namespace

TEST_F (Recording, RecAsksRecordsAndStopTrimsIntoTheRecordingsTab)
{
    openContent (2);
    ctx.dialogs.answers = { true };
    click (DraxelToolbar::recButton);

    EXPECT_EQ (ctx.dialogs.shown, juce::StringArray ({ question() }));
    ASSERT_TRUE (content->isRecording());
    EXPECT_TRUE (button (DraxelToolbar::recButton).getToggleState());
    const auto file = getRecordedSoundsFolder().getChildFile ("Snd.wav");
    EXPECT_EQ (content->getRecordingFile(), file);

    // Over the canvas, which lies right of the side bar.
    auto* thumbnail = content->getRecordingThumbnail();
    ASSERT_NE (thumbnail, nullptr);
    EXPECT_EQ (thumbnail->getParentComponent(), content.get());
    EXPECT_EQ (thumbnail->getBounds(), juce::Rectangle<int> (420, 200, 480, 180));

    // Half a second of silence, a second of tone, half a second of silence.
    ASSERT_TRUE (waitForSamples (24000));
    input.toneBlocks = 48000 / FakeDevice::blockSize;
    ASSERT_TRUE (pumpUntil ([&] { return input.toneBlocks.load() == 0; }));
    ASSERT_TRUE (waitForSamples (content->getRecorder()->getNumSamplesRecorded() + 24000));
    EXPECT_TRUE (pumpUntil ([&] { return thumbnail->getAudioThumbnail().getTotalLength() > 1.5; }));
    EXPECT_EQ (thumbnail->getShownSeconds(), RecordingThumbnail::minimumShownSeconds);

    click (DraxelToolbar::stopButton);
    EXPECT_FALSE (content->isRecording());
    EXPECT_EQ (content->getRecordingThumbnail(), nullptr);
    EXPECT_FALSE (button (DraxelToolbar::recButton).getToggleState());

    // The trimmed sound under the recording's name, and nothing else (nor a word).
    EXPECT_EQ (ctx.dialogs.shown.size(), 1);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (getRecordedSoundsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    juce::SharedResourcePointer<SharedAudioFormatManager> formats;
    const SoundLocation recording { "Snd.wav", SoundLocation::recordedSounds };
    {
        auto reader = formats->createSoundReader (recording);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 1u);
        EXPECT_EQ (reader->sampleRate, 48000.0);
        // The tone's second, from up to a window (0.1 s) before it to within a
        // window step of its end.
        EXPECT_GT (reader->lengthInSamples, 48000 - SilenceTrimmer::windowStep);
        EXPECT_LT (reader->lengthInSamples, 48000 + 4800);
    }

    // Listed in the Recordings tab, and chosen there it is drawn with.
    auto& tree = content->getSideBar()->getTree (SideBar::recordingsTab);
    ASSERT_TRUE (pumpUntil ([&]
    {
        tree.getFileTree().setSelectedFile (file);
        return document.getSelectedSound().path.isNotEmpty();
    }));
    EXPECT_EQ (document.getSelectedSound().path, recording.path);
    EXPECT_EQ (document.getSelectedSound().kind, recording.kind);

    content->hideSideBar();
    auto& view = *content->getDisplayArea()->getDrawingView();
    view.setViewRange (0.0f, 40.0f, 10.0f, 50.0f);
    AppContext::setToolMode (DisplayGestures::drawTool);
    stroke (view, { { 100, 450 }, { 200, 300 }, { 300, 375 } });
    AppContext::setToolMode (0);
    ASSERT_EQ (document.getGestures().size(), 1);
    auto mosaic = document.getGestures()[0]->getMosaic();
    ASSERT_NE (mosaic, nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return mosaic->getState() >= AudioMosaic::stateAnalysed; }));
    EXPECT_TRUE (mosaic->isAnalysed());
}

TEST_F (Recording, CancelRecordCommandAndSecondPress)
{
    openContent (1);
    getRecordedSoundsFolder().createDirectory();
    getRecordedSoundsFolder().getChildFile ("Snd.wav").replaceWithText ("taken");

    // Cancelled: nothing starts, and REC stays off.
    ctx.dialogs.answers = { false };
    click (DraxelToolbar::recButton);
    EXPECT_FALSE (content->isRecording());
    EXPECT_FALSE (button (DraxelToolbar::recButton).getToggleState());

    // The record command of the player asks the same; the next free name is taken.
    ctx.dialogs.answers = { true };
    juce::ApplicationCommandTarget::InvocationInfo info (SoundsPlayer::recordCommand);
    EXPECT_TRUE (player.perform (info));
    pumpMessages (20);
    ASSERT_TRUE (content->isRecording());
    EXPECT_EQ (content->getRecordingFile().getFileName(), "Snd(2).wav");
    EXPECT_TRUE (button (DraxelToolbar::recButton).getToggleState());

    // A second press while recording asks nothing and keeps the recording.
    click (DraxelToolbar::recButton);
    EXPECT_TRUE (content->isRecording());
    EXPECT_TRUE (button (DraxelToolbar::recButton).getToggleState());
    EXPECT_EQ (ctx.dialogs.shown, juce::StringArray ({ question(), question() }));

    // All silence, shorter than the two fades: kept as recorded, and the user is told.
    ASSERT_TRUE (waitForSamples (4800));
    click (DraxelToolbar::playButton);
    EXPECT_FALSE (content->isRecording());
    EXPECT_EQ (ctx.dialogs.shown[2], "Recording: The recording holds only silence: check the input and its level in the "
                                     "settings.\nSnd(2).wav");
    juce::SharedResourcePointer<SharedAudioFormatManager> formats;
    auto reader = formats->createSoundReader ({ "Snd(2).wav", SoundLocation::recordedSounds });
    ASSERT_NE (reader, nullptr);
    EXPECT_GE (reader->lengthInSamples, 4800);
    EXPECT_EQ (getRecordedSoundsFolder().getChildFile ("Snd.wav").loadFileAsString(), "taken");
}

TEST_F (Recording, DeviceWithoutInputSaysSoAndRecordsNothing)
{
    openContent (0);
    ctx.dialogs.answers = { true };
    click (DraxelToolbar::recButton);

    EXPECT_EQ (ctx.dialogs.shown,
               juce::StringArray ({ question(), "Recording: The audio device has no input channel: nothing can be recorded." }));
    EXPECT_FALSE (content->isRecording());
    EXPECT_EQ (content->getRecordingThumbnail(), nullptr);
    EXPECT_FALSE (button (DraxelToolbar::recButton).getToggleState());
    EXPECT_FALSE (getRecordedSoundsFolder().getChildFile ("Snd.wav").exists());
}

// The device goes on calling while the window closes: the recorder leaves it
// first, and the recording is complete and trimmed as STOP trims it.
TEST_F (Recording, QuittingWhileRecordingClosesAndTrimsTheRecording)
{
    openContent (1);
    ctx.dialogs.answers = { true };
    click (DraxelToolbar::recButton);
    ASSERT_TRUE (waitForSamples (24000));
    input.toneOn = true;
    ASSERT_TRUE (waitForSamples (content->getRecorder()->getNumSamplesRecorded() + 24000));
    const auto recorded = content->getRecorder()->getNumSamplesRecorded();

    ctx.context.mainWindow = nullptr;
    ctx.context.mainContent = nullptr;
    content = nullptr;
    juce::Thread::sleep (50);

    juce::SharedResourcePointer<SharedAudioFormatManager> formats;
    auto reader = formats->createSoundReader ({ "Snd.wav", SoundLocation::recordedSounds });
    ASSERT_NE (reader, nullptr);
    // The tone's part (at least half a second, less a window at its end), without
    // the half second of silence before it.
    EXPECT_GE (reader->lengthInSamples, 24000 - 4800);
    EXPECT_LT (reader->lengthInSamples, recorded - 12000);
    EXPECT_EQ (ctx.dialogs.shown.size(), 1);
}

// However it was started (REC, or the Play menu's Record), every stop ends a
// recording: the toolbar's STOP and PLAY, the Play menu's Stop and Play, and
// Space. The menu's items and Space are the player's commands: the program
// sends them to the content first, which passes them on along its chain.
TEST_F (Recording, EveryStopEndsTheRecordingHoweverItStarted)
{
    openContent (1);
    using Info = juce::ApplicationCommandTarget::InvocationInfo;
    auto invoke = [this] (juce::CommandID id, int method = Info::fromMenu)
    {
        Info info (id);
        info.invocationMethod = (Info::InvocationMethod) method;
        EXPECT_TRUE (content->invoke (info, false));
        pumpMessages (20);
    };

    struct Case
    {
        const char* stop;
        std::function<void()> action;
        bool whilePlaying, playingAfter;
    };
    const Case cases[] = {
        { "STOP", [&] { click (DraxelToolbar::stopButton); }, false, false },
        { "PLAY", [&] { click (DraxelToolbar::playButton); }, false, true },
        { "Play > Stop", [&] { invoke (SoundsPlayer::stopCommand); }, false, false },
        { "Play > Play", [&] { invoke (SoundsPlayer::playCommand); }, false, true },
        { "Space", [&] { invoke (SoundsPlayer::playCommand, Info::fromKeyPress); }, false, false },
        { "Space", [&] { invoke (SoundsPlayer::playCommand, Info::fromKeyPress); }, true, false },
    };
    int n = 0;
    for (auto& c : cases)
    {
        const bool byRec = n++ % 2 == 0;
        SCOPED_TRACE (juce::String (c.stop) + (byRec ? " after REC" : " after Play > Record")
                      + (c.whilePlaying ? ", playing" : ""));
        if (c.whilePlaying)
            click (DraxelToolbar::playButton);
        ctx.dialogs.answers = { true };
        if (byRec)
            click (DraxelToolbar::recButton);
        else
            invoke (SoundsPlayer::recordCommand);
        ASSERT_TRUE (content->isRecording());
        ASSERT_EQ (player.isPlaying(), c.whilePlaying);
        ASSERT_TRUE (waitForSamples (4800));

        const auto file = content->getRecordingFile();
        c.action();
        EXPECT_FALSE (content->isRecording());
        EXPECT_FALSE (button (DraxelToolbar::recButton).getToggleState());
        EXPECT_EQ (player.isPlaying(), c.playingAfter);
        // Ended as STOP ends it: the silent recording is said.
        EXPECT_TRUE (ctx.dialogs.shown[ctx.dialogs.shown.size() - 1].endsWith (file.getFileName()));

        player.setTransportState (SoundsPlayer::stopped);
        pumpMessages (20);
    }
}

// A modal window blocks every other window's input, also when it can't be seen
// (here it lies off every display); a press on STOP still ends the recording,
// and brings the window into view, where it stays open.
TEST_F (Recording, StopEndsTheRecordingThroughAnUnseenModalWindow)
{
    openContent (1);
    content->setTopLeftPosition (0, 0);
    content->addToDesktop (0);
    content->setVisible (true);
    ctx.dialogs.answers = { true };
    click (DraxelToolbar::recButton);
    ASSERT_TRUE (waitForSamples (4800));

    juce::Component unseen;
    unseen.setBounds (-5000, -5000, 300, 100);
    unseen.addToDesktop (0);
    unseen.enterModalState (false);
    struct Leave
    {
        juce::Component& c;
        ~Leave()
        {
            c.exitModalState (0);
            pumpMessages (20);
        }
    } leave { unseen };
    ASSERT_TRUE (button (DraxelToolbar::stopButton).isCurrentlyBlockedByAnotherModalComponent());

    // A press and release where the user clicks, as the window system delivers it.
    auto press = [this] (DraxelToolbar::ButtonId id)
    {
        auto& b = button (id);
        const auto at = content->getLocalPoint (&b, b.getLocalBounds().getCentre()).toFloat();
        for (auto mods : { juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
            content->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                                  juce::MouseInputSource::defaultPressure,
                                                  juce::MouseInputSource::defaultOrientation,
                                                  juce::Time::currentTimeMillis());
        pumpMessages (20);
    };

    // Everything else is held back.
    press (DraxelToolbar::playButton);
    EXPECT_TRUE (content->isRecording());
    EXPECT_FALSE (player.isPlaying());

    press (DraxelToolbar::stopButton);
    EXPECT_FALSE (content->isRecording());
    EXPECT_TRUE (unseen.isCurrentlyModal());
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    EXPECT_TRUE (display->userArea.contains (unseen.getScreenBounds())) << unseen.getScreenBounds().toString();
}
