#include "MainWindowFixture.h"
#include "app/GestureList.h"
#include "app/SideBar.h"

namespace
{
const SoundLocation sine { "Basic\\Sine.txt", SoundLocation::synthesisLibrary };

using Item = GestureList::GestureListModel::ListItem;

// The side bar's gesture list, showing, on a content whose drawing view spans 10 s from pitch 40 to 90.
struct GestureListTest : MainWindowFixture
{
    GestureList* list = nullptr;
    std::unique_ptr<Item> missing;

    GestureListTest()
    {
        content->showSideBar (SideBar::gesturesTab);
        list = &content->getSideBar()->getGestureList();
        view().setViewRange (0.0f, 40.0f, 10.0f, 50.0f);
        pumpMessages();
    }

    Gesture* draw (float start, int group = 0)
    {
        juce::Array<juce::Point<float>> points;
        points.add (juce::Point<float> (start, 60.0f), juce::Point<float> (start + 0.5f, 64.0f),
                    juce::Point<float> (start + 1.0f, 62.0f));
        auto* gesture = document.createGestureFromDrawing (sine, points);
        if (gesture != nullptr && group != 0)
            gesture->setGroup (group);
        return gesture;
    }

    void endStep()
    {
        document.getUndoManager().beginNewTransaction();
    }

    // The row's component; a detached header row (and a failure) when the row is not on screen.
    Item& item (int row)
    {
        if (auto* found = list->getItemForRow (row))
            return *found;
        ADD_FAILURE() << "row " << row << " is not on screen";
        missing = std::make_unique<Item> (list->getModel(), -1);
        return *missing;
    }

    // Each row as "name | right-hand text".
    juce::StringArray rows()
    {
        pumpMessages();
        juce::StringArray texts;
        for (int row = 0; row < list->getModel().getNumRows(); ++row)
            if (auto* found = list->getItemForRow (row))
                texts.add (found->getNameLabel().getText() + " | " + found->getRightHandText());
        return texts;
    }

    void click (Item& row, juce::Point<int> at = { 250, 13 }, juce::Point<int> releasedAt = { 250, 13 })
    {
        row.mouseDown (mouse (row, at, at));
        if (releasedAt != at)
            row.mouseDrag (mouse (row, releasedAt, at));
        row.mouseUp (mouse (row, releasedAt, at));
        pumpMessages();
    }
};

juce::StringArray texts (std::initializer_list<juce::String> items)
{
    juce::StringArray result;
    for (auto& item : items)
        result.add (item);
    return result;
}

juce::String nameAndTime (Gesture* gesture)
{
    return gesture->getDisplayName() + " | " + juce::String (gesture->getCueTime(), 2) + " s";
}
} // namespace

TEST_F (GestureListTest, IsTheGesturesTabOfTheSideBar)
{
    EXPECT_EQ (content->getSideBar()->getTabs().getCurrentContentComponent(), list);
    EXPECT_EQ (list->getListBox().getBounds(), list->getLocalBounds().reduced (3));
    EXPECT_EQ (list->getListBox().getRowHeight(), 26);
}

TEST_F (GestureListTest, GroupsAreListedUnderTheirHeaders)
{
    // Ungrouped gestures alone: one row each, no header.
    auto* a = draw (1.0f);
    auto* b = draw (2.0f);
    auto* c = draw (3.5f);
    EXPECT_EQ (rows(), texts ({ nameAndTime (a), nameAndTime (b), nameAndTime (c) }));

    // Groups 3 and 1 with two gestures each, group 7 with one, one gesture left ungrouped.
    a->setGroup (3);
    b->setGroup (1);
    auto* d = draw (4.0f, 3);
    auto* e = draw (5.0f, 1);
    auto* f = draw (6.0f, 7);
    EXPECT_EQ (rows(), texts ({ "Group #1 | 2 Gestures", "Group #3 | 2 Gestures", "Group #7 | 1 Gestures",
                                            nameAndTime (c) }));
    EXPECT_EQ (item (0).getRowColour(), getGroupColour (0));
    EXPECT_EQ (item (3).getRowColour(), juce::Colour (0xffffa500));

    // Opening group 1 puts its gestures, in list order and indented, right after its header.
    click (item (0));
    EXPECT_EQ (rows(), texts ({ "Group #1 | 2 Gestures", nameAndTime (b), nameAndTime (e),
                                            "Group #3 | 2 Gestures", "Group #7 | 1 Gestures", nameAndTime (c) }));
    EXPECT_EQ (item (1).getNameLabel().getX(), 16);
    EXPECT_EQ (item (5).getNameLabel().getX(), 6);

    // A press that moves before the release does not open the group.
    click (item (3), { 250, 13 }, { 254, 13 });
    EXPECT_EQ (rows().size(), 6);

    // A group keeps its open state while it exists and forgets it with its last gesture.
    e->setGroup (0);
    EXPECT_EQ (rows(), texts ({ "Group #1 | 1 Gestures", nameAndTime (b), "Group #3 | 2 Gestures",
                                            "Group #7 | 1 Gestures", nameAndTime (c), nameAndTime (e) }));
    b->setGroup (0);
    f->setGroup (0);
    EXPECT_EQ (rows(), texts ({ "Group #3 | 2 Gestures", nameAndTime (b), nameAndTime (c), nameAndTime (e),
                                            nameAndTime (f) }));
    b->setGroup (1);
    EXPECT_EQ (rows(), texts ({ "Group #1 | 1 Gestures", "Group #3 | 2 Gestures", nameAndTime (c),
                                            nameAndTime (e), nameAndTime (f) }));

    // Its header opens the group it names.
    click (item (1));
    EXPECT_EQ (rows(), texts ({ "Group #1 | 1 Gestures", "Group #3 | 2 Gestures", nameAndTime (a), nameAndTime (d),
                                nameAndTime (c), nameAndTime (e), nameAndTime (f) }));
}

