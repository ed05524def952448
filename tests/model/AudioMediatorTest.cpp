#include "common/StallingSound.h"
#include "common/TestContext.h"
#include "audio/SoundsPlayer.h"
#include "model/AudioMediator.h"
#include "model/Gesture.h"
#include "base/Folders.h"
#include "base/Keys.h"

namespace
{
struct Document
{
    TestContext ctx;
    AudioMediator document;

    Document() { ctx.context.audioMediator = &document; }
    ~Document() { ctx.context.audioMediator = nullptr; }

    juce::ValueTree gestureEntry (const juce::String& name)
    {
        juce::ValueTree entry (Keys::Gesture);
        entry.setProperty (Keys::UUID, juce::Uuid().toString(), nullptr);
        entry.setProperty (Keys::DisplayName, name, nullptr);
        entry.setProperty (Keys::CueTime, 0.0, nullptr);
        entry.setProperty (Keys::CueLength, 1.0, nullptr);
        entry.setProperty (Keys::MinMidics, 60.0, nullptr);
        entry.setProperty (Keys::MaxMidics, 63.0, nullptr);
        entry.setProperty (Keys::GestureSynthMethod, "BasicOscillator", nullptr);
        entry.setProperty (Keys::OriginalLocation, Keys::Synth.toString(), nullptr);
        entry.setProperty (Keys::OriginalFile, "Basic\\Sine.txt", nullptr);
        return entry;
    }
};

struct ChangeCounter : juce::ChangeListener
{
    int count = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
};
} // namespace

TEST (AudioMediator, UniqueGestureNames)
{
    Document doc;
    auto gestures = doc.document.getGesturesTree();
    for (auto name : { "Voice", "Voice-1", "Take-0", "A-B", "-5" })
        gestures.appendChild (doc.gestureEntry (name), nullptr);
    ASSERT_EQ (doc.document.getGestures().size(), 5);

    struct Case { const char* name; const char* unique; };
    const Case cases[] = {
        { "Voice", "Voice-2" },     // Voice and Voice-1 are taken
        { "Voice-1", "Voice-2" },   // the positive suffix is stripped first
        { "Voice-7", "Voice-2" },
        { "Flute", "Flute" },
        { "Flute-3", "Flute" },
        { "Take-0", "Take-0-1" },   // 0 is not a positive number: the whole text is the base
        { "A-B", "A-B-1" },
        { "-5", "-5-1" },           // a leading "-" is never stripped
        { "X- 4", "X" },            // atoi skips leading white space
        { "X-4b", "X" },
    };
    for (auto& c : cases)
        EXPECT_EQ (doc.document.makeUniqueGestureName (c.name), juce::String (c.unique)) << c.name;

    // A gesture without a name counts as "unnamed".
    auto unnamed = doc.gestureEntry ({});
    gestures.appendChild (unnamed, nullptr);
    unnamed.removeProperty (Keys::DisplayName, nullptr);
    EXPECT_EQ (doc.document.makeUniqueGestureName ("unnamed"), "unnamed-1");
}

TEST (AudioMediator, ManyUnnamedEntriesEachGetTheirOwnName)
{
    // A file of unnamed gestures of one sound: each name is found among all
    // those taken before it, which must not make loading such a file hang.
    Document doc;
    auto gestures = doc.document.getGesturesTree();
    constexpr int count = 1000;
    for (int i = 0; i < count; ++i)
    {
        auto entry = doc.gestureEntry ({});
        entry.removeProperty (Keys::DisplayName, nullptr);
        gestures.appendChild (entry, nullptr);
    }

    ASSERT_EQ (doc.document.getGestures().size(), count);
    EXPECT_EQ (doc.document.getGestures()[0]->getDisplayName(), "Sine");
    EXPECT_EQ (doc.document.getGestures()[count - 1]->getDisplayName(), "Sine-" + juce::String (count - 1));
    EXPECT_EQ (doc.document.makeUniqueGestureName ("Sine-3"), "Sine-" + juce::String (count));
}

