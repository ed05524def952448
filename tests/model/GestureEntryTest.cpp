#include <gtest/gtest.h>

#include "base/Keys.h"
#include "model/GestureEntry.h"

#include <limits>

// The data of a gesture on its own: no component, no document, no player.
namespace
{
juce::ValueTree soundFileTree()
{
    juce::ValueTree tree (Keys::Gesture);
    tree.setProperty (Keys::GestureSynthMethod, GestureEntry::soundFileMethod, nullptr);
    tree.setProperty (Keys::OriginalFile, "Voice\\A.wav", nullptr);
    tree.setProperty (Keys::OriginalLocation, "Factory", nullptr);
    tree.setProperty (Keys::CueTime, 2.0, nullptr);
    tree.setProperty (Keys::CueLength, 1.0, nullptr);
    tree.setProperty (Keys::MinMidics, 60.0, nullptr);
    tree.setProperty (Keys::MaxMidics, 63.0, nullptr);
    return tree;
}

// Passes the tree's changes to the entry, as its gesture does.
struct Follower : juce::ValueTree::Listener
{
    explicit Follower (GestureEntry& e) : entry (e) { entry.getState().addListener (this); }
    ~Follower() override { entry.getState().removeListener (this); }

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
    {
        if (tree == entry.getState())
            changes.push_back (entry.takeChange (property));
        else
            rereads += entry.rereadCurveBelow (tree) ? 1 : 0;
    }

    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override
    {
        rereads += entry.rereadCurveBelow (parent == entry.getState() ? child : parent) ? 1 : 0;
    }

    GestureEntry& entry;
    std::vector<GestureEntry::Change> changes;
    int rereads = 0;
};
} // namespace

// Every number the audio thread reads follows the tree, and a change that is
// not a finite number leaves the value it had.
TEST (GestureEntryTest, TheTimingFollowsTheTreeWithFiniteNumbersOnly)
{
    using Change = GestureEntry::Change;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    GestureEntry entry (soundFileTree());
    Follower follower (entry);
    auto tree = entry.getState();
    const auto& timing = *entry.getTiming();

    struct Case { juce::Identifier key; juce::var value; Change change; double time, length, lo, hi; };
    const Case cases[] = {
        { Keys::CueTime, 4.5, Change::placement, 4.5, 1.0, 60.0, 63.0 },
        { Keys::CueLength, nan, Change::placement, 4.5, 1.0, 60.0, 63.0 },
        { Keys::MinMidics, 58.0, Change::placement, 4.5, 1.0, 58.0, 63.0 },
        { Keys::MaxMidics, std::numeric_limits<double>::infinity(), Change::placement, 4.5, 1.0, 58.0, 63.0 },
        { Keys::CueLength, 0.25, Change::placement, 4.5, 0.25, 58.0, 63.0 },
        { Keys::Group, 2, Change::none, 4.5, 0.25, 58.0, 63.0 },
    };
    for (const auto& c : cases)
    {
        follower.changes.clear();
        tree.setProperty (c.key, c.value, nullptr);
        ASSERT_EQ (follower.changes.size(), 1u) << c.key.toString();
        EXPECT_EQ (follower.changes[0], c.change) << c.key.toString();
        EXPECT_EQ (timing.cueTime.load(), c.time) << c.key.toString();
        EXPECT_EQ (timing.cueLength.load(), c.length) << c.key.toString();
        EXPECT_EQ (timing.minMidics.load(), c.lo) << c.key.toString();
        EXPECT_EQ (timing.maxMidics.load(), c.hi) << c.key.toString();
    }

    tree.setProperty (Keys::AssignedTrack, 3, nullptr);
    EXPECT_EQ (timing.assignedTrack.load(), 3);
    tree.setProperty (Keys::DisplayName, "Voice", nullptr);
    EXPECT_EQ (entry.getMirroredName(), "Voice");

    // A sound file follows a new file in the library its entry names; an oscillator keeps its own.
    follower.changes.clear();
    entry.setSoundFile ({ "Takes\\B.wav", SoundLocation::userSounds });
    EXPECT_EQ (follower.changes, (std::vector<Change> { Change::soundFile, Change::soundFile }));
    EXPECT_EQ (entry.getSoundLocation().path, "Takes\\B.wav");
    EXPECT_EQ (entry.getSoundLocation().kind, (int) SoundLocation::userSounds);

    auto oscillatorTree = soundFileTree();
    oscillatorTree.setProperty (Keys::GestureSynthMethod, GestureEntry::oscillatorMethod, nullptr);
    GestureEntry oscillator (oscillatorTree);
    EXPECT_FALSE (oscillator.looksUpAnalysedSound());
    EXPECT_EQ (oscillator.takeChange (Keys::OriginalFile), Change::none);
    EXPECT_EQ (oscillator.getSoundLocation().path, "Voice\\A.wav");
}

// A curve written to the tree is not read back while it is written (it would
// read itself half written); a change made to its child from outside, as by an
// undo, is read back.
TEST (GestureEntryTest, CurvesAreReadBackFromOutsideChangesOnly)
{
    GestureEntry entry (GestureEntry::oscillatorMethod, [] {
        GestureEntry::DrawnPoints points;
        points.add ({ 1.0f, 60.0f });
        points.add ({ 2.0f, 66.0f });
        return points;
    }());
    Follower follower (entry);
    auto& pitch = entry.getTiming()->pitch;
    ASSERT_EQ (pitch.getNumPoints(), 2);

    pitch.addPoint (0.5, 0.25);
    entry.writeCurveToChild (pitch, Keys::Pitch);
    EXPECT_EQ (follower.rereads, 0);
    const auto child = entry.getState().getChildWithName (Keys::Pitch);
    ASSERT_EQ (child.getNumChildren(), 3);

    child.getChild (1).setProperty (Keys::value, 0.75, nullptr);
    EXPECT_EQ (follower.rereads, 1);
    EXPECT_EQ (pitch.points[1], (std::pair<double, double> (0.5, 0.75)));

    // A new amplitude child is read as it arrives; a child of no curve is not.
    juce::ValueTree amplitude (Keys::Amplitude);
    amplitude.appendChild (juce::ValueTree (Keys::Point, { { Keys::time, 0.0 }, { Keys::value, 0.5 } }), nullptr);
    entry.getState().appendChild (amplitude, nullptr);
    EXPECT_EQ (follower.rereads, 2);
    EXPECT_EQ (entry.getTiming()->getAmplitudeAt (0.3), 0.5);

    entry.getState().appendChild (juce::ValueTree (Keys::DisplayedMidics), nullptr);
    EXPECT_EQ (follower.rereads, 2);
}