TEST_F (GestureListTest, FollowsUndoRedoAndRenames)
{
    auto* first = draw (1.0f);
    endStep();
    auto* second = draw (2.0f);
    endStep();
    const auto firstName = first->getDisplayName();
    const auto secondName = second->getDisplayName();
    EXPECT_EQ (rows(), texts ({ nameAndTime (first), nameAndTime (second) }));

    document.getUndoManager().undo();
    EXPECT_EQ (rows(), texts ({ nameAndTime (first) }));
    document.getUndoManager().redo();
    ASSERT_EQ (document.getGestures().size(), 2);
    second = document.getGestures()[1];
    EXPECT_EQ (second->getDisplayName(), secondName);
    EXPECT_EQ (rows(), texts ({ nameAndTime (first), nameAndTime (second) }));

    // Typing a name renames the gesture; another gesture's name is accepted as it is.
    item (0).getNameLabel().setText ("Lead", juce::sendNotificationSync);
    endStep();
    item (1).getNameLabel().setText ("Lead", juce::sendNotificationSync);
    endStep();
    EXPECT_EQ (first->getDisplayName(), "Lead");
    EXPECT_EQ (second->getDisplayName(), "Lead");

    // Undo brings the old names back into the rows.
    document.getUndoManager().undo();
    EXPECT_EQ (item (1).getNameLabel().getText(), secondName);
    document.getUndoManager().undo();
    EXPECT_EQ (first->getDisplayName(), firstName);
    EXPECT_EQ (rows(), texts ({ nameAndTime (first), nameAndTime (second) }));

    // A group change and its undo move the row.
    first->setGroup (4);
    endStep();
    EXPECT_EQ (rows(), texts ({ "Group #4 | 1 Gestures", nameAndTime (second) }));
    document.getUndoManager().undo();
    EXPECT_EQ (rows(), texts ({ nameAndTime (first), nameAndTime (second) }));

    // Only gesture rows take names.
    EXPECT_TRUE (item (0).getNameLabel().isEditableOnSingleClick());
    first->setGroup (4);
    pumpMessages();
    EXPECT_FALSE (item (0).getNameLabel().isEditableOnSingleClick());
}

TEST_F (GestureListTest, PressingARowEditsAndShowsItsGesture)
{
    auto* near = draw (2.0f);
    auto* far = draw (100.0f);
    document.setEditedGesture (near);
    pumpMessages();
    EXPECT_FLOAT_EQ (item (0).getFillAlpha(), 0.5f);
    EXPECT_FLOAT_EQ (item (1).getFillAlpha(), 0.2f);

    // Off screen: the view puts it in its middle third.
    click (item (1));
    EXPECT_EQ (document.getEditedGesture(), far);
    EXPECT_FLOAT_EQ (item (1).getFillAlpha(), 0.5f);
    EXPECT_FLOAT_EQ (view().getViewStart(), 99.0f);
    EXPECT_FLOAT_EQ (view().getViewTimeSpan(), 3.0f);
    EXPECT_FLOAT_EQ (view().getViewLowestPitch(), (float) (far->getMinMidics() - (far->getMaxMidics() - far->getMinMidics())));

    // Partly visible: the view stays.
    view().setViewRange (1.5f, 40.0f, 10.0f, 50.0f);
    click (item (0));
    EXPECT_EQ (document.getEditedGesture(), near);
    EXPECT_FLOAT_EQ (view().getViewStart(), 1.5f);
}

TEST_F (GestureListTest, DragDescriptionsDropCopiesOnTheCanvas)
{
    auto* single = draw (1.0f);
    draw (2.0f, 2);
    draw (3.0f, 2);
    pumpMessages();
    // Rows: the header of group 2, then the ungrouped gesture.
    ASSERT_EQ (list->getModel().getNumRows(), 2);

    const auto gestureDescription = item (1).getDragDescription();
    EXPECT_EQ (gestureDescription, "%gesture:" + single->getUuid().toString());
    EXPECT_EQ (gestureDescription.fromFirstOccurrenceOf (":", false, false).length(), 32);
    EXPECT_TRUE (gestureDescription.fromFirstOccurrenceOf (":", false, false).containsOnly ("0123456789abcdef"));
    EXPECT_EQ (item (0).getDragDescription(), "%group:2");

    // The drawing view takes both.
    view().dropDescription (gestureDescription, { 500, 300 });
    EXPECT_EQ (document.getGestures().size(), 4);
    view().dropDescription (item (0).getDragDescription(), { 700, 300 });
    EXPECT_EQ (document.getGestures().size(), 6);
    EXPECT_EQ (rows(), texts ({ "Group #1 | 2 Gestures", "Group #2 | 2 Gestures", nameAndTime (single),
                                            nameAndTime (document.getGestures()[3]) }));
}
