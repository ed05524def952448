#include "common/SoundFileBytes.h"
#include "common/SystemCallFaults.h"
#include "common/TestContext.h"
#include "ReadableText.h"
#include "app/FileBrowserLookAndFeel.h"
#include "app/GestureSourceWrapper.h"
#include "app/SideBar.h"
#include "audio/SoundsPlayer.h"
#include "model/AudioMediator.h"
#include "base/Folders.h"
#include "model/Gesture.h"

namespace
{
// Pumps the message loop until the condition holds; false when it never does.
template <typename Condition>
bool pumpUntil (Condition condition)
{
    for (int i = 0; i < 500 && ! condition(); ++i)
        pumpMessages (10);
    return condition();
}

// A document and a player without a device, as the application has them.
struct Project
{
    Project()
    {
        ctx.context.audioMediator = &document;
        ctx.context.soundsPlayer = &player;
    }

    ~Project()
    {
        document.getGestures().clear();
        ctx.context.soundsPlayer = nullptr;
        ctx.context.audioMediator = nullptr;
    }

    Gesture* drawSine (float start, float length)
    {
        Gesture::DrawnPoints points;
        points.add ({ start, 60.0f });
        points.add ({ start + length / 2, 66.0f });
        points.add ({ start + length, 63.0f });
        auto gesture = Gesture::createFromDrawing ("%SynthesisLib%/Basic\\Sine.txt", points);
        auto* raw = gesture.get();
        document.addGesture (gesture.release());
        document.getGesturesTree().appendChild (raw->getState(), &document.getUndoManager());
        return raw;
    }

    TestContext ctx;
    AudioMediator document;
    SoundsPlayer player { ctx.deviceManager, ctx.pluginFormatManager };
};

struct SideBarTest : ::testing::Test, Project
{
    std::unique_ptr<SideBar> sideBar = std::make_unique<SideBar> (&document);

    void clickPlay()
    {
        sideBar->getPlayButton().triggerClick();
        pumpMessages (20);
    }

    // Runs the preview as the audio device would, until its source has ended.
    void playToTheEnd()
    {
        auto& transport = sideBar->getTransport();
        transport.prepareToPlay (512, 48000.0);
        juce::AudioBuffer<float> buffer (2, 512);
        // The read-ahead thread fills the buffer meanwhile; a block it has not reached yet
        // plays nothing and does not advance, so give it time.
        for (int i = 0; i < 20000 && ! transport.hasStreamFinished(); ++i)
        {
            transport.getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));
            if (i % 8 == 7)
                juce::Thread::sleep (1);
        }
        transport.releaseResources();
    }

    juce::File factoryFile (const char* path) { return getDefaultSoundsFolder().getChildFile (path); }
};
} // namespace

TEST (SideBarLayout, TabsAboveAPlayButtonAndSlider)
{
    Project project;
    SideBar sideBar (&project.document);

    struct Case { int w, h; juce::Rectangle<int> tabs, play, slider; };
    const Case cases[] = {
        { 300, 600, { 0, 0, 300, 576 }, { 2, 578, 76, 20 }, { 82, 578, 216, 20 } },
        { 60, 100, { 0, 0, 60, 76 }, { 2, 78, 56, 20 }, { 62, 78, 0, 20 } },
        { 2, 10, { 0, 0, 2, 0 }, { 2, -12, 0, 20 }, { 4, -12, 0, 20 } },
    };
    for (auto& c : cases)
    {
        sideBar.setSize (c.w, c.h);
        EXPECT_EQ (sideBar.getTabs().getBounds(), c.tabs) << c.w;
        EXPECT_EQ (sideBar.getPlayButton().getBounds(), c.play) << c.w;
        EXPECT_EQ (sideBar.getVolumeSlider().getBounds(), c.slider) << c.w;
    }

    auto& bar = sideBar.getTabs().getTabbedButtonBar();
    EXPECT_EQ (bar.getTabNames(), juce::StringArray ({ "Sounds", "Synthesis", "Recordings", "Gestures", "X" }));
    EXPECT_EQ (sideBar.getTree (0).getKind(), 1);
    EXPECT_EQ (sideBar.getTree (1).getKind(), 6);
    EXPECT_EQ (sideBar.getTree (2).getKind(), 3);

    // The volume reaches the preview shortly after start.
    pumpMessages (20);
    EXPECT_FLOAT_EQ (sideBar.getVolume(), 0.9f);
}