TEST (AudioMediator, NamesFreedByDeletingOrRenamingAreGivenAgain)
{
    Document doc;
    auto gestures = doc.document.getGesturesTree();
    for (auto name : { "Voice", "Voice-1", "Voice-2", "Voice-3" })
        gestures.appendChild (doc.gestureEntry (name), nullptr);
    EXPECT_EQ (doc.document.makeUniqueGestureName ("Voice"), "Voice-4");

    // Deleting Voice-1 frees it; the next gesture of that sound takes it.
    gestures.removeChild (1, nullptr);
    EXPECT_EQ (doc.document.makeUniqueGestureName ("Voice"), "Voice-1");
    gestures.appendChild (doc.gestureEntry ("Voice-1"), nullptr);
    EXPECT_EQ (doc.document.makeUniqueGestureName ("Voice-9"), "Voice-4");

    // Renaming Voice-2 frees it and takes Voice-4; undo gives the names back.
    auto& undo = doc.document.getUndoManager();
    undo.beginNewTransaction();
    auto* second = doc.document.findGestureByUuid (juce::Uuid (gestures.getChild (1)[Keys::UUID].toString()));
    ASSERT_EQ (second->getDisplayName(), "Voice-2");
    second->setDisplayName ("Voice-4");
    EXPECT_EQ (doc.document.makeUniqueGestureName ("Voice"), "Voice-2");
    second->setDisplayName ("Voice-2");
    EXPECT_EQ (doc.document.makeUniqueGestureName ("Voice"), "Voice-4");
    second->setDisplayName ("Voice-4");
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (second->getDisplayName(), "Voice-2");
    EXPECT_EQ (doc.document.makeUniqueGestureName ("Voice-7"), "Voice-4");

    // Clearing frees every name.
    doc.document.clearGestures();
    EXPECT_EQ (doc.document.makeUniqueGestureName ("Voice-3"), "Voice");
}

TEST (AudioMediator, GestureObjectsFollowTheirEntriesThroughUndoAndRedo)
{
    Document doc;
    ChangeCounter changes;
    doc.document.addChangeListener (&changes);
    auto& undo = doc.document.getUndoManager();

    auto gestures = doc.document.getGesturesTree();
    undo.beginNewTransaction();
    auto entry = doc.gestureEntry ("Voice");
    const juce::Uuid id (entry[Keys::UUID].toString());
    gestures.appendChild (entry, &undo);

    ASSERT_EQ (doc.document.getGestures().size(), 1);
    auto* gesture = doc.document.findGestureByUuid (id);
    ASSERT_NE (gesture, nullptr);
    EXPECT_EQ (doc.document.getEditedGesture(), gesture);

    undo.beginNewTransaction();
    gestures.removeChild (entry, &undo);
    EXPECT_TRUE (doc.document.getGestures().isEmpty());
    EXPECT_EQ (doc.document.getEditedGesture(), nullptr); // no dangling edited gesture

    ASSERT_TRUE (undo.undo());
    ASSERT_EQ (doc.document.getGestures().size(), 1);
    EXPECT_NE (doc.document.findGestureByUuid (id), nullptr);
    EXPECT_EQ (doc.document.getEditedGesture(), doc.document.findGestureByUuid (id));

    pumpMessages (30);
    EXPECT_GE (changes.count, 1);
    changes.count = 0;

    // Setting the same edited gesture again sends nothing.
    doc.document.setEditedGesture (doc.document.getEditedGesture());
    pumpMessages (30);
    EXPECT_EQ (changes.count, 0);

    // Entries of other types are ignored; an entry without an id gets one, and its gesture leaves with it.
    doc.document.getProjectTree().appendChild (juce::ValueTree ("ProjectSettings"), nullptr);
    auto anonymous = doc.gestureEntry ("Anon");
    anonymous.removeProperty (Keys::UUID, nullptr);
    gestures.appendChild (anonymous, nullptr);
    EXPECT_EQ (doc.document.getGestures().size(), 2);
    EXPECT_EQ (anonymous[Keys::UUID].toString(), doc.document.getGestures()[1]->getUuid().toString());
    gestures.removeChild (anonymous, nullptr);
    EXPECT_EQ (doc.document.getGestures().size(), 1);

    doc.document.removeChangeListener (&changes);
}

