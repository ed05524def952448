#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "model/AudioMediator.h"

#include <map>
#include <memory>
#include <vector>

// The side bar's "Gestures" page: every gesture of the project, gathered under
// its group. A group's header row opens and closes it; a gesture row shows the
// gesture's name (edited in place, through the undo manager) and its start
// time. Pressing a gesture row makes it the edited gesture and brings it into
// view; dragging a row onto the canvas drops a copy of the gesture ("%gesture:")
// or of the whole group ("%group:").
//
// The rows are rebuilt when the document reports a change or a gesture comes or
// goes, and when a gesture changes group; any other change of the project tree
// only refreshes the names and times shown.
class GestureList : public juce::Component,
                    public juce::ChangeListener,
                    public juce::ValueTree::Listener,
                    private AudioMediator::Listener,
                    private juce::AsyncUpdater
{
public:
    // Turns the document's gestures into rows: for each group above 0, ascending,
    // its header and, while it is open, its gestures; then the gestures of group 0
    // (and of any negative group), which have no header.
    class GestureListModel : public juce::ListBoxModel,
                             public juce::ChangeBroadcaster
    {
    public:
        // One row: a group's header, or a gesture's name at the left and its start time at the right.
        class ListItem : public juce::Component,
                         public juce::Label::Listener
        {
        public:
            ListItem (GestureListModel& model, int row);
            ~ListItem() override;

            void setRow (int row);
            int getGroup() const { return group; }
            int getGestureIndex() const { return gestureIndex; }
            // The row's gesture, or null for a header row (or a gesture deleted since the last rebuild).
            Gesture* getGesture() const;
            bool isHeader() const { return getGesture() == nullptr; }
            juce::Label& getNameLabel() { return nameLabel; }

            // "%gesture:" + the gesture's id, "%group:" + the number for a header of
            // a group above 0; empty when the row cannot be dragged.
            juce::String getDragDescription() const;
            // The time ("1.50 s") or the size of the group ("2 Gestures") at the right.
            juce::String getRightHandText() const;
            juce::Colour getRowColour() const;
            // The fill's alpha: 0.5 for the edited gesture's row, 0.2 for any other.
            float getFillAlpha() const;

            void labelTextChanged (juce::Label* label) override;
            void mouseDown (const juce::MouseEvent& e) override;
            void mouseDrag (const juce::MouseEvent& e) override;
            void mouseUp (const juce::MouseEvent& e) override;
            void resized() override;
            void paint (juce::Graphics& g) override;

        private:
            int getIndent() const;

            GestureListModel& model;
            int group = -1;
            int gestureIndex = -1;
            juce::Label nameLabel;

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListItem)
        };

        struct GroupRows
        {
            int firstRow = 0;
            bool isOpen = false;
            std::vector<int> gestureIndices;
        };

        explicit GestureListModel (AudioMediator* document);

        int getNumRows() override { return numRows; }
        void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
        juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;

        // Rebuilds the groups from the document, then counts the rows.
        void refresh();
        // Counts the rows and sends a change message.
        void recountRows();
        // What a row shows; false (group and gestureIndex untouched) for a row that no group answers.
        bool getRowInfo (int row, int& group, int& gestureIndex) const;
        void toggleGroup (int group);

        AudioMediator* getDocument() const { return document; }
        const std::map<int, GroupRows>& getGroups() const { return groups; }

    private:
        AudioMediator* document;
        std::map<int, GroupRows> groups;
        int numRows = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GestureListModel)
    };

    explicit GestureList (AudioMediator* document);
    ~GestureList() override;

    GestureListModel& getModel() { return *model; }
    juce::ListBox& getListBox() { return *listBox; }
    // The row's component while the row is on screen.
    GestureListModel::ListItem* getItemForRow (int row) const;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { updateRows(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { updateRows(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { updateRows(); }
    void valueTreeParentChanged (juce::ValueTree&) override {}

private:
    // The visible rows read their names and times again.
    void updateRows();
    void gestureAdded (Gesture&) override { triggerAsyncUpdate(); }
    // Called before the gesture goes: the rows are rebuilt once it has.
    void gestureRemoved (Gesture&) override { triggerAsyncUpdate(); }
    void handleAsyncUpdate() override;

    AudioMediator* document;
    std::unique_ptr<juce::ListBox> listBox;
    std::unique_ptr<GestureListModel> model;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GestureList)
};