// In every language each tab's name fits its tab on one line, in the font the tab
// writes it in (half the row's height), and no tab runs into the next.
TEST (SideBarLayout, TabNamesFitTheirTabsInEveryLanguage)
{
    Project project;
    for (auto& language : ReadableText::languages)
    {
        ReadableText::ScopedLanguage translation (language);
        SideBar sideBar (&project.document);
        for (int width : { 320, 300 })
        {
            sideBar.setSize (width, 600);
            auto& bar = sideBar.getTabs().getTabbedButtonBar();
            ASSERT_EQ (bar.getNumTabs(), 5);
            for (int i = 0; i < bar.getNumTabs(); ++i)
            {
                auto* tab = bar.getTabButton (i);
                const auto area = tab->getTextArea();
                const juce::Font font ((float) area.getHeight() * 0.5f);
                EXPECT_TRUE (tab->isVisible()) << language.name << " " << width << ": " << tab->getButtonText();
                EXPECT_TRUE (ReadableText::fits (tab->getButtonText(), font, area.withSizeKeepingCentre (area.getWidth(), (int) font.getHeight())))
                    << language.name << " " << width << ": " << tab->getButtonText() << " in " << area.getWidth();
                if (i > 0)
                    EXPECT_GE (tab->getX(), bar.getTabButton (i - 1)->getRight()) << language.name << " " << width;
            }
            EXPECT_LE (bar.getTabButton (4)->getRight(), width) << language.name;
        }
    }
}

TEST (FileBrowserLayout, PathRowListAndNameBox)
{
    FileBrowserLookAndFeel look;
    juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                        {}, nullptr, nullptr);
    browser.setLookAndFeel (&look);

    auto boundsOf = [&browser] (const juce::String& kind) -> juce::Rectangle<int>
    {
        for (auto* child : browser.getChildren())
        {
            if ((kind == "path" && dynamic_cast<juce::ComboBox*> (child) != nullptr)
                || (kind == "name" && dynamic_cast<juce::TextEditor*> (child) != nullptr)
                || (kind == "up" && dynamic_cast<juce::Button*> (child) != nullptr)
                || (kind == "list" && dynamic_cast<juce::DirectoryContentsDisplayComponent*> (child) != nullptr))
                return child->getBounds();
        }
        return {};
    };

    struct Case { int w, h; juce::Rectangle<int> path, up, list, name; };
    const Case cases[] = {
        { 600, 500, { 20, 5, 510, 22 }, { 536, 5, 44, 22 }, { 20, 37, 560, 426 }, { 40, 473, 540, 22 } },
        // Too small: nothing gets a negative size but the path box, whose row is fixed.
        { 30, 12, { 20, 5, -50, 2 }, { -24, 5, 44, 2 }, { 20, 17, 0, 0 }, { 40, 7, -20, 0 } },
    };
    for (auto& c : cases)
    {
        browser.setSize (c.w, c.h);
        EXPECT_EQ (boundsOf ("path"), c.path.withWidth (juce::jmax (c.path.getWidth(), 0))) << c.w;
        EXPECT_EQ (boundsOf ("up"), c.up) << c.w;
        EXPECT_EQ (boundsOf ("list"), c.list) << c.w;
        EXPECT_EQ (boundsOf ("name"), c.name.withWidth (juce::jmax (c.name.getWidth(), 0))) << c.w;
    }
    browser.setLookAndFeel (nullptr);
}

TEST (FileBrowserLayout, PreviewTakesTheRightThird)
{
    FileBrowserLookAndFeel look;
    juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                        {}, nullptr, nullptr);
    struct Preview : juce::FilePreviewComponent
    {
        void selectedFileChanged (const juce::File&) override {}
    } filePreview;
    browser.setSize (600, 500);
    look.layoutFileBrowserComponent (browser, nullptr, &filePreview, nullptr, nullptr, nullptr);
    EXPECT_EQ (filePreview.getBounds(), juce::Rectangle<int> (394, 27, 186, 446));
}