// The timer that cuts the history into steps runs only from a change of the
// tree until it has cut the step: an idle document wakes nothing.
TEST (AudioMediator, UndoStepsAreNotCutWhileAMouseButtonIsHeld)
{
    Document doc;
    bool buttonHeld = false;
    doc.document.setMouseButtonQuery ([&] { return buttonHeld; });
    auto& undo = doc.document.getUndoManager();
    auto tree = doc.document.getProjectTree();
    EXPECT_FALSE (doc.document.isTimerRunning());

    undo.clearUndoHistory();
    buttonHeld = true;
    tree.setProperty ("a", 1, &undo);
    EXPECT_TRUE (doc.document.isTimerRunning());
    doc.document.timerCallback(); // a drag: no new step
    tree.setProperty ("a", 2, &undo);
    doc.document.timerCallback();
    EXPECT_TRUE (doc.document.isTimerRunning());
    buttonHeld = false;
    doc.document.timerCallback(); // released: the step ends
    EXPECT_FALSE (doc.document.isTimerRunning());
    tree.setProperty ("a", 3, &undo);
    EXPECT_TRUE (doc.document.isTimerRunning());

    ASSERT_TRUE (undo.undo());
    EXPECT_EQ ((int) tree["a"], 2);
    ASSERT_TRUE (undo.undo());
    EXPECT_FALSE (tree.hasProperty ("a")); // both writes of the drag were one step
    EXPECT_FALSE (undo.canUndo());
}

TEST (AudioMediator, AnalysedSoundsAreCachedByPathAndRate)
{
    Document doc;
    auto missing = doc.document.getOrCreateMosaic ("%FactorySounds%/Nowhere\\missing.wav");
    ASSERT_NE (missing, nullptr);
    EXPECT_EQ (missing->getState(), AudioMosaic::stateFailed);
    EXPECT_EQ (doc.document.getOrCreateMosaic ("%FactorySounds%/Nowhere\\missing.wav"), missing);
    EXPECT_NE (doc.document.getOrCreateMosaic ("%UserSounds%/Nowhere\\missing.wav"), missing);
    EXPECT_EQ (doc.document.getNumCachedSounds(), 2);

    // A sound is analysed anew for each rate the player runs at.
    SoundsPlayer player (doc.ctx.deviceManager, doc.ctx.pluginFormatManager);
    doc.ctx.context.soundsPlayer = &player;
    const juce::String path ("%FactorySounds%/Nowhere\\rated.wav");
    auto at48k = doc.document.getOrCreateMosaic (path);
    player.prepareToPlay (512, 44100.0);
    auto at44k = doc.document.getOrCreateMosaic (path);
    EXPECT_NE (at44k, at48k);
    EXPECT_EQ (at44k->getSampleRate(), 44100.0);
    player.prepareToPlay (512, 48000.0);
    EXPECT_EQ (doc.document.getOrCreateMosaic (path), at48k);
    EXPECT_EQ (at48k->getSampleRate(), 48000.0);
    doc.ctx.context.soundsPlayer = nullptr;
}

// New, Open and closing the document never wait for a read to end: the
// analysis of a sound that nothing uses any more stops between two blocks of
// its read, thousands of blocks before its end, and New and Open forget it.
TEST (AudioMediator, NewOpenAndClosingStopTheReadsOfSoundsNoLongerUsed)
{
    juce::SharedResourcePointer<SharedAudioFormatManager> formats;
    StallingSound::registerFormat (*formats);

    const auto waitFor = [] (const std::function<bool()>& condition)
    {
        const auto end = juce::Time::getMillisecondCounter() + 60000;
        while (! condition() && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (1);
        return condition();
    };

    for (const juce::String action : { "new", "open", "close" })
    {
        SCOPED_TRACE (action);
        StallingSound::counts().reset();
        TestContext ctx;
        auto document = std::make_unique<AudioMediator>();
        ctx.context.audioMediator = document.get();

        const auto project = ctx.documents.getFile().getChildFile ("empty.yarvxml");
        juce::String error;
        ASSERT_TRUE (document->saveProject (project, error)) << error;

        ASSERT_TRUE (getUserSoundsFolder().createDirectory());
        ASSERT_TRUE (getUserSoundsFolder().getChildFile ("long.stall").replaceWithText ("STALLING"));
        const juce::Array<juce::Point<float>> points { juce::Point<float> (0.0f, 60.0f), juce::Point<float> (0.5f, 63.0f),
                                                       juce::Point<float> (1.0f, 61.0f) };
        ASSERT_NE (document->createGestureFromDrawing ({ "long.stall", SoundLocation::userSounds }, points), nullptr);
        ASSERT_TRUE (waitFor ([] { return StallingSound::counts().waited == 1; }));

        if (action == "new")
            document->newProject();
        else if (action == "open")
            ASSERT_TRUE (document->loadProject (project, error)) << error;
        else
            document = nullptr;

        EXPECT_EQ (StallingSound::counts().afterStop, 0);
        EXPECT_FALSE (StallingSound::counts().gaveUp);
        if (document != nullptr)
        {
            EXPECT_EQ (document->getNumCachedSounds(), 0);
            EXPECT_EQ (document->getAnalysisPool().getNumJobs(), 0);
        }
        ctx.context.audioMediator = nullptr;
    }
}

// An Open refused once the file's gestures were built (memory ran out on the
// last) stops the reads their sounds began, as an Open that succeeds does.
TEST (AudioMediator, AnOpenRefusedAfterBuildingGesturesStopsTheirReads)
{
    juce::SharedResourcePointer<SharedAudioFormatManager> formats;
    StallingSound::registerFormat (*formats);
    StallingSound::counts().reset();
    Document doc;
    auto& document = doc.document;

    ASSERT_TRUE (getUserSoundsFolder().createDirectory());
    ASSERT_TRUE (getUserSoundsFolder().getChildFile ("long.stall").replaceWithText ("STALLING"));
    const juce::Array<juce::Point<float>> points { juce::Point<float> (0.0f, 60.0f), juce::Point<float> (0.5f, 63.0f),
                                                   juce::Point<float> (1.0f, 61.0f) };
    ASSERT_NE (document.createGestureFromDrawing ({ "long.stall", SoundLocation::userSounds }, points), nullptr);
    ASSERT_NE (document.createGestureFromDrawing ({ "Basic\\Sine.txt", SoundLocation::synthesisLibrary }, points), nullptr);
    const auto project = doc.ctx.documents.getFile().getChildFile ("stalling.yarvxml");
    juce::String error;
    ASSERT_TRUE (document.saveProject (project, error)) << error;
    document.newProject();
    ASSERT_EQ (document.getNumCachedSounds(), 0);
    StallingSound::counts().reset();

    // The second gesture built runs out of memory once the first one's sound is being read.
    struct FailingView : AudioMediator::Listener
    {
        int built = 0;
        void gestureAdded (Gesture&) override
        {
            if (++built != 2)
                return;
            const auto end = juce::Time::getMillisecondCounter() + 60000;
            while (StallingSound::counts().waited == 0 && juce::Time::getMillisecondCounter() < end)
                juce::Thread::sleep (1);
            throw std::bad_alloc();
        }
    } failingView;
    document.addListener (&failingView);
    EXPECT_FALSE (document.loadProject (project, error));
    document.removeListener (&failingView);

    EXPECT_EQ (failingView.built, 2);
    EXPECT_EQ (StallingSound::counts().waited, 1);
    EXPECT_EQ (StallingSound::counts().afterStop, 0);
    EXPECT_FALSE (StallingSound::counts().gaveUp);
    EXPECT_TRUE (document.getGestures().isEmpty());
    EXPECT_EQ (document.getNumCachedSounds(), 0);
    EXPECT_EQ (document.getAnalysisPool().getNumJobs(), 0);
}

TEST (AudioMediator, SelectedSoundAndGesturesContainer)
{
    Document doc;
    EXPECT_EQ (doc.document.getSelectedSound().kind, 0);
    doc.document.setSelectedSound ({ "Basic\\Saw.txt", 6 });
    EXPECT_EQ (doc.document.getSelectedSound().path, "Basic\\Saw.txt");

    auto& undo = doc.document.getUndoManager();
    undo.beginNewTransaction();
    auto first = doc.document.getGesturesTree();
    EXPECT_EQ (doc.document.getGesturesTree(), first);
    EXPECT_EQ (doc.document.getProjectTree().getNumChildren(), 1);
    EXPECT_TRUE (undo.canUndo()); // created through the undo manager
}