TEST_F (SideBarTest, TreesSelectStoredPathsOfTheirKind)
{
    // A recording, so that the recordings tree has a file to offer.
    getRecordedSoundsFolder().createDirectory();
    auto recording = getRecordedSoundsFolder().getChildFile ("Snd.wav");
    factoryFile ("Percussion/Marimba.flac").copyFileTo (recording);

    struct Case { int tab; juce::File file; const char* stored; int kind; };
    const Case cases[] = {
        { 0, factoryFile ("Strings/Bowed Cello.wav"), "Strings\\Bowed Cello.wav", 1 },
        { 0, factoryFile ("Voices"), "Voices", 1 }, // a folder: selected, but no sound to play
        { 1, getSynthesisFolder().getChildFile ("Basic/Sine.txt"), "Basic\\Sine.txt", 6 },
        { 2, recording, "Snd.wav", 3 },
    };
    for (int tab : { 0, 1, 2 })
        EXPECT_EQ (sideBar->getTree (tab).getFileTree().getDragAndDropDescription(),
                   juce::String (SoundLibsFileTreeView::initialDragDescription));

    for (auto& c : cases)
    {
        auto& tree = sideBar->getTree (c.tab);
        ASSERT_TRUE (c.file.exists()) << c.stored;
        document.setSelectedSound ({});
        tree.refresh();
        ASSERT_TRUE (pumpUntil ([&] { return ! tree.getContentsList().isStillLoading(); }));
        // Each call opens one more folder level once the level above has been read.
        ASSERT_TRUE (pumpUntil ([&]
        {
            tree.getFileTree().setSelectedFile (c.file);
            return document.getSelectedSound().path.isNotEmpty();
        })) << c.stored;

        EXPECT_EQ (document.getSelectedSound().path, c.stored);
        EXPECT_EQ (document.getSelectedSound().kind, c.kind);
        EXPECT_EQ (tree.getFileTree().getDragAndDropDescription(), c.file.getFullPathName());
    }

    // The folder selected above is no sound: Play says so and stays off.
    document.setSelectedSound ({ "Voices", 1 });
    clickPlay();
    EXPECT_EQ (ctx.dialogs.shown, juce::StringArray ({ "No valid sound selected: Please select a sound to play!" }));
    EXPECT_FALSE (sideBar->getPlayButton().getToggleState());
    EXPECT_FALSE (sideBar->isPreviewing());
}

TEST_F (SideBarTest, PlaysALibraryFileUntilStoppedOrEnded)
{
    document.setSelectedSound ({ "Percussion\\Marimba.flac", 1 });
    clickPlay();
    EXPECT_TRUE (sideBar->isPreviewing());
    EXPECT_EQ (sideBar->getPlayButton().getButtonText(), "Pause");

    clickPlay();
    EXPECT_FALSE (sideBar->isPreviewing());
    EXPECT_EQ (sideBar->getPreviewSource(), nullptr);
    EXPECT_EQ (sideBar->getPlayButton().getButtonText(), "Play");

    clickPlay();
    playToTheEnd();
    pumpMessages (20);
    EXPECT_FALSE (sideBar->getPlayButton().getToggleState());
    EXPECT_EQ (sideBar->getPlayButton().getButtonText(), "Play");
    EXPECT_EQ (sideBar->getPreviewSource(), nullptr);
    EXPECT_TRUE (ctx.dialogs.shown.isEmpty());
}

TEST_F (SideBarTest, SoundsWithImpossibleHeadersAreNotPlayed)
{
    // Their readers would write outside their buffers on the read-ahead thread,
    // or leave what they cannot convert unwritten, to be played as it was.
    auto fourBit = SoundFileBytes::wav (2, 48000, 4800);
    const juce::uint16 alignAndBits[] = { juce::ByteOrder::swapIfBigEndian ((juce::uint16) 1),
                                          juce::ByteOrder::swapIfBigEndian ((juce::uint16) 4) };
    fourBit.copyFrom (alignAndBits, 32, sizeof (alignAndBits));

    struct Case { const char* name; juce::MemoryBlock bytes; bool refusedAtOnce = false; };
    const Case cases[] = {
        { "minus-five.aif", SoundFileBytes::aiff (-5, 4800, 48000.0) },
        { "many.wav", SoundFileBytes::wav (65535, 48000, 4) },
        { "4-bit.wav", fourBit, true },
    };
    getUserSoundsFolder().createDirectory();
    for (auto& c : cases)
    {
        ASSERT_TRUE (getUserSoundsFolder().getChildFile (c.name).replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        document.setSelectedSound ({ c.name, SoundLocation::userSounds });
        clickPlay();
        if (c.refusedAtOnce)
            EXPECT_FALSE (sideBar->isPreviewing()) << c.name;
        if (sideBar->isPreviewing())
            playToTheEnd();
        EXPECT_FALSE (sideBar->isPreviewing()) << c.name;
        EXPECT_FALSE (sideBar->getPlayButton().getToggleState()) << c.name;
    }
}

// An MP3 file without a tag that counts its frames plays to its end: its
// length, whose frames its reader counts as it opens, is what mpg123 decodes
// of it from the start (it was an estimate from its first frame, its largest:
// a fifth of it, which the read-ahead lowered when it read past the end).
TEST_F (SideBarTest, AnMp3WithoutATagPlaysToItsEnd)
{
    getUserSoundsFolder().createDirectory();
    ASSERT_TRUE (juce::File (SONDREL_FUZZ_SOUNDS).getChildFile ("mp3-vbr-no-tag.mp3")
                     .copyFileTo (getUserSoundsFolder().getChildFile ("vbr.mp3")));
    document.setSelectedSound ({ "vbr.mp3", SoundLocation::userSounds });
    clickPlay();
    ASSERT_TRUE (sideBar->isPreviewing());
    auto* source = sideBar->getPreviewSource();
    EXPECT_EQ (source->getTotalLength(), 72576); // as mpg123 decodes it

    playToTheEnd();
    EXPECT_EQ (source->getTotalLength(), 72576);
    EXPECT_NEAR (sideBar->getTransport().getCurrentPosition(), 72576 / 44100.0, 512 / 48000.0);
}

// A file that fails to read as the preview opens it (a bad block, a drive
// pulled out) is not played, and is told as the analysis tells it.
TEST_F (SideBarTest, AFileThatFailsToReadIsToldUnreadable)
{
    getUserSoundsFolder().createDirectory();
    const auto file = getUserSoundsFolder().getChildFile ("fails.wav");
    const auto bytes = SoundFileBytes::wav (1, 48000, 4800);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    const systemcallfaults::FailingReads failing (file.getFullPathName().toRawUTF8(), 0);

    document.setSelectedSound ({ "fails.wav", SoundLocation::userSounds });
    clickPlay();
    EXPECT_FALSE (sideBar->isPreviewing());
    EXPECT_FALSE (sideBar->getPlayButton().getToggleState());
    EXPECT_EQ (ctx.dialogs.shown, juce::StringArray ("Unreadable sound file: The sound file could not be read, for an "
                                                     "error of the disk or of the file system: it stays silent.\nfails.wav"));
}

TEST_F (SideBarTest, StoppingComesBeforeTheSoundCheck)
{
    document.setSelectedSound ({ "Winds\\Flute.ogg", 1 });
    clickPlay();
    ASSERT_TRUE (sideBar->isPreviewing());

    // The selection no longer names a sound: the click that stops says nothing.
    document.setSelectedSound ({ "Winds", 1 });
    clickPlay();
    EXPECT_FALSE (sideBar->isPreviewing());
    EXPECT_TRUE (ctx.dialogs.shown.isEmpty());

    // A synthesis definition is no sound file: nothing plays, nothing is said.
    document.setSelectedSound ({ "Basic\\Sine.txt", 6 });
    clickPlay();
    EXPECT_FALSE (sideBar->isPreviewing());
    EXPECT_FALSE (sideBar->getPlayButton().getToggleState());
    EXPECT_TRUE (ctx.dialogs.shown.isEmpty());
}

TEST_F (SideBarTest, GesturesTabPlaysTheEditedGesture)
{
    sideBar->getTabs().setCurrentTabIndex (SideBar::gesturesTab);
    clickPlay();
    EXPECT_FALSE (sideBar->isPreviewing()); // no edited gesture
    EXPECT_TRUE (ctx.dialogs.shown.isEmpty());

    auto* gesture = drawSine (2.0f, 0.05f);
    document.setEditedGesture (gesture);
    clickPlay();
    ASSERT_TRUE (sideBar->isPreviewing());
    auto* wrapper = dynamic_cast<GestureSourceWrapper*> (sideBar->getPreviewSource());
    ASSERT_NE (wrapper, nullptr);
    EXPECT_EQ (wrapper->getGesture(), gesture);

    // It ends by itself: 0.05 s at 48 kHz is a few blocks.
    playToTheEnd();
    pumpMessages (20);
    EXPECT_FALSE (sideBar->getPlayButton().getToggleState());
}

TEST_F (SideBarTest, CloseTabStopsThePreviewAndHides)
{
    juce::Component parent;
    parent.addAndMakeVisible (*sideBar);
    document.setSelectedSound ({ "Percussion\\Bell.ogg", 1 });
    clickPlay();
    ASSERT_TRUE (sideBar->isPreviewing());

    sideBar->getTabs().getTabbedButtonBar().getTabButton (SideBar::closeTab)->triggerClick();
    pumpMessages (20);
    EXPECT_FALSE (sideBar->isVisible());
    EXPECT_FALSE (sideBar->isPreviewing());
    EXPECT_EQ (sideBar->getPreviewSource(), nullptr);
    parent.removeChildComponent (sideBar.get());
}

TEST_F (SideBarTest, WrapperPlaysTheGestureFromItsStart)
{
    auto* gesture = drawSine (1.0f, 1.0f);
    GestureSourceWrapper wrapper (*gesture);
    EXPECT_EQ (wrapper.getTotalLength(), 0); // not prepared
    EXPECT_FALSE (wrapper.isLooping());
    wrapper.setLooping (true);
    EXPECT_FALSE (wrapper.isLooping());

    wrapper.prepareToPlay (512, 44100.0);
    EXPECT_EQ (wrapper.getTotalLength(), 44100);

    juce::AudioBuffer<float> buffer (2, 512);
    struct Case { juce::int64 position; double p; };
    const Case cases[] = { { 0, 0.0 }, { 11025, 0.25 }, { 22050, 0.5 }, { 33075, 0.75 } };
    for (auto& c : cases)
    {
        wrapper.setNextReadPosition (c.position);
        wrapper.getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));
        EXPECT_EQ (wrapper.getNextReadPosition(), c.position + 512);
        EXPECT_DOUBLE_EQ (wrapper.getSource().getPosition(), c.p);
        EXPECT_DOUBLE_EQ (wrapper.getSource().getPitch(), gesture->getPitchAt (c.p));
        EXPECT_FLOAT_EQ (wrapper.getSource().getTargetGain(), (float) gesture->getAmplitudeAt (c.p));
    }

    // The copy plays on unchanged when the gesture is moved, and stays whole when it goes.
    const double pitchAtStart = gesture->getPitchAt (0.0);
    gesture->moveBy (0.0, 5.0);
    ASSERT_DOUBLE_EQ (gesture->getPitchAt (0.0), pitchAtStart + 5.0);
    wrapper.setNextReadPosition (0);
    wrapper.getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));
    EXPECT_DOUBLE_EQ (wrapper.getSource().getPitch(), pitchAtStart);
    document.getGesturesTree().removeChild (gesture->getState(), nullptr);
    EXPECT_EQ (wrapper.getGesture(), nullptr);
    EXPECT_EQ (wrapper.getTotalLength(), 44100);
}

TEST_F (SideBarTest, WrapperOfAGestureShorterThanABlockIsSilentAndStays)
{
    auto* gesture = drawSine (0.0f, 0.005f); // about 240 samples at 48 kHz
    GestureSourceWrapper wrapper (*gesture);
    wrapper.prepareToPlay (512, 48000.0);
    EXPECT_EQ (wrapper.getTotalLength(), (juce::int64) (gesture->getCueLength() * 48000.0));
    EXPECT_LT (wrapper.getTotalLength(), 512);

    juce::AudioBuffer<float> buffer (2, 512);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, 512);
    wrapper.getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
    EXPECT_EQ (wrapper.getNextReadPosition(), 0);
}
